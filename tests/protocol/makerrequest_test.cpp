// The form bodies of the requests to the maker's server: what the programs encode, the server
// decodes to the same bytes, whatever the text holds.

#include "protocol/makerrequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

TEST(FormCoding, EncodedValues) {
    struct Case {
        std::string text;
        FormKeep keep;
        std::string encoded;
    };
    const std::vector<Case> cases = {
        {"Bonjour \xe0 tous!", FormKeep::LettersAndDigits, "Bonjour+%E0+tous%21"},
        {"mot-cl\xe9_1", FormKeep::LettersAndDigits, "mot%2Dcl%E9%5F1"},
        {"mot-cl\xe9_1", FormKeep::LettersDigitsDashAndLine, "mot-cl%E9_1"},
        {"a.b\r\n", FormKeep::LettersAndDigits, "a%2Eb%0D%0A"},
        {"", FormKeep::LettersAndDigits, ""},
        {"%+&= ", FormKeep::LettersAndDigits, "%25%2B%26%3D+"},
        {std::string("\0\xff", 2), FormKeep::LettersAndDigits, "%00%FF"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormEncode(c.text, c.keep), c.encoded) << c.text;
}

TEST(FormCoding, HostileValuesComeBackByteForByte) {
    // Each text as the contact form sends it ("Usr=...&Msg=..."), read back by the server.
    const std::vector<std::string> texts = {
        "",
        "100 % s\xfbr",
        "a+b=c&d=e",
        "%",
        "%2",
        "%zz%4",
        "%%41",
        "=&=&&==",
        "\r\nBonjour \xe9t\xe9",
        "marie+test@exemple.fr",
        "\xc3\xa9t\xc3\xa9 en UTF-8, \xe2\x82\xac",
        std::string("nul\0 au milieu", 14),
    };
    for (const std::string& text : texts) {
        for (const FormKeep keep : {FormKeep::LettersAndDigits, FormKeep::LettersDigitsDashAndLine}) {
            const std::string encoded = FormEncode(text, keep);
            // Nothing in it can cut the body or end a line, and every "%" starts a whole escape.
            EXPECT_EQ(encoded.find_first_of("&= \r\n"), std::string::npos) << encoded;
            EXPECT_EQ(std::count(encoded.begin(), encoded.end(), '+'), std::count(text.begin(), text.end(), ' '))
                << encoded;
            for (size_t at = encoded.find('%'); at != std::string::npos; at = encoded.find('%', at + 1)) {
                ASSERT_LE(at + 3, encoded.size()) << encoded;
                EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(encoded[at + 1])) &&
                            std::isxdigit(static_cast<unsigned char>(encoded[at + 2])))
                    << encoded;
            }
            EXPECT_EQ(DecodeFormValue(encoded), text) << encoded;
            const auto form = DecodeForm("Usr=" + encoded + "&Msg=" + encoded);
            ASSERT_EQ(form.size(), 2u) << encoded;
            EXPECT_EQ(form.at("Usr"), text) << encoded;
            EXPECT_EQ(form.at("Msg"), text) << encoded;
        }
    }
}

TEST(FormCoding, BodiesAsTheyArrive) {
    // What a client of its own may send: truncated or invalid escapes stand as they are, "+" is
    // a space, a pair without "=" has an empty value, a name given twice keeps its first value.
    const auto form =
        DecodeForm("Usr=marie@x.fr&Msg=%0D%0ABonjour+%E9t%E9%2&vide=&seul&Usr=autre&&=sans+nom&p%3Dq=r%26s&fin=%");
    EXPECT_EQ(form.at("Usr"), "marie@x.fr");
    EXPECT_EQ(form.at("Msg"), "\r\nBonjour \xe9t\xe9%2");
    EXPECT_EQ(form.at("vide"), "");
    EXPECT_EQ(form.at("seul"), "");
    EXPECT_EQ(form.at(""), "sans nom");
    EXPECT_EQ(form.at("p=q"), "r&s");
    EXPECT_EQ(form.at("fin"), "%");
    EXPECT_EQ(form.size(), 7u);

    struct Case {
        std::string encoded;
        std::string decoded;
    };
    const std::vector<Case> values = {
        {"%41%62", "Ab"}, {"%4a%4A", "JJ"}, {"%4", "%4"}, {"%G1", "%G1"},
        {"%%41", "%A"},   {"a%", "a%"},     {"++", "  "}, {"%2B", "+"},
    };
    for (const Case& c : values) EXPECT_EQ(DecodeFormValue(c.encoded), c.decoded) << c.encoded;
}
