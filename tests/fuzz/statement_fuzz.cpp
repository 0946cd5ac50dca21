// The signature file of an update package read from any bytes: what is read is exactly what
// writing it back gives, and the signed part is the statement's own text.

#include "protocol/packagestatement.h"
#include "protocol/versions.h"
#include "tests/fuzz/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<SignedStatement> read = ReadSignatureFile(bytes);
    if (!read) return 0;
    FUZZ_CHECK(bytes.size() <= MaxSignatureFileBytes);
    FUZZ_CHECK(SignatureFileText(read->statement, read->signature) == bytes);
    FUZZ_CHECK(read->signedText == StatementText(read->statement));
    FUZZ_CHECK(ParseVersion(read->statement.version).has_value());
    FUZZ_CHECK(read->statement.sha256.size() == 64 && read->signature.size() == 128);
    return 0;
}
