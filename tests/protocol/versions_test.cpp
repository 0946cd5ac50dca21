// Version numbers as the programs and the server compare them: part by part, as integers.

#include "protocol/versions.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

TEST(Versions, DottedNumbersComparePartByPart) {
    struct Case {
        const char* newer;
        const char* older;
    };
    const std::vector<Case> cases = {
        {"0.10", "0.9"}, {"0.7", "0.6"},   {"1.2.1", "1.2"}, {"1.0", "0.99"},
        {"0.6", "0.05"}, {"2", "1.9.9"},   {"0.6.0.1", "0.6"}, {"999999999", "99999999.9"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ParseVersion(c.newer)) << c.newer;
        ASSERT_TRUE(ParseVersion(c.older)) << c.older;
        EXPECT_TRUE(IsNewer(*ParseVersion(c.newer), *ParseVersion(c.older))) << c.newer << " > " << c.older;
        EXPECT_FALSE(IsNewer(*ParseVersion(c.older), *ParseVersion(c.newer))) << c.older << " > " << c.newer;
    }
    // Equal, whatever the writing: a missing part counts as 0, leading zeros count for nothing.
    for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{
             {"0.6", "0.6"}, {"0.6", "0.6.0"}, {"0.05", "0.5"}, {"1", "1.0.0"}}) {
        EXPECT_FALSE(IsNewer(*ParseVersion(a), *ParseVersion(b))) << a << " " << b;
        EXPECT_FALSE(IsNewer(*ParseVersion(b), *ParseVersion(a))) << b << " " << a;
    }
    for (const char* bad : {"", "0.", ".6", "0..6", "a", "0.6b", "-1", "1234567890", " 0.6", "0.6 ", "0,6", "+1"})
        EXPECT_FALSE(ParseVersion(bad)) << bad;
}
