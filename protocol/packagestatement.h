#pragma once

// What the maker signs for an update package: a short statement that binds the package's bytes
// to its role, the product number and version it is published for. The signature file served
// beside a package ("NAME.zip.sig") holds the statement followed by its signature:
//
//     Quenby update package
//     product: 41
//     version: 0.7
//     size: 1234567
//     sha256: <64 lower-case hexadecimal digits>
//     signature: <128 lower-case hexadecimal digits>
//
// Each line ends with a line feed. The signature (Ed25519) covers the five lines before it,
// line feeds included, exactly as they stand in the file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The largest signature file read; a real one is about 280 bytes.
inline constexpr size_t MaxSignatureFileBytes = 4096;

struct PackageStatement {
    int64_t product = 0;
    std::string version;  // dotted decimal numbers
    uint64_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits

    bool operator==(const PackageStatement&) const = default;
};

// The signed text of a statement: its five lines.
std::string StatementText(const PackageStatement& statement);

// The whole signature file: the statement and the line of its signature.
std::string SignatureFileText(const PackageStatement& statement, const std::string& signature);

struct SignedStatement {
    PackageStatement statement;
    std::string signedText;  // the bytes the signature covers
    std::string signature;   // 128 hexadecimal digits
};

// A signature file read strictly (the six lines in their order, nothing else, at most
// MaxSignatureFileBytes); nothing when the bytes are not one.
std::optional<SignedStatement> ReadSignatureFile(std::string_view bytes);
