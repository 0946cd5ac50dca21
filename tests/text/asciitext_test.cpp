// The small text helpers every layer shares.

#include <gtest/gtest.h>

#include "text/asciitext.h"

// A final line break ends the last line rather than opening an empty one, so "a\n\nb\n" gives
// three lines; dropping carriage returns removes only the one just before each break, so "a\r\r\n"
// keeps "a\r".
TEST(AsciiText, LinesOfAText) {
    using Lines = std::vector<std::string>;
    struct LinesCase {
        const char* text;
        bool dropCarriageReturns;
        Lines lines;
    };
    const LinesCase cases[] = {
        {"", false, {}},
        {"\n", false, {""}},
        {"Bonjour", false, {"Bonjour"}},
        {"a\n\nb\n", false, {"a", "", "b"}},
        {"a\r\nb\r", false, {"a\r", "b\r"}},
        {"a\r\nb\r", true, {"a", "b"}},
        {"a\r\r\n\r\n", true, {"a\r", ""}},
    };
    for (const LinesCase& c : cases) EXPECT_EQ(SplitLines(c.text, c.dropCarriageReturns), c.lines) << c.text;
}

TEST(AsciiText, TrimmingAndCase) {
    EXPECT_EQ(Trimmed(" \t a b \t"), "a b");
    EXPECT_EQ(Trimmed(" \t "), "");
    EXPECT_EQ(TrimmedView("\r\n ab\n", " \r\n"), "ab");
    // Only ASCII letters change case; accented letters and the characters just outside the letter
    // ranges stay as they are.
    EXPECT_EQ(LowerCaseAscii("Été HÔTEL Zz@[`{"), "Été hÔtel zz@[`{");
    EXPECT_EQ(UpperCaseAscii("été hôtel"), "éTé HôTEL");
}
