#pragma once

// The one converter between the program's 8-bit text (Windows-1252, one byte per character)
// and Unicode. Everything that leaves or enters the engine as Unicode goes through here.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Code point of a Windows-1252 byte. The five bytes the code page leaves undefined
// (81, 8D, 8F, 90, 9D) stand for the C1 code point of the same number.
char32_t Windows1252ToCodePoint(unsigned char byte);

// Byte of a code point, or -1 when the code point has no Windows-1252 form.
int CodePointToWindows1252(char32_t codePoint);

// Windows-1252 text as UTF-8.
std::string Windows1252ToUtf8(std::string_view text);

// Strict UTF-8 decoding into Windows-1252. Characters with no Windows-1252 form become "?".
// Returns nothing when the text is not valid UTF-8 (stray or missing continuation bytes,
// overlong forms, surrogates, values above U+10FFFF).
std::optional<std::string> Utf8ToWindows1252(std::string_view text);

// The same into out, whose storage is reused: true and out holding the text when it is valid
// UTF-8; false otherwise (out is then left in an unspecified state).
bool Utf8ToWindows1252(std::string_view text, std::string& out);

// Whether every byte is below 80: such a text reads the same in UTF-8 and in Windows-1252.
bool IsAscii(std::string_view text);

// Whether the text is valid UTF-8, as strictly as Utf8ToWindows1252 reads it.
bool IsValidUtf8(std::string_view text);

// The small letter of a Windows-1252 capital: A to Z, C0 to DE but D7 (each + 20 hexadecimal),
// and 8A, 8C, 8E, 9F (to 9A, 9C, 9E, FF); every other character as it is.
constexpr char LowerWindows1252(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char>(c + 0x20);
    if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<char>(c + 0x10);
    if (c == 0x9F) return static_cast<char>(0xFF);
    return ch;
}

// Every capital of the text turned into its small letter.
std::string LowerCaseWindows1252(std::string_view text);

// Lenient variant for text that must get through whatever it holds (command-line arguments,
// widget texts): every byte sequence that is not valid UTF-8 becomes one "?" per byte.
std::string Utf8ToWindows1252Lossy(std::string_view text);

// The same, each code point turned into the character that character(code point) gives.
std::string Utf8ToWindows1252Mapped(std::string_view text, char (*character)(char32_t));
