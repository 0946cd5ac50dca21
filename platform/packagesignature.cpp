/*
 * Wraps libsodium for key generation, detached Ed25519 signing and verification, and streaming
 * SHA-256 of files, turning every binary key, signature and hash into hexadecimal text and back.
 * Each public function starts libsodium itself before any other call. Signing and key creation
 * throw SignatureError on failure, while verification and digesting report failure as false or an
 * empty result.
 */
#include "platform/packagesignature.h"

#include <sodium.h>

#include <fstream>
#include <optional>
#include <vector>

#include "text/asciitext.h"

namespace {

void Initialise() {
    // sodium_init may be called repeatedly; only a negative result means the library cannot be
    // used.
    if (sodium_init() < 0) throw SignatureError("libsodium cannot start");
}

std::string ToHex(const unsigned char* bytes, size_t length) {
    // sodium_bin2hex writes a terminating NUL, so the buffer holds one more byte than the digits,
    // and that NUL is popped afterwards: 32 bytes give 64 digits.
    std::string hex(length * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, length);
    hex.pop_back();
    return hex;
}

// The bytes of an exact-length hexadecimal text, or nothing.
std::optional<std::vector<unsigned char>> FromHex(std::string_view hex, size_t length) {
    // Surrounding blanks are dropped first, so a key read from a file with a trailing newline
    // still parses; the exact digit count is checked before decoding.
    hex = TrimmedView(hex, " \t\r\n");
    if (hex.size() != length * 2) return std::nullopt;
    std::vector<unsigned char> bytes(length);
    size_t written = 0;
    // Without characters to ignore, any non-hexadecimal digit stops the decoding, and a short
    // count of written bytes rejects the text as well.
    if (sodium_hex2bin(bytes.data(), bytes.size(), hex.data(), hex.size(), nullptr, &written, nullptr) != 0 ||
        written != length) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

// The secret key is returned as hex text; only the raw stack copy is wiped after conversion.
SigningKeys MakeSigningKeys() {
    Initialise();
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    SigningKeys keys{ToHex(publicKey, sizeof publicKey), ToHex(secretKey, sizeof secretKey)};
    sodium_memzero(secretKey, sizeof secretKey);
    return keys;
}

std::string SignText(std::string_view text, std::string_view secretKey) {
    Initialise();
    std::optional<std::vector<unsigned char>> key = FromHex(secretKey, crypto_sign_SECRETKEYBYTES);
    if (!key) throw SignatureError("the secret key is not 128 hexadecimal digits");
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         key->data());
    // The decoded secret key is wiped before the signature is returned.
    sodium_memzero(key->data(), key->size());
    return ToHex(signature, sizeof signature);
}

bool VerifyText(std::string_view text, std::string_view signature, std::string_view publicKey) {
    // Verification never throws: a library that cannot start counts as a signature that does not
    // verify.
    if (sodium_init() < 0) return false;
    const std::optional<std::vector<unsigned char>> key = FromHex(publicKey, crypto_sign_PUBLICKEYBYTES);
    const std::optional<std::vector<unsigned char>> sig = FromHex(signature, crypto_sign_BYTES);
    // A key or signature of the wrong length or with a bad digit fails here, before libsodium is
    // asked.
    if (!key || !sig) return false;
    return crypto_sign_verify_detached(sig->data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       text.size(), key->data()) == 0;
}

// Reads 64 KiB blocks, feeding each to the hash, the byte count and the progress callback in turn,
// so a throwing callback stops the reading midway.
std::optional<FileDigest> DigestFile(const std::filesystem::path& file,
                                     const std::function<void(uint64_t bytes)>& progress) {
    if (sodium_init() < 0) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    FileDigest digest;
    std::vector<char> buffer(64 * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = in.gcount();
        // The last read stops at end of file with a partial block; its bytes are still counted,
        // and an empty read just lets the loop test the stream again and end.
        if (got <= 0) continue;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                  static_cast<unsigned long long>(got));
        digest.size += static_cast<uint64_t>(got);
        if (progress) progress(static_cast<uint64_t>(got));
    }
    // End of file also sets the fail bit, so only bad(), a real read error, rejects the digest.
    if (in.bad()) return std::nullopt;
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, hash);
    digest.sha256 = ToHex(hash, sizeof hash);
    return digest;
}
