// The index of words by their text: words are hashed and compared a few bytes at a time, with
// loads that overlap when the length is no multiple of their size. Words that differ in a single
// byte, wherever it stands, or only in their length, must each keep their own id.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/wordindex.h"

TEST(WordIndex, WordsDifferingInOneByteOrInLengthKeepTheirOwnIds) {
    std::vector<std::string> words;
    WordIndex index;
    const auto add = [&](const std::string& word) {
        if (index.Find(word, WordIndex::Hash(word), words) != 0) return;
        words.push_back(word);
        index.Insert(WordIndex::Hash(word), static_cast<int32_t>(words.size()));
    };
    const std::string base = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    for (size_t length = 1; length <= base.size(); ++length) {
        const std::string word = base.substr(0, length);
        add(word);
        EXPECT_TRUE(WordIndex::Same(word, std::string(word)));
        EXPECT_FALSE(WordIndex::Same(word, base.substr(0, length - 1)));
        for (size_t at = 0; at < length; ++at) {
            std::string other = word;
            other[at] = '\xE9';
            EXPECT_FALSE(WordIndex::Same(word, other)) << length << " " << at;
            add(other);
        }
    }
    // Every word added is found with its own id, and nothing else is found.
    ASSERT_EQ(words.size(), base.size() * (base.size() + 3) / 2);
    for (size_t id = 1; id <= words.size(); ++id) {
        EXPECT_EQ(index.Find(words[id - 1], WordIndex::Hash(words[id - 1]), words), static_cast<int32_t>(id))
            << words[id - 1];
    }
    for (const std::string absent :
         {"", "abcdefghX", "bcd", "abcdefghijklmnopqrstuvwxyz0123456789ABCDE", "\xE9\xE9"}) {
        EXPECT_EQ(index.Find(absent, WordIndex::Hash(absent), words), 0) << absent;
    }
}
