#pragma once

// Ids of words found by their text without copying it: open addressing over a power-of-two
// table whose slots hold a word's hash and its 1-based id; the words themselves stay in the
// list the ids point into.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class WordIndex {
public:
    // A few multiplications over the word read eight bytes (or four, or its first, middle and
    // last byte) at a time, the loads overlapping when the length is no multiple of eight: cheap
    // for the short words of a page, whatever their length.
    static uint64_t Hash(std::string_view word) {
        const char* p = word.data();
        const size_t n = word.size();
        uint64_t h = Mix(0x9E3779B97F4A7C15ULL, n);
        if (n >= 8) {
            for (size_t i = 0; i + 8 < n; i += 8) h = Mix(h, Load<uint64_t>(p + i));
            return Mix(h, Load<uint64_t>(p + n - 8));
        }
        if (n >= 4) return Mix(h, (uint64_t{Load<uint32_t>(p)} << 32) | Load<uint32_t>(p + n - 4));
        if (n > 0) {
            const auto byte = [&](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
            return Mix(h, (byte(0) << 16) | (byte(n / 2) << 8) | byte(n - 1));
        }
        return h;
    }

    // The words of a page are short: a few loads, overlapping when the length is no multiple of
    // their size, cost less than a call to memcmp.
    static bool Same(const std::string& a, std::string_view b) {
        const size_t n = b.size();
        if (a.size() != n) return false;
        const char* x = a.data();
        const char* y = b.data();
        if (n >= 8) {
            for (size_t i = 0; i + 8 < n; i += 8) {
                if (Load<uint64_t>(x + i) != Load<uint64_t>(y + i)) return false;
            }
            return Load<uint64_t>(x + n - 8) == Load<uint64_t>(y + n - 8);
        }
        if (n >= 4)
            return Load<uint32_t>(x) == Load<uint32_t>(y) &&
                   Load<uint32_t>(x + n - 4) == Load<uint32_t>(y + n - 4);
        for (size_t i = 0; i < n; ++i) {
            if (x[i] != y[i]) return false;
        }
        return true;
    }

    // The id of the word (its hash given), or 0; words[id - 1] is the word of an id.
    int32_t Find(std::string_view word, uint64_t hash, const std::vector<std::string>& words) const {
        return FindWith(word, hash,
                        [&](int32_t id) -> const std::string& { return words[static_cast<size_t>(id - 1)]; });
    }

    // The same where wordOf(id) gives the word of an id (any id but 0).
    template <typename WordOf>
    int32_t FindWith(std::string_view word, uint64_t hash, const WordOf& wordOf) const {
        if (slots_.empty()) return 0;
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.id == 0) return 0;
            if (slot.hash == hash && Same(wordOf(slot.id), word)) return slot.id;
        }
    }

    // Records an id that Find does not know yet.
    void Insert(uint64_t hash, int32_t id) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Place(hash, id);
        ++count_;
    }

    // Room for at least the given number of slots, so that a search for a word absent from a
    // small list ends at its first slot.
    void Reserve(size_t slotCount) {
        while (slots_.size() < slotCount) Grow();
    }

    void Clear() {
        slots_.clear();
        mask_ = 0;
        count_ = 0;
    }

private:
    static uint64_t Mix(uint64_t h, uint64_t v) {
        h = (h ^ v) * 0xBF58476D1CE4E5B9ULL;
        return h ^ (h >> 31);
    }

    template <typename T>
    static T Load(const char* p) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    struct Slot {
        uint64_t hash = 0;
        int32_t id = 0;  // 0: empty
    };

    void Place(uint64_t hash, int32_t id) {
        size_t i = hash & mask_;
        while (slots_[i].id != 0) i = (i + 1) & mask_;
        slots_[i] = {hash, id};
    }

    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id != 0) Place(slot.hash, slot.id);
        }
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};
