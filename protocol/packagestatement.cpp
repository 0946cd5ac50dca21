/*
 * Writes the signature file of an update package and reads it back strictly. ReadSignatureFile
 * cuts off the heading and then one line per field with Field. It records the bytes up to the
 * signature line as the signed text, and checks every value before anything is returned.
 */
#include "protocol/packagestatement.h"

#include <charconv>

#include "protocol/versions.h"

namespace {

constexpr std::string_view kHeading = "Quenby update package";

bool IsLowerHex(std::string_view text, size_t digits) {
    return text.size() == digits && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

template <typename Number>
std::optional<Number> DecimalOf(std::string_view text, size_t maxDigits) {
    // Written one way only: no sign, no leading zero.
    if (text.empty() || text.size() > maxDigits ||
        text.find_first_not_of("0123456789") != std::string_view::npos ||
        (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    Number value = 0;
    // The text is already plain digits with no leading zero. Nine digits fit int64_t and nineteen
    // fit uint64_t, so from_chars cannot fail here.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Cuts the next line off text; the value after "name: " when the line is exactly that.
std::optional<std::string_view> Field(std::string_view& text, std::string_view name) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, end);
    // The line is cut even when it does not match, so each call moves on one line and the fields
    // must come in their order.
    text.remove_prefix(end + 1);
    if (line.size() < name.size() + 2 || line.substr(0, name.size()) != name ||
        line.substr(name.size(), 2) != ": ")
        return std::nullopt;
    return line.substr(name.size() + 2);
}

}  // namespace

std::string StatementText(const PackageStatement& statement) {
    // The reader refuses leading zeros, so to_string gives back the product and size exactly as
    // they were read. StatementText of a read statement therefore equals its signedText.
    return std::string(kHeading) + "\nproduct: " + std::to_string(statement.product) +
           "\nversion: " + statement.version + "\nsize: " + std::to_string(statement.size) +
           "\nsha256: " + statement.sha256 + "\n";
}

std::string SignatureFileText(const PackageStatement& statement, const std::string& signature) {
    return StatementText(statement) + "signature: " + signature + "\n";
}

std::optional<SignedStatement> ReadSignatureFile(std::string_view bytes) {
    if (bytes.size() > MaxSignatureFileBytes) return std::nullopt;
    std::string_view rest = bytes;
    const size_t headingEnd = rest.find('\n');
    if (headingEnd == std::string_view::npos || rest.substr(0, headingEnd) != kHeading) return std::nullopt;
    rest.remove_prefix(headingEnd + 1);
    const auto product = Field(rest, "product");
    const auto version = Field(rest, "version");
    const auto size = Field(rest, "size");
    const auto sha256 = Field(rest, "sha256");
    // Measured before the signature line is cut: it covers the heading and the four fields, line
    // feeds included.
    const size_t signedLength = bytes.size() - rest.size();
    const auto signature = Field(rest, "signature");
    if (!product || !version || !size || !sha256 || !signature || !rest.empty()) return std::nullopt;

    SignedStatement read;
    const auto number = DecimalOf<int64_t>(*product, 9);
    const auto length = DecimalOf<uint64_t>(*size, 19);
    // A carriage return before a line feed stays in the value and fails these checks. An empty
    // value fails them too.
    if (!number || !length || !ParseVersion(*version) || !IsLowerHex(*sha256, 64) ||
        !IsLowerHex(*signature, 128))
        return std::nullopt;
    read.statement = {*number, std::string(*version), *length, std::string(*sha256)};
    read.signedText = std::string(bytes.substr(0, signedLength));
    read.signature = std::string(*signature);
    return read;
}
