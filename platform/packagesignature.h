#pragma once

// Signatures of the update packages, on libsodium: Ed25519 signatures of short texts (the
// statements the maker signs for its packages) and the SHA-256 digest that binds a statement to
// a package's bytes. Signatures, digests and keys are hexadecimal texts: 128 digits for a
// signature or a secret key, 64 for a public key or a digest.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class SignatureError : public std::runtime_error {
public:
    explicit SignatureError(const std::string& what) : std::runtime_error(what) {}
};

struct SigningKeys {
    std::string publicKey;
    std::string secretKey;
};

// A new pair of keys.
SigningKeys MakeSigningKeys();

// The signature of text; SignatureError when the key is not a secret key.
std::string SignText(std::string_view text, std::string_view secretKey);

// True when signature (hexadecimal, surrounding white space ignored) signs text for the public
// key; false for anything else, a malformed signature or key included.
bool VerifyText(std::string_view text, std::string_view signature, std::string_view publicKey);

// The SHA-256 digest of a file's bytes in lower-case hexadecimal, with the number of bytes it
// covered; nothing when the file cannot be read whole.
struct FileDigest {
    std::string sha256;
    uint64_t size = 0;
};
// progress, when given, is called with the number of bytes of each block read; it may throw to
// abandon the work.
std::optional<FileDigest> DigestFile(const std::filesystem::path& file,
                                     const std::function<void(uint64_t bytes)>& progress = {});
