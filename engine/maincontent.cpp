#include "engine/maincontent.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "engine/bytescan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bounds of the light tree: a page can hold no more elements, nor open them deeper; beyond, tags
// are taken as if they opened nothing, and their text goes to the element still open.
constexpr size_t kMaxNodes = 1 << 16;
constexpr size_t kMaxDepth = 200;
// How many open elements an end tag looks through for its start tag.
constexpr size_t kEndTagReach = 48;

enum class Tag : uint8_t {
    Other,  // unknown names, custom elements: a block
    Root,
    Html,
    Body,
    Div,
    Section,
    Article,
    Main,
    P,
    Pre,
    Blockquote,
    Td,
    Th,
    Tr,
    Table,
    Ul,
    Ol,
    Li,
    Dl,
    Dt,
    Dd,
    H1,
    H2,
    H3,
    H4,
    H5,
    H6,
    Nav,
    Aside,
    Footer,
    Header,
    Form,
    Figure,
    Figcaption,
    Address,
    Button,
    Select,
    Menu,
    Dialog,
    A,
    Inline,  // text of its block: b, em, span...
    Void,    // no content: br, img, input...
    Img,
    Input,
    Raw,  // content that is no text: script, style, title, textarea, svg...
};

struct TagName {
    std::string_view Name;
    Tag Kind;
};

// The names the tree knows; any other name is a block (Tag::Other).
constexpr std::array<TagName, 93> kTagNames = {{
    {"a", Tag::A},
    {"abbr", Tag::Inline},
    {"address", Tag::Address},
    {"area", Tag::Void},
    {"article", Tag::Article},
    {"aside", Tag::Aside},
    {"b", Tag::Inline},
    {"base", Tag::Void},
    {"bdi", Tag::Inline},
    {"bdo", Tag::Inline},
    {"big", Tag::Inline},
    {"blockquote", Tag::Blockquote},
    {"body", Tag::Body},
    {"br", Tag::Void},
    {"button", Tag::Button},
    {"cite", Tag::Inline},
    {"code", Tag::Inline},
    {"col", Tag::Void},
    {"data", Tag::Inline},
    {"dd", Tag::Dd},
    {"del", Tag::Inline},
    {"dfn", Tag::Inline},
    {"dialog", Tag::Dialog},
    {"div", Tag::Div},
    {"dl", Tag::Dl},
    {"dt", Tag::Dt},
    {"em", Tag::Inline},
    {"embed", Tag::Void},
    {"figcaption", Tag::Figcaption},
    {"figure", Tag::Figure},
    {"font", Tag::Inline},
    {"footer", Tag::Footer},
    {"form", Tag::Form},
    {"h1", Tag::H1},
    {"h2", Tag::H2},
    {"h3", Tag::H3},
    {"h4", Tag::H4},
    {"h5", Tag::H5},
    {"h6", Tag::H6},
    {"header", Tag::Header},
    {"hr", Tag::Void},
    {"html", Tag::Html},
    {"i", Tag::Inline},
    {"iframe", Tag::Raw},
    {"img", Tag::Img},
    {"input", Tag::Input},
    {"ins", Tag::Inline},
    {"kbd", Tag::Inline},
    {"label", Tag::Inline},
    {"li", Tag::Li},
    {"link", Tag::Void},
    {"main", Tag::Main},
    {"mark", Tag::Inline},
    {"menu", Tag::Menu},
    {"meta", Tag::Void},
    {"nav", Tag::Nav},
    {"nobr", Tag::Inline},
    {"noscript", Tag::Raw},
    {"ol", Tag::Ol},
    {"p", Tag::P},
    {"param", Tag::Void},
    {"pre", Tag::Pre},
    {"q", Tag::Inline},
    {"s", Tag::Inline},
    {"samp", Tag::Inline},
    {"script", Tag::Raw},
    {"section", Tag::Section},
    {"select", Tag::Select},
    {"small", Tag::Inline},
    {"source", Tag::Void},
    {"span", Tag::Inline},
    {"strike", Tag::Inline},
    {"strong", Tag::Inline},
    {"style", Tag::Raw},
    {"sub", Tag::Inline},
    {"sup", Tag::Inline},
    {"svg", Tag::Raw},
    {"table", Tag::Table},
    {"td", Tag::Td},
    {"template", Tag::Raw},
    {"textarea", Tag::Raw},
    {"th", Tag::Th},
    {"time", Tag::Inline},
    {"title", Tag::Raw},
    {"tr", Tag::Tr},
    {"track", Tag::Void},
    {"tt", Tag::Inline},
    {"u", Tag::Inline},
    {"ul", Tag::Ul},
    {"var", Tag::Inline},
    {"video", Tag::Other},
    {"wbr", Tag::Void},
    {"xmp", Tag::Raw},
}};

// A name of at most 8 letters as one number, its first letter in the highest byte; 0 for longer
// names.
constexpr uint64_t NameKey(std::string_view name) {
    if (name.size() > 8) return 0;
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i)
        key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    return key;
}

// The names of kTagNames by their keys, in a table of open addressing.
class TagTable {
public:
    TagTable() {
        for (const TagName& entry : kTagNames) Add(entry);
    }

    Tag Find(uint64_t key) const {
        for (size_t slot = Slot(key);; slot = (slot + 1) % kSlots) {
            if (keys_[slot] == key) return kinds_[slot];
            if (keys_[slot] == 0) return Tag::Other;
        }
    }

private:
    static constexpr size_t kSlots = 512;
    static size_t Slot(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 55); }

    void Add(const TagName& entry) {
        const uint64_t key = NameKey(entry.Name);
        if (key == 0) return;
        size_t slot = Slot(key);
        while (keys_[slot] != 0) slot = (slot + 1) % kSlots;
        keys_[slot] = key;
        kinds_[slot] = entry.Kind;
    }

    std::array<uint64_t, kSlots> keys_{};
    std::array<Tag, kSlots> kinds_{};
};

// The kind of a tag by its name, lower-cased, and the name's key (NameKey).
Tag TagOf(std::string_view name, uint64_t key) {
    static const TagTable table;
    if (key != 0) return table.Find(key);
    if (name == "blockquote") return Tag::Blockquote;
    if (name == "figcaption") return Tag::Figcaption;
    return Tag::Other;
}

// What a byte is in a tag's name: its lower case, or 0 when it ends the name.
constexpr std::array<char, 256> kNameChars = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == ':')
            t[c] = static_cast<char>(c);
        if (c >= 'A' && c <= 'Z') t[c] = static_cast<char>(c - 'A' + 'a');
    }
    return t;
}();

bool IsHeading(Tag tag) {
    return tag >= Tag::H1 && tag <= Tag::H6;
}

// Elements whose text and links are page furniture wherever they stand.
bool IsFurniture(Tag tag) {
    switch (tag) {
        case Tag::Nav:
        case Tag::Aside:
        case Tag::Footer:
        case Tag::Header:
        case Tag::Form:
        case Tag::Button:
        case Tag::Select:
        case Tag::Menu:
        case Tag::Dialog:
            return true;
        default:
            return false;
    }
}

// Elements a text of their own makes a paragraph of their parent's.
bool IsParagraph(Tag tag) {
    switch (tag) {
        case Tag::P:
        case Tag::Pre:
        case Tag::Td:
        case Tag::Blockquote:
        case Tag::H2:
        case Tag::H3:
        case Tag::H4:
        case Tag::H5:
        case Tag::H6:
            return true;
        default:
            return false;
    }
}

int TagWeight(Tag tag) {
    switch (tag) {
        case Tag::Div:
        case Tag::Article:
        case Tag::Main:
            return 5;
        case Tag::Pre:
        case Tag::Td:
        case Tag::Blockquote:
            return 3;
        case Tag::Address:
        case Tag::Ol:
        case Tag::Ul:
        case Tag::Dl:
        case Tag::Dd:
        case Tag::Dt:
        case Tag::Li:
        case Tag::Form:
            return -3;
        case Tag::H1:
        case Tag::H2:
        case Tag::H3:
        case Tag::H4:
        case Tag::H5:
        case Tag::H6:
        case Tag::Th:
            return -5;
        default:
            return 0;
    }
}

// Words of class and id names that tell what a block holds. A word matches a piece of a name
// that begins with it (pieces are cut at anything but a letter or a digit, and before a capital
// after a small letter), or the whole piece when exact.
enum NameSense : uint8_t {
    kText = 1,       // the page's own text
    kFurniture = 2,  // page furniture: weighs against the block
    kOut = 4,        // furniture to leave out whole, unless a name says it may be text
    kMaybe = 8,      // may be text after all
};

struct NameWord {
    std::string_view Word;
    uint8_t Sense;
    bool Exact;
};

constexpr std::array<NameWord, 77> kNameWords = {{
    {"ad", kFurniture | kOut, true},
    {"ads", kFurniture | kOut, true},
    {"advert", kFurniture, false},
    {"agegate", kOut, false},
    {"alert", kFurniture, false},
    {"article", kText | kMaybe, false},
    {"author", kFurniture, false},
    {"banner", kFurniture | kOut, false},
    {"blog", kText, true},
    {"body", kText | kMaybe, false},
    {"breadcrumb", kFurniture | kOut, false},
    {"byline", kFurniture, false},
    {"caption", kFurniture, false},
    {"column", kMaybe, false},
    {"combx", kFurniture | kOut, false},
    {"comment", kFurniture | kOut, false},
    {"community", kOut, false},
    {"consent", kFurniture | kOut, false},
    {"contact", kFurniture, false},
    {"content", kText | kMaybe, false},
    {"cookie", kFurniture | kOut, false},
    {"copyright", kFurniture, false},
    {"disqus", kFurniture | kOut, false},
    {"entry", kText | kMaybe, false},
    {"footer", kFurniture | kOut, false},
    {"footnote", kFurniture, false},
    {"gdpr", kFurniture | kOut, false},
    {"header", kOut, false},
    {"hentry", kText | kMaybe, false},
    {"hidden", kFurniture, true},
    {"legal", kFurniture, false},
    {"login", kFurniture | kOut, false},
    {"main", kText | kMaybe, true},
    {"masthead", kFurniture | kOut, false},
    {"media", kFurniture, true},
    {"menu", kFurniture | kOut, false},
    {"meta", kFurniture, true},
    {"modal", kFurniture | kOut, false},
    {"nav", kFurniture | kOut, false},
    {"newsletter", kFurniture | kOut, false},
    {"outbrain", kFurniture | kOut, false},
    {"pager", kFurniture | kOut, false},
    {"pagination", kFurniture | kOut, false},
    {"paywall", kFurniture, false},
    {"popular", kFurniture | kOut, false},
    {"popup", kFurniture | kOut, false},
    {"post", kText, false},
    {"print", kFurniture, true},
    {"promo", kFurniture, false},
    {"prose", kText, false},
    {"rating", kFurniture, false},
    {"recommend", kFurniture | kOut, false},
    {"related", kFurniture | kOut, false},
    {"remark", kOut, false},
    {"replies", kOut, false},
    {"rss", kOut, true},
    {"scroll", kFurniture, false},
    {"shadow", kMaybe, false},
    {"share", kFurniture | kOut, false},
    {"sharing", kFurniture | kOut, false},
    {"shopping", kFurniture, false},
    {"shoutbox", kFurniture | kOut, false},
    {"sidebar", kFurniture | kOut, false},
    {"signup", kFurniture | kOut, false},
    {"skip", kOut, false},
    {"skyscraper", kFurniture | kOut, false},
    {"social", kFurniture | kOut, false},
    {"sponsor", kFurniture | kOut, false},
    {"story", kText, false},
    {"subscri", kFurniture | kOut, false},
    {"supplemental", kOut, false},
    {"taboola", kFurniture | kOut, false},
    {"tags", kFurniture, true},
    {"text", kText, false},
    {"toolbar", kFurniture, false},
    {"trending", kFurniture | kOut, false},
    {"widget", kFurniture, false},
}};

constexpr bool ByFirstLetter() {
    for (size_t w = 1; w < kNameWords.size(); ++w) {
        if (kNameWords[w].Word[0] < kNameWords[w - 1].Word[0]) return false;
    }
    return true;
}
static_assert(ByFirstLetter(), "NameWordStarts needs the words in order of their first letters");

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr std::array<bool, 256> kAlnum = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return t;
}();

bool IsAlnum(char c) {
    return kAlnum[static_cast<unsigned char>(c)];
}

bool EqualsNoCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t k = 0; k < lower.size(); ++k) {
        if (Lower(text[k]) != lower[k]) return false;
    }
    return true;
}

// Where the words of each first letter begin in kNameWords (in order of their letters).
const std::array<uint8_t, 27>& NameWordStarts() {
    static const std::array<uint8_t, 27> starts = [] {
        std::array<uint8_t, 27> t{};
        size_t w = 0;
        for (size_t letter = 0; letter < 26; ++letter) {
            t[letter] = static_cast<uint8_t>(w);
            while (w < kNameWords.size() && kNameWords[w].Word[0] == static_cast<char>('a' + letter)) ++w;
        }
        t[26] = static_cast<uint8_t>(w);
        return t;
    }();
    return starts;
}

// What the words of a class or id value say, as NameSense bits.
uint8_t NameSenses(std::string_view value) {
    uint8_t senses = 0;
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && !IsAlnum(value[i])) ++i;
        size_t end = i;
        while (end < value.size() && IsAlnum(value[end])) {
            ++end;
            // camelCase: a capital after a small letter begins a new piece.
            if (end < value.size() && value[end] >= 'A' && value[end] <= 'Z' && value[end - 1] >= 'a' &&
                value[end - 1] <= 'z')
                break;
        }
        if (end == i) break;
        const std::string_view piece = value.substr(i, end - i);
        // Names given after a subject, a category or a tag of the page ("category-menus",
        // "tag-cookies") say nothing of the block.
        if ((EqualsNoCase(piece, "category") || EqualsNoCase(piece, "tag")) && end < value.size() &&
            (value[end] == '-' || value[end] == '_')) {
            while (end < value.size() && static_cast<unsigned char>(value[end]) > 32) ++end;
            i = end;
            continue;
        }
        const char first = Lower(piece[0]);
        if (first < 'a' || first > 'z') {
            i = end;
            continue;
        }
        const std::array<uint8_t, 27>& starts = NameWordStarts();
        for (size_t w = starts[static_cast<size_t>(first - 'a')];
             w < starts[static_cast<size_t>(first - 'a' + 1)]; ++w) {
            const NameWord& word = kNameWords[w];
            if (piece.size() < word.Word.size() || (word.Exact && piece.size() != word.Word.size())) continue;
            size_t k = 1;
            while (k < word.Word.size() && Lower(piece[k]) == word.Word[k]) ++k;
            if (k == word.Word.size()) senses |= word.Sense;
        }
        i = end;
    }
    return senses;
}

// Whether the text holds the word, letters compared without their case.
bool HasWordNoCase(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < word.size() && Lower(text[i + k]) == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

struct Node {
    Tag Kind = Tag::Other;
    bool Furniture = false;  // left out whole, whatever its text
    bool Text = false;       // an article, the main part of the page, or named its text (itemprop)
    int32_t Parent = -1;
    int32_t Owner = 0;  // the block its text counts for (itself, or its block for inline tags)
    int32_t Last = 0;   // its last descendant (nodes are in document order)
    size_t Begin = 0;
    size_t End = 0;
    int32_t NameWeight = 0;
    uint32_t ClassHash = 0;  // of its class value, to find siblings of the same kind
    // Its own text (of its inline elements included), then of the whole subtree.
    int32_t Chars = 0;
    int32_t LinkChars = 0;
    int32_t Commas = 0;
    int32_t TreeChars = 0;
    int32_t TreeLinkChars = 0;
    int32_t TreeCommas = 0;
    int32_t Paragraphs = 0;  // P elements of the subtree
    int32_t Images = 0;
    int32_t Inputs = 0;
    int32_t ListItems = 0;
    int32_t Children = 0;  // child elements that are blocks
    float Score = 0;
    bool Scored = false;
};

struct TextRun {
    size_t Begin;
    size_t End;
    int32_t Owner;
};

// The light tree of a page, built in one pass over its text.
class PageTree {
public:
    PageTree(std::string_view page, bool keepRuns) : page_(page), keepRuns_(keepRuns) {
        nodes_.reserve(std::min<size_t>(kMaxNodes, page.size() / 64 + 16));
        Node root;
        root.Kind = Tag::Root;
        root.End = page.size();
        nodes_.push_back(root);
        open_.push_back(0);
        Read();
        while (open_.size() > 1) Close(page_.size());
        nodes_[0].Last = static_cast<int32_t>(nodes_.size()) - 1;
        Sum();
    }

    std::vector<Node>& Nodes() { return nodes_; }
    const std::vector<TextRun>& Runs() const { return runs_; }

private:
    void Read() {
        const char* const base = page_.data();
        const char* const end = base + page_.size();
        const char* p = base;
        while (p < end) {
            const char* open = FindByte(p, end, '<');
            if (open != p) Text(static_cast<size_t>(p - base), static_cast<size_t>(open - base));
            if (open == end) return;
            const size_t at = static_cast<size_t>(open - base);
            const std::string_view rest(open, static_cast<size_t>(end - open));
            if (rest.size() >= 4 && rest.substr(0, 4) == "<!--") {
                const size_t close = page_.find("-->", at + 4);
                if (close == std::string_view::npos) return;
                p = base + close + 3;
                continue;
            }
            const char* close = FindByte(open, end, '>');
            if (close == end) return;  // the page ends inside a tag
            const std::string_view tag(open, static_cast<size_t>(close + 1 - open));
            const size_t after = static_cast<size_t>(close + 1 - base);
            p = close + 1;
            if (tag.size() >= 3 && tag[1] == '/' && IsAlnum(tag[2])) {
                EndTag(tag, at, after);
            } else if (tag.size() >= 3 && IsAlnum(tag[1])) {
                const Tag kind = StartTag(tag, at);
                if (kind == Tag::Raw) p = base + SkipRaw(tag, after);
            } else if (tag[1] != '!' && tag[1] != '?') {
                // A "<" that begins no tag is text.
                Text(at, at + 1);
                p = open + 1;
            }
        }
    }

    // The name of a tag, lower-cased, from position from, and its key (0 when longer than 8);
    // empty when longer than any known name.
    static std::string_view NameOf(std::string_view tag, size_t from, std::array<char, 16>& buffer,
                                   uint64_t& key) {
        size_t n = 0;
        key = 0;
        for (size_t i = from; i < tag.size(); ++i) {
            const char c = kNameChars[static_cast<unsigned char>(tag[i])];
            if (c == 0) break;
            if (n < buffer.size()) buffer[n] = c;
            if (n < 8) key = key << 8 | static_cast<unsigned char>(c);
            ++n;
        }
        key = n == 0 || n > 8 ? 0 : key << (8 * (8 - n));
        return n <= buffer.size() ? std::string_view(buffer.data(), n) : std::string_view();
    }

    // After a script, a style and the like: where its end tag ends (the page's end without one).
    size_t SkipRaw(std::string_view tag, size_t from) {
        std::array<char, 16> buffer{};
        uint64_t key = 0;
        const std::string_view name = NameOf(tag, 1, buffer, key);
        const char* const base = page_.data();
        const char* const end = base + page_.size();
        const char* p = base + from;
        while (p < end) {
            const char* open = FindByte(p, end, '<');
            if (open == end) break;
            if (open + 1 < end && open[1] == '/' && static_cast<size_t>(end - open) >= name.size() + 2) {
                size_t k = 0;
                while (k < name.size() && Lower(open[2 + k]) == name[k]) ++k;
                if (k == name.size()) {
                    const char* close = FindByte(open, end, '>');
                    return close == end ? page_.size() : static_cast<size_t>(close + 1 - base);
                }
            }
            p = open + 1;
        }
        return page_.size();
    }

    Tag StartTag(std::string_view tag, size_t at) {
        std::array<char, 16> buffer{};
        uint64_t key = 0;
        const std::string_view name = NameOf(tag, 1, buffer, key);
        const Tag kind = name.empty() ? Tag::Other : TagOf(name, key);
        if (kind == Tag::Raw) return kind;
        Node& owner = nodes_[static_cast<size_t>(nodes_[static_cast<size_t>(open_.back())].Owner)];
        if (kind == Tag::Img) {
            ++owner.Images;
            return kind;
        }
        if (kind == Tag::Input) {
            ++owner.Inputs;
            return kind;
        }
        if (kind == Tag::Void) return kind;
        const bool selfClosed = tag.size() >= 2 && tag[tag.size() - 2] == '/';
        if (selfClosed && kind != Tag::Other && kind != Tag::Div) return kind;
        ImpliedEnds(kind, at);
        if (nodes_.size() >= kMaxNodes || open_.size() >= kMaxDepth) return kind;

        Node node;
        node.Kind = kind;
        node.Parent = open_.back();
        node.Begin = at;
        node.End = page_.size();
        const auto index = static_cast<int32_t>(nodes_.size());
        const Node& parent = nodes_[static_cast<size_t>(node.Parent)];
        // An unknown element inside a paragraph or an inline element is part of its text, as
        // HTML reads it (custom elements around a link, a term).
        const Tag ownerKind = nodes_[static_cast<size_t>(parent.Owner)].Kind;
        const bool inText = parent.Kind == Tag::Inline || parent.Kind == Tag::A || ownerKind == Tag::P ||
                            IsHeading(ownerKind);
        const bool inlineElement = kind == Tag::Inline || kind == Tag::A || (kind == Tag::Other && inText);
        node.Owner = inlineElement ? parent.Owner : index;
        node.Furniture = IsFurniture(kind);
        node.Text = kind == Tag::Article || kind == Tag::Main;
        // The names of inline elements weigh nothing: only blocks are chosen or left out.
        if (!inlineElement) {
            Attributes(tag, node);
            ++nodes_[static_cast<size_t>(node.Parent)].Children;
        }
        if (kind == Tag::A) ++openLinks_;
        nodes_.push_back(node);
        open_.push_back(index);
        if (selfClosed) Close(at + tag.size());
        return kind;
    }

    // The attributes that tell what a block holds: class, id, role, itemprop, hidden.
    void Attributes(std::string_view tag, Node& node) {
        size_t i = 1;
        while (i < tag.size() && (IsAlnum(tag[i]) || tag[i] == '-' || tag[i] == ':')) ++i;
        int weight = 0;
        bool unlikely = false;
        while (i < tag.size()) {
            while (i < tag.size() && (static_cast<unsigned char>(tag[i]) <= 32 || tag[i] == '/')) ++i;
            const size_t nameBegin = i;
            while (i < tag.size() && tag[i] != '=' && tag[i] != '>' &&
                   static_cast<unsigned char>(tag[i]) > 32)
                ++i;
            const std::string_view name = tag.substr(nameBegin, i - nameBegin);
            if (name.empty()) {
                ++i;
                continue;
            }
            std::string_view value;
            if (i < tag.size() && tag[i] == '=') {
                ++i;
                if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                    const char quote = tag[i];
                    const size_t close = tag.find(quote, i + 1);
                    const size_t stop = close == std::string_view::npos ? tag.size() - 1 : close;
                    value = tag.substr(i + 1, stop - i - 1);
                    i = stop + 1;
                } else {
                    const size_t begin = i;
                    while (i < tag.size() && tag[i] != '>' && static_cast<unsigned char>(tag[i]) > 32) ++i;
                    value = tag.substr(begin, i - begin);
                }
            }
            const auto is = [&](std::string_view wanted) {
                if (name.size() != wanted.size()) return false;
                for (size_t k = 0; k < wanted.size(); ++k) {
                    if (Lower(name[k]) != wanted[k]) return false;
                }
                return true;
            };
            if (is("class") || is("id")) {
                const uint8_t senses = NameSenses(value);
                if (senses & kText) weight += 25;
                if (senses & kFurniture) weight -= 25;
                if ((senses & kOut) && !(senses & kMaybe)) unlikely = true;
                if (is("class")) {
                    uint32_t hash = 2166136261u;
                    for (const char c : value) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
                    node.ClassHash = hash;
                }
            } else if (is("itemprop")) {
                if (HasWordNoCase(value, "articlebody")) {
                    weight += 50;
                    node.Text = true;
                } else if (HasWordNoCase(value, "text")) {
                    weight += 25;
                }
            } else if (is("role")) {
                if (HasWordNoCase(value, "navigation") || HasWordNoCase(value, "complementary") ||
                    HasWordNoCase(value, "contentinfo") || HasWordNoCase(value, "banner") ||
                    HasWordNoCase(value, "menu") || HasWordNoCase(value, "dialog"))
                    unlikely = true;
                if (HasWordNoCase(value, "main") || HasWordNoCase(value, "article")) weight += 25;
            } else if (is("hidden")) {
                unlikely = true;
            } else if (is("aria-hidden")) {
                if (HasWordNoCase(value, "true")) unlikely = true;
            } else if (is("style")) {
                if (HasWordNoCase(value, "display:none") || HasWordNoCase(value, "display: none"))
                    unlikely = true;
            }
        }
        // An article named as furniture is one of a list (comments, teasers), not the page's.
        if (unlikely && node.Kind != Tag::Body && node.Kind != Tag::Html && node.Kind != Tag::Main) {
            node.Furniture = true;
            node.Text = false;
        }
        node.NameWeight = weight;
    }

    // End tags HTML leaves out: a block ends an open paragraph, an item the item before it.
    void ImpliedEnds(Tag kind, size_t at) {
        switch (kind) {
            case Tag::Inline:
            case Tag::A:
            case Tag::Other:
                return;
            case Tag::Li:
                CloseUpTo(Tag::Li, {Tag::Ul, Tag::Ol, Tag::Menu}, at);
                break;
            case Tag::Dt:
            case Tag::Dd:
                CloseUpTo(Tag::Dd, {Tag::Dl, Tag::Dl, Tag::Dl}, at);
                CloseUpTo(Tag::Dt, {Tag::Dl, Tag::Dl, Tag::Dl}, at);
                break;
            case Tag::Td:
            case Tag::Th:
                CloseUpTo(Tag::Td, {Tag::Tr, Tag::Table, Tag::Table}, at);
                CloseUpTo(Tag::Th, {Tag::Tr, Tag::Table, Tag::Table}, at);
                break;
            case Tag::Tr:
                CloseUpTo(Tag::Tr, {Tag::Table, Tag::Table, Tag::Table}, at);
                break;
            default:
                break;
        }
        // A block ends the paragraph it stands in, and the inline elements left open in it.
        for (size_t k = open_.size(); k > 1 && open_.size() - k < 4; --k) {
            const Tag open = nodes_[static_cast<size_t>(open_[k - 1])].Kind;
            if (open == Tag::P) {
                while (open_.size() >= k) Close(at);
                break;
            }
            if (open != Tag::Inline && open != Tag::A) break;
        }
    }

    // Closes the nearest open element of the kind, when no element of the stopping kinds stands
    // above it.
    void CloseUpTo(Tag kind, std::initializer_list<Tag> stops, size_t at) {
        for (size_t k = open_.size(); k > 1 && open_.size() - k < kEndTagReach; --k) {
            const Tag open = nodes_[static_cast<size_t>(open_[k - 1])].Kind;
            if (open == kind) {
                while (open_.size() >= k) Close(at);
                return;
            }
            if (std::find(stops.begin(), stops.end(), open) != stops.end()) return;
        }
    }

    void EndTag(std::string_view tag, size_t at, size_t after) {
        std::array<char, 16> buffer{};
        uint64_t key = 0;
        const std::string_view name = NameOf(tag, 2, buffer, key);
        if (name.empty()) return;
        const Tag kind = TagOf(name, key);
        if (kind == Tag::Void || kind == Tag::Img || kind == Tag::Input || kind == Tag::Raw) return;
        // Unknown names all share the kind Other: the nearest open one is taken for it.
        for (size_t k = open_.size(); k > 1 && open_.size() - k < kEndTagReach; --k) {
            if (nodes_[static_cast<size_t>(open_[k - 1])].Kind == kind) {
                while (open_.size() > k) Close(at);
                Close(after);
                return;
            }
        }
    }

    void Close(size_t at) {
        const auto index = static_cast<size_t>(open_.back());
        open_.pop_back();
        Node& node = nodes_[index];
        node.End = at;
        node.Last = static_cast<int32_t>(nodes_.size()) - 1;
        if (node.Kind == Tag::A && openLinks_ > 0) --openLinks_;
    }

    void Text(size_t begin, size_t end) {
        // Visible characters: blanks and the continuation bytes of UTF-8 not counted.
        int32_t chars = 0;
        int32_t commas = 0;
        size_t i = begin;
#if defined(__SSE2__)
        // Sixteen bytes at once: as signed bytes, the visible ones are above 32 (ASCII) or
        // from -64 to -1 (the first bytes of UTF-8 sequences, and Windows-1252 letters).
        const __m128i space = _mm_set1_epi8(32);
        const __m128i lowLead = _mm_set1_epi8(-65);
        const __m128i zero = _mm_setzero_si128();
        const __m128i comma = _mm_set1_epi8(',');
        for (; i + 16 <= end; i += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(page_.data() + i));
            const __m128i visible = _mm_or_si128(
                _mm_cmpgt_epi8(b, space), _mm_and_si128(_mm_cmpgt_epi8(b, lowLead), _mm_cmplt_epi8(b, zero)));
            chars += std::popcount(static_cast<unsigned>(_mm_movemask_epi8(visible)));
            commas += std::popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, comma))));
        }
#endif
        for (; i < end; ++i) {
            const auto c = static_cast<unsigned char>(page_[i]);
            if (c > 32 && (c & 0xC0) != 0x80) ++chars;
            if (c == ',') ++commas;
        }
        const int32_t ownerIndex = nodes_[static_cast<size_t>(open_.back())].Owner;
        // Blanks alone separate the words around them in the text, and count for nothing.
        if (chars == 0) {
            if (keepRuns_) runs_.push_back({begin, end, ownerIndex});
            return;
        }
        Node& owner = nodes_[static_cast<size_t>(ownerIndex)];
        owner.Chars += chars;
        owner.Commas += commas;
        if (openLinks_ > 0) owner.LinkChars += chars;
        if (keepRuns_) runs_.push_back({begin, end, ownerIndex});
    }

    // The figures of every subtree, children before their parents.
    void Sum() {
        for (size_t i = nodes_.size(); i-- > 0;) {
            Node& node = nodes_[i];
            node.TreeChars += node.Chars;
            node.TreeLinkChars += node.LinkChars;
            node.TreeCommas += node.Commas;
            // A paragraph: a P element, or a block holding a text of its own as one would.
            if (node.Kind == Tag::P ||
                (node.Chars >= 25 &&
                 (node.Kind == Tag::Div || node.Kind == Tag::Section || node.Kind == Tag::Other ||
                  node.Kind == Tag::Pre || node.Kind == Tag::Blockquote)))
                ++node.Paragraphs;
            if (node.Kind == Tag::Li) ++node.ListItems;
            if (node.Parent < 0) continue;
            Node& parent = nodes_[static_cast<size_t>(node.Parent)];
            parent.TreeChars += node.TreeChars;
            parent.TreeLinkChars += node.TreeLinkChars;
            parent.TreeCommas += node.TreeCommas;
            parent.Paragraphs += node.Paragraphs;
            parent.Images += node.Images;
            parent.Inputs += node.Inputs;
            parent.ListItems += node.ListItems;
            parent.Text = parent.Text || node.Text;
        }
    }

    std::string_view page_;
    bool keepRuns_;
    std::vector<Node> nodes_;
    std::vector<int32_t> open_;
    std::vector<TextRun> runs_;
    int openLinks_ = 0;
};

float LinkDensity(const Node& node) {
    return node.TreeChars == 0 ? 0.0f
                               : static_cast<float>(node.TreeLinkChars) / static_cast<float>(node.TreeChars);
}

// The main content of a tree: which nodes it keeps.
class ContentChooser {
public:
    explicit ContentChooser(std::vector<Node>& nodes) : nodes_(nodes), kept_(nodes.size(), 0) {}

    // False when the page has no clear main content.
    bool Choose() {
        MarkFurniture();
        ScoreParagraphs();
        int32_t top = BestCandidate();
        if (top <= 0) return false;
        best_ = top;
        top = Widen(top);
        const Node& best = nodes_[static_cast<size_t>(top)];
        if (best.TreeChars - best.TreeLinkChars < kShortest || LinkDensity(best) > 0.5f) return false;
        KeepWithSiblings(top);
        LeaveOutBoilerplate(top);
        headline_ = FindHeadline(top);
        return true;
    }

    // Whether each node, and so its text, belongs to the main content.
    const std::vector<uint8_t>& Kept() const { return kept_; }

    // The heading of the text, when it is not part of it: the last H1 before the text in the
    // block a few levels around it (an article's heading often stands in its header, beside the
    // text rather than in it), or 0.
    int32_t Headline() const { return headline_; }

private:
    static constexpr int32_t kShortest = 140;

    Node& At(int32_t i) { return nodes_[static_cast<size_t>(i)]; }

    // Furniture spreads to everything inside it. A block that holds the article, or the most of
    // the page's text, is no furniture whatever its kind or names: a form around the whole page,
    // a layout named after its sidebar.
    void MarkFurniture() {
        const int64_t most = static_cast<int64_t>(nodes_[0].TreeChars) * 6 / 10;
        for (size_t i = 1; i < nodes_.size(); ++i) {
            if (nodes_[i].Furniture && (nodes_[i].Text || nodes_[i].TreeChars > most))
                nodes_[i].Furniture = false;
            const Node& parent = nodes_[static_cast<size_t>(nodes_[i].Parent)];
            if (parent.Furniture) nodes_[i].Furniture = true;
        }
    }

    void Touch(Node& node) {
        if (node.Scored) return;
        node.Scored = true;
        node.Score = static_cast<float>(TagWeight(node.Kind) + node.NameWeight);
    }

    // Each paragraph gives its score to the block it stands in and, less and less, to the blocks
    // around that one.
    void ScoreParagraphs() {
        for (size_t i = 1; i < nodes_.size(); ++i) {
            const Node& node = nodes_[i];
            if (node.Furniture || node.Owner != static_cast<int32_t>(i) || node.Chars < 25) continue;
            const float score = 1.0f + static_cast<float>(node.Commas) +
                                std::min(static_cast<float>(node.Chars) / 100.0f, 3.0f);
            // A paragraph element scores its parent; text right in a block makes a paragraph of
            // that block.
            int32_t target = IsParagraph(node.Kind) ? node.Parent : static_cast<int32_t>(i);
            for (int level = 0; level < 5 && target > 0; ++level) {
                Node& candidate = At(target);
                if (candidate.Kind == Tag::Body || candidate.Kind == Tag::Html) break;
                Touch(candidate);
                const float divider = level == 0   ? 1.0f
                                      : level == 1 ? 2.0f
                                                   : static_cast<float>(level) * 3.0f;
                candidate.Score += score / divider;
                target = candidate.Parent;
            }
        }
        for (Node& node : nodes_) {
            if (node.Scored) node.Score *= 1.0f - LinkDensity(node);
        }
    }

    int32_t BestCandidate() {
        int32_t best = 0;
        for (size_t i = 1; i < nodes_.size(); ++i) {
            const Node& node = nodes_[i];
            if (!node.Scored || node.Furniture) continue;
            if (best == 0 || node.Score > At(best).Score) best = static_cast<int32_t>(i);
        }
        return best;
    }

    bool Inside(int32_t node, int32_t ancestor) { return node >= ancestor && node <= At(ancestor).Last; }

    bool Usable(const Node& node) const {
        return node.Kind != Tag::Body && node.Kind != Tag::Html && node.Kind != Tag::Root && !node.Furniture;
    }

    // The best candidate, or the block around it when that block gathers the text better.
    int32_t Widen(int32_t top) {
        const float topScore = At(top).Score;
        // Within an article the choice stays in it: the articles beside it are others (teasers,
        // related posts), not more of its text.
        int32_t article = top;
        while (article > 0 && At(article).Kind != Tag::Article) article = At(article).Parent;
        const auto usable = [&](int32_t a) {
            return a > 0 && Usable(At(a)) && (article <= 0 || a >= article);
        };
        // Several good candidates in one block: that block.
        std::vector<int32_t> good;
        for (size_t i = 1; i < nodes_.size(); ++i) {
            const Node& node = nodes_[i];
            if (node.Scored && !node.Furniture && static_cast<int32_t>(i) != top &&
                node.Score >= 0.75f * topScore)
                good.push_back(static_cast<int32_t>(i));
        }
        if (good.size() >= 3) {
            for (int32_t a = At(top).Parent; usable(a); a = At(a).Parent) {
                size_t count = 0;
                for (const int32_t g : good) count += Inside(g, a) ? 1 : 0;
                if (count >= 3) {
                    top = a;
                    break;
                }
            }
        }
        Touch(At(top));
        // A parent scoring more than the candidate, before the scores fall below a third.
        float last = At(top).Score;
        const float threshold = last / 3.0f;
        for (int32_t a = At(top).Parent; usable(a); a = At(a).Parent) {
            if (!At(a).Scored) continue;
            if (At(a).Score < threshold) break;
            if (At(a).Score > last) {
                top = a;
                break;
            }
            last = At(a).Score;
        }
        // A wrapper around the candidate alone.
        while (usable(At(top).Parent) && At(At(top).Parent).Children == 1) top = At(top).Parent;
        return top;
    }

    void Keep(int32_t root) {
        for (int32_t i = root; i <= At(root).Last; ++i) kept_[static_cast<size_t>(i)] = 1;
    }

    // The candidate, and those of its siblings that look like more of the same text.
    void KeepWithSiblings(int32_t top) {
        const Node& best = At(top);
        const int32_t parent = best.Parent;
        if (parent <= 0) {
            Keep(top);
            return;
        }
        const float threshold = std::max(10.0f, best.Score * 0.2f);
        for (int32_t i = parent + 1; i <= At(parent).Last; i = At(i).Last + 1) {
            const Node& sibling = At(i);
            if (i == top) {
                Keep(i);
                continue;
            }
            if (sibling.Furniture || sibling.TreeChars == 0) continue;
            float bonus = 0;
            if (best.ClassHash != 0 && sibling.ClassHash == best.ClassHash) bonus = best.Score * 0.2f;
            bool take = sibling.Scored && sibling.Score + bonus >= threshold;
            if (!take && (sibling.Kind == Tag::P || sibling.Owner == i)) {
                const float density = LinkDensity(sibling);
                if (sibling.TreeChars > 80 && density < 0.25f) {
                    take = true;
                } else if (sibling.TreeChars > 0 && density == 0.0f && sibling.Kind == Tag::P) {
                    take = true;
                }
            }
            if (take) Keep(i);
        }
    }

    int32_t FindHeadline(int32_t top) {
        int32_t scope = top;
        for (int level = 0; level < 4 && At(scope).Parent > 0 && Usable(At(At(scope).Parent)); ++level)
            scope = At(scope).Parent;
        int32_t headline = 0;
        for (int32_t i = scope; i <= At(scope).Last && At(i).Begin < At(top).Begin; ++i) {
            if (At(i).Kind == Tag::H1 && At(i).TreeChars > 0 && At(i).TreeLinkChars * 2 < At(i).TreeChars)
                headline = i;
        }
        return headline != 0 && !kept_[static_cast<size_t>(headline)] ? headline : 0;
    }

    // Inside the kept blocks: furniture, blocks of links, and blocks that hold little text
    // beside their images, items or fields.
    void LeaveOutBoilerplate(int32_t top) {
        for (size_t i = 1; i < nodes_.size(); ++i) {
            if (!kept_[i] || static_cast<int32_t>(i) == top) continue;
            Node& node = nodes_[i];
            bool out = node.Furniture;
            if (!out && IsHeading(node.Kind)) out = LinkDensity(node) > 0.33f;
            // A paragraph that is one link points to another page ("Read also").
            if (!out && node.Kind == Tag::P) out = node.TreeChars > 0 && LinkDensity(node) > 0.9f;
            // The blocks around the best candidate are no boilerplate, whatever they weigh.
            if (!out && !Inside(best_, static_cast<int32_t>(i)) && node.TreeChars * 2 <= At(top).TreeChars)
                out = Weak(node, static_cast<int32_t>(i));
            if (!out) continue;
            for (int32_t k = static_cast<int32_t>(i); k <= node.Last; ++k) kept_[static_cast<size_t>(k)] = 0;
            i = static_cast<size_t>(node.Last);
        }
    }

    bool Weak(const Node& node, int32_t index) {
        if (node.Owner != index) return false;  // an inline element is part of its block's text
        switch (node.Kind) {
            case Tag::Div:
            case Tag::Section:
            case Tag::Table:
            case Tag::Ul:
            case Tag::Ol:
            case Tag::Other:
            case Tag::Figure:
            case Tag::Dl:
                break;
            default:
                return false;
        }
        const float score = node.Scored ? node.Score : 0.0f;
        if (node.NameWeight + score < 0) return true;
        if (node.TreeCommas >= 10) return false;
        const bool list = node.Kind == Tag::Ul || node.Kind == Tag::Ol;
        const int32_t paragraphs = node.Paragraphs;
        const int32_t images = node.Images;
        const float density = LinkDensity(node);
        const int32_t chars = node.TreeChars;
        if (images > 1 && chars < 200 && static_cast<float>(paragraphs) / static_cast<float>(images) < 0.5f &&
            node.Kind != Tag::Figure)
            return true;
        if (!list && node.ListItems - 100 > paragraphs) return true;
        if (node.Inputs > paragraphs / 3 + 1) return true;
        if (!list && chars < 25 && (images == 0 || images > 2)) return true;
        if (node.NameWeight < 25 && density > 0.2f && (!list || density > 0.5f)) return true;
        if (node.NameWeight >= 25 && density > 0.5f) return true;
        return false;
    }

    std::vector<Node>& nodes_;
    std::vector<uint8_t> kept_;
    int32_t best_ = 0;  // the best candidate, before the choice widens to the blocks around it
    int32_t headline_ = 0;
};

std::string_view PageText(const PageLineList& lines) {
    return {lines.Data(), lines.TextSize()};
}

}  // namespace

bool MainContent::Contains(size_t offset) const {
    if (!Found) return true;
    const auto after = std::upper_bound(Ranges.begin(), Ranges.end(), offset,
                                        [](size_t o, const ContentRange& range) { return o < range.Begin; });
    return after != Ranges.begin() && offset < std::prev(after)->End;
}

bool MainContentCursor::Contains(size_t offset) {
    if (!content_.Found) return true;
    if (offset < last_) return content_.Contains(offset);
    last_ = offset;
    const std::vector<ContentRange>& ranges = content_.Ranges;
    while (next_ < ranges.size() && ranges[next_].End <= offset) ++next_;
    return next_ < ranges.size() && ranges[next_].Begin <= offset;
}

MainContent FindMainContent(const PageLineList& lines) {
    MainContent content;
    if (lines.empty()) return content;
    PageTree tree(PageText(lines), false);
    std::vector<Node>& nodes = tree.Nodes();
    content.PageChars = nodes[0].TreeChars;
    ContentChooser chooser(nodes);
    if (!chooser.Choose()) return content;
    const std::vector<uint8_t>& kept = chooser.Kept();

    // Each node's stretch counts as its own state where no child of it stands.
    std::vector<int32_t> open;
    size_t position = 0;
    const auto emit = [&](size_t to, bool in) {
        if (in && to > position) {
            if (!content.Ranges.empty() && content.Ranges.back().End == position) {
                content.Ranges.back().End = to;
            } else {
                content.Ranges.push_back({position, to});
            }
        }
        position = std::max(position, to);
    };
    for (size_t i = 1; i < nodes.size(); ++i) {
        while (!open.empty() && nodes[static_cast<size_t>(open.back())].End <= nodes[i].Begin) {
            emit(nodes[static_cast<size_t>(open.back())].End, kept[static_cast<size_t>(open.back())] != 0);
            open.pop_back();
        }
        emit(nodes[i].Begin, !open.empty() && kept[static_cast<size_t>(open.back())] != 0);
        open.push_back(static_cast<int32_t>(i));
    }
    while (!open.empty()) {
        emit(nodes[static_cast<size_t>(open.back())].End, kept[static_cast<size_t>(open.back())] != 0);
        open.pop_back();
    }
    for (size_t i = 1; i < nodes.size(); ++i) {
        if (kept[i] && nodes[i].Owner == static_cast<int32_t>(i)) content.KeptChars += nodes[i].Chars;
    }
    content.Found = !content.Ranges.empty();
    if (content.Found && chooser.Headline() != 0) {
        const Node& headline = nodes[static_cast<size_t>(chooser.Headline())];
        content.Headline = {headline.Begin, headline.End};
    }
    return content;
}

std::vector<PageTextBlock> PageTextBlocks(const PageLineList& lines, const MainContent& content) {
    std::vector<PageTextBlock> blocks;
    const std::string_view page = PageText(lines);
    PageTree tree(page, true);
    MainContentCursor cursor(content);
    size_t line = 0;
    int32_t owner = -1;
    PageTextBlock* block = nullptr;
    const auto close = [&] {
        if (block == nullptr) return;
        if (!block->Text.empty() && block->Text.back() == ' ') block->Text.pop_back();
        if (block->Text.empty()) blocks.pop_back();
        block = nullptr;
    };
    for (const TextRun& run : tree.Runs()) {
        const bool counted = !content.Found || cursor.Contains(run.Begin) || content.InHeadline(run.Begin);
        if (run.Owner != owner || block == nullptr || block->Counted != counted) {
            close();
            block = &blocks.emplace_back();
            block->Counted = counted;
            owner = run.Owner;
        }
        std::string& text = block->Text;
        for (size_t i = run.Begin; i < run.End; ++i) {
            // A line end in the text separates words as a blank does.
            while (line + 1 < lines.size() && lines.LineBegin(line + 1) <= i) {
                ++line;
                if (lines.LineBegin(line) == i && !text.empty() && text.back() != ' ') text += ' ';
            }
            const char c = page[i];
            if (static_cast<unsigned char>(c) <= 32) {
                if (!text.empty() && text.back() != ' ') text += ' ';
            } else {
                text += c;
            }
        }
    }
    close();
    return blocks;
}

std::vector<std::string> MainContentText(const PageLineList& lines, const MainContent& content) {
    std::vector<std::string> blocks;
    const std::string_view page = PageText(lines);
    PageTree tree(page, true);
    MainContentCursor cursor(content);
    size_t line = 0;
    int32_t owner = -1;
    std::string* block = nullptr;
    for (const TextRun& run : tree.Runs()) {
        if (!cursor.Contains(run.Begin)) continue;
        if (run.Owner != owner || block == nullptr) {
            if (block != nullptr && !block->empty() && block->back() == ' ') block->pop_back();
            if (block != nullptr && block->empty()) blocks.pop_back();
            block = &blocks.emplace_back();
            owner = run.Owner;
        }
        for (size_t i = run.Begin; i < run.End; ++i) {
            // A line end in the text separates words as a blank does.
            while (line + 1 < lines.size() && lines.LineBegin(line + 1) <= i) {
                ++line;
                if (lines.LineBegin(line) == i && !block->empty() && block->back() != ' ') *block += ' ';
            }
            const char c = page[i];
            if (static_cast<unsigned char>(c) <= 32) {
                if (!block->empty() && block->back() != ' ') *block += ' ';
            } else {
                *block += c;
            }
        }
    }
    if (block != nullptr && !block->empty() && block->back() == ' ') block->pop_back();
    if (block != nullptr && block->empty()) blocks.pop_back();
    return blocks;
}
