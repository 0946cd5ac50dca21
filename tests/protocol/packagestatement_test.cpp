// The statement the maker signs for an update package, as its signature file holds it.

#include <gtest/gtest.h>

#include "protocol/packagestatement.h"

namespace {

const PackageStatement kStatement{41, "0.7", 1234, std::string(64, 'a')};
const std::string kSignature(128, 'b');

}  // namespace

TEST(PackageStatement, WrittenAndReadBack) {
    const std::string file = SignatureFileText(kStatement, kSignature);
    EXPECT_EQ(file, "Quenby update package\nproduct: 41\nversion: 0.7\nsize: 1234\nsha256: " +
                        std::string(64, 'a') + "\nsignature: " + kSignature + "\n");
    const std::optional<SignedStatement> read = ReadSignatureFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->statement, kStatement);
    EXPECT_EQ(read->signedText, StatementText(kStatement));
    EXPECT_EQ(read->signature, kSignature);
}

TEST(PackageStatement, AnythingElseIsNoStatement) {
    const std::string good = SignatureFileText(kStatement, kSignature);
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string bad[] = {
        "",
        std::string(128, 'b'),  // a bare signature, as older packages had
        good.substr(0, good.size() - 1),
        good + "\n",
        good + "extra: 1\n",
        replaced("Quenby update package", "Quenby update"),
        replaced("product: 41", "product: 4l"),
        replaced("product: 41", "product: -41"),
        replaced("product: 41", "product: 041"),
        replaced("product: 41", "produit: 41"),
        replaced("version: 0.7", "version: 0.7-beta"),
        replaced("version: 0.7", "version: "),
        replaced("size: 1234", "size: 12345678901234567890"),
        replaced("sha256: a", "sha256: A"),
        replaced("sha256: a", "sha256: "),
        replaced("signature: b", "signature: bb"),
        replaced("\nsize", "\r\nsize"),
        replaced("product: 41\nversion: 0.7", "version: 0.7\nproduct: 41"),
        good + std::string(MaxSignatureFileBytes, 'x'),
    };
    for (const std::string& text : bad) EXPECT_FALSE(ReadSignatureFile(text)) << text;
}
