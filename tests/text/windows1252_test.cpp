/*
 * Checks the conversions between Windows-1252 bytes and Unicode: single bytes to code points and
 * back, and whole texts from UTF-8, strict or lossy. The strict conversion comes in two forms, one
 * returning an optional string and one filling a caller's buffer and returning whether the text
 * was valid, and the tests hold them to the same answers. Each test covers a whole range: all 256
 * bytes, the C1 block, every code point below 0x3000, and ASCII runs of 0 to 20 characters.
 */
#include "text/windows1252.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

TEST(Windows1252, EveryByteSurvivesTheTripThroughUnicode) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // Decoding all 256 bytes to UTF-8 and encoding them back must give the same bytes, so no byte,
    // the undefined ones included, is lost on the way.
    const std::optional<std::string> back = Utf8ToWindows1252(Windows1252ToUtf8(all));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(Windows1252, HighBytesMapToTheirCodePoints) {
    EXPECT_EQ(Windows1252ToCodePoint(0x80), U'\u20AC');
    EXPECT_EQ(Windows1252ToCodePoint(0x8C), U'\u0152');
    EXPECT_EQ(Windows1252ToCodePoint(0x92), U'\u2019');
    EXPECT_EQ(Windows1252ToCodePoint(0x9F), U'\u0178');
    EXPECT_EQ(Windows1252ToCodePoint(0xE9), U'\u00E9');
    // The five undefined bytes stand for the C1 code point of the same number, and back.
    for (const unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        EXPECT_EQ(Windows1252ToCodePoint(b), static_cast<char32_t>(b));
        EXPECT_EQ(CodePointToWindows1252(b), b);
    }
}

TEST(Windows1252, OnlyFiveC1CodePointsHaveAByte) {
    int withByte = 0;
    // A comparison counts as 1 when the code point has a byte, since a missing byte is reported as
    // a negative number.
    for (char32_t cp = 0x80; cp <= 0x9F; ++cp) withByte += CodePointToWindows1252(cp) >= 0;
    EXPECT_EQ(withByte, 5);
    EXPECT_EQ(CodePointToWindows1252(0x80), -1);
    EXPECT_EQ(CodePointToWindows1252(0x2019), 0x92);
    EXPECT_EQ(CodePointToWindows1252(0x3A9), -1);  // Greek capital omega
}

TEST(Windows1252, CharactersWithoutAFormBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToWindows1252("caf\xC3\xA9 \xE2\x82\xAC"), std::optional<std::string>("caf\xE9 \x80"));
    // A character with no Windows-1252 byte becomes a single question mark, however many UTF-8
    // bytes it took, and the conversion still succeeds.
    EXPECT_EQ(Utf8ToWindows1252("\xCE\xA9 \xF0\x9F\x98\x80 \xC2\x80"), std::optional<std::string>("? ? ?"));
}

TEST(Windows1252, InvalidUtf8IsRefused) {
    const char* const cases[] = {
        "\xC0\xAF",          // overlong "/"
        "\xE0\x80\xAF",      // overlong in three bytes
        "\xF0\x80\x80\xAF",  // overlong in four bytes
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xF5\x80\x80\x80",  // no such lead byte
        "caf\xC3",           // truncated
        "\xE2\x82",          // truncated
        "\x80",              // stray continuation byte
        "caf\xE9",           // Latin-1
    };
    for (const char* text : cases) EXPECT_FALSE(Utf8ToWindows1252(text).has_value()) << text;
}

TEST(Windows1252, LossyDecodingMarksEachBadByte) {
    // Rather than refusing the text, the lossy form writes a question mark for each byte of an
    // invalid sequence, so a three-byte surrogate gives three.
    EXPECT_EQ(Utf8ToWindows1252Lossy("caf\xE9 \xC3\xA9t\xC3\xA9"), "caf? \xE9t\xE9");
    EXPECT_EQ(Utf8ToWindows1252Lossy("\xED\xA0\x80"), "???");
}

TEST(Windows1252, OnlyTheCodePointsOfTheCodePageHaveAByte) {
    std::array<bool, 0x3000> ofTheCodePage{};
    // Marks every code point that some byte decodes to; the encoder must give a byte for exactly
    // these and for no other code point in the range.
    for (int b = 0; b < 256; ++b) ofTheCodePage[Windows1252ToCodePoint(static_cast<unsigned char>(b))] = true;
    for (char32_t cp = 0; cp < ofTheCodePage.size(); ++cp) {
        const int b = CodePointToWindows1252(cp);
        EXPECT_EQ(b >= 0, ofTheCodePage[cp]) << static_cast<uint32_t>(cp);
        if (b >= 0) {
            EXPECT_EQ(Windows1252ToCodePoint(static_cast<unsigned char>(b)), cp);
        }
    }
}

// Runs of ASCII are copied several bytes at a time: what follows a run of any length, and a
// buffer that held a longer text before, change nothing.
TEST(Windows1252, AsciiRunsOfEveryLengthBeforeWhatFollows) {
    const struct {
        const char* after;
        std::optional<std::string> converted;
    } cases[] = {
        {"", ""},
        {"\xC3\xA9", "\xE9"},
        {"\xE2\x80\x99x", "\x92x"},
        {"\xE6\x97\xA5", "?"},
        {"\xC3", std::nullopt},
        {"\xE9t\xE9", std::nullopt},
        {"\xC3\xA9\xF0\x9F\x98\x80z", "\xE9?z"},
    };
    // One buffer, filled with 100 '#' at first, is reused for every case, so bytes left over from
    // a longer earlier text would show in the comparison.
    std::string out(100, '#');
    for (size_t run = 0; run <= 20; ++run) {
        const std::string ascii = std::string("Le chateau de la mer").substr(0, run);
        for (const auto& c : cases) {
            const std::string text = ascii + c.after;
            // Every after is either empty or begins with a non-ASCII byte, so the whole text is
            // ASCII only when nothing follows the run.
            EXPECT_EQ(IsAscii(text), *c.after == '\0') << run << " " << c.after;
            const bool valid = Utf8ToWindows1252(text, out);
            ASSERT_EQ(valid, c.converted.has_value()) << run << " " << c.after;
            if (valid) {
                EXPECT_EQ(out, ascii + *c.converted) << run;
            }
            // The optional form must agree with the buffer form on validity and on the text.
            EXPECT_EQ(Utf8ToWindows1252(text), valid ? std::optional<std::string>(out) : std::nullopt);
        }
    }
}
