/*
 * Reads what a page tells search engines and checks it. The page lines are joined and the encoding
 * is settled, then InfoReader walks the text once from tag to tag and gathers title, H1 headings,
 * meta description, robots directives, Open Graph fields, canonical and alternate links, lang,
 * JSON-LD blocks and link texts into a PageInfo. Hand-written tag helpers (TagEnd, TagName,
 * TagAttribute) take each tag apart, and Decoded turns every kept text into folded Windows-1252.
 * ReadJsonLd measures nesting before the JSON parser runs and then lists the @type names, and
 * ResolveAddress normalises addresses so that CheckPageInfo can compare a canonical address with
 * the page's own.
 */
#include "engine/pageinfo.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "engine/UnitTrelvoHTMLanalyse.h"
#include "text/asciitext.h"
#include "text/htmltext.h"
#include "text/windows1252.h"

namespace {

// Any byte up to the space counts as blank, so tabs, line ends and control bytes all separate
// words and attributes.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// ASCII letters compared without case.
bool SameAscii(std::string_view a, std::string_view b) {
    // Only A to Z are folded; bytes past ASCII must match exactly.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Where "</NAME" first stands from at, letters compared without case; npos when nowhere.
size_t FindEndTag(std::string_view text, size_t at, std::string_view name) {
    // The name must end right after it: "</h1>" and "</H1 >" match h1, "</h10>" does not. A miss
    // moves on two bytes so the next "</" is still found; at + 2 never passes the end because find
    // has just found both bytes.
    while ((at = text.find("</", at)) != std::string_view::npos) {
        if (SameAscii(text.substr(at + 2, name.size()), name)) {
            const size_t after = at + 2 + name.size();
            if (after >= text.size() || IsBlank(text[after]) || text[after] == '>') return at;
        }
        at += 2;
    }
    return std::string_view::npos;
}

// Blanks folded into single spaces, none at either end, at most MaxInfoText characters; length,
// when given, receives the characters of the whole folded text.
std::string Fold(std::string_view text, size_t* length = nullptr) {
    std::string out;
    size_t count = 0;
    bool blank = false;  // a blank waits for the next character
    for (const char c : text) {
        if (IsBlank(c)) {
            blank = count > 0;
            continue;
        }
        // A waiting blank adds one for the space it becomes, so "  a  b " gives "a b" and a length
        // of 3. Leading blanks are dropped because blank is only set once a character was counted,
        // and trailing ones because a blank counts only when a character follows.
        count += blank ? 2 : 1;
        if (out.size() < MaxInfoText && blank) out += ' ';
        if (out.size() < MaxInfoText) out += c;
        blank = false;
        // Without a length to report nothing past the cap is needed; with one, the loop goes on to
        // count the whole text.
        if (out.size() >= MaxInfoText && length == nullptr) break;
    }
    // When the cap is reached on the space before a character, that space would end the text, so
    // it is taken off.
    if (!out.empty() && out.back() == ' ') out.pop_back();
    if (length != nullptr) *length = count;
    return out;
}

// The text without its tags and comments.
std::string WithoutTags(std::string_view html) {
    std::string out;
    size_t i = 0;
    // Every tag and comment becomes one space so the words on either side stay apart; an unclosed
    // comment or tag drops the rest of the text.
    while (i < html.size()) {
        const size_t open = html.find('<', i);
        out.append(html.substr(i, open == std::string_view::npos ? std::string_view::npos : open - i));
        if (open == std::string_view::npos) break;
        if (html.substr(open, 4) == "<!--") {
            const size_t end = html.find("-->", open + 4);
            if (end == std::string_view::npos) break;
            out += ' ';
            i = end + 3;
            continue;
        }
        const size_t close = html.find('>', open);
        if (close == std::string_view::npos) break;
        out += ' ';
        i = close + 1;
    }
    return out;
}

std::string LowerAscii(std::string_view text) { return LowerCaseAscii(TrimControls(text)); }

// The name of a tag ("<a href=...>" gives "a"), in small letters; "/a" for an end tag.
std::string TagName(std::string_view tag) {
    // Starts past the "<": "<br/>" gives "br", "</A>" gives "/a"; the name stops at a blank, ">"
    // or "/".
    size_t i = 1;
    std::string name;
    if (i < tag.size() && tag[i] == '/') {
        name += '/';
        ++i;
    }
    while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '>' && tag[i] != '/') name += tag[i++];
    return LowerCaseAscii(name);
}

// Whether a space-separated attribute value holds a word, without case (rel="alternate canonical").
bool HasToken(std::string_view value, std::string_view token) {
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && IsBlank(value[i])) ++i;
        size_t end = i;
        while (end < value.size() && !IsBlank(value[end])) ++end;
        // Tokens are runs between blanks, so rel="alternate Canonical" holds canonical but
        // "canonical-x" does not.
        if (end > i && SameAscii(value.substr(i, end - i), token)) return true;
        i = end;
    }
    return false;
}

// Where the tag that begins at open ends (its ">"), a ">" inside a quoted attribute value being
// part of the value; npos when it does not end.
size_t TagEnd(std::string_view page, size_t open) {
    size_t i = open + 1;
    while (i < page.size()) {
        const char c = page[i];
        if (c == '>') return i;
        // Only a quote right after "=" (blanks allowed) opens a value, so <a title="a>b"> ends at
        // its last ">". An unclosed quote gives no end, and InfoReader then stops reading.
        if (c == '=') {
            size_t j = i + 1;
            while (j < page.size() && IsBlank(page[j])) ++j;
            if (j < page.size() && (page[j] == '"' || page[j] == '\'')) {
                const size_t close = page.find(page[j], j + 1);
                if (close == std::string_view::npos) return std::string_view::npos;
                i = close + 1;
                continue;
            }
        }
        ++i;
    }
    return std::string_view::npos;
}

// The value of an attribute of a tag, its name matched whole and without case, blanks allowed
// around "="; the first one counts. Nothing when the tag does not have it.
std::optional<std::string_view> TagAttribute(std::string_view tag, std::string_view name) {
    // The tag's name is skipped first, so it is never taken for an attribute.
    size_t i = 1;
    while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '>' && tag[i] != '/') ++i;  // the tag's name
    while (i < tag.size()) {
        while (i < tag.size() && (IsBlank(tag[i]) || tag[i] == '/')) ++i;
        if (i >= tag.size() || tag[i] == '>') break;
        const size_t nameStart = i;
        while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '=' && tag[i] != '>' && tag[i] != '/') ++i;
        const std::string_view attribute = tag.substr(nameStart, i - nameStart);
        size_t j = i;
        while (j < tag.size() && IsBlank(tag[j])) ++j;
        std::string_view value;
        // An attribute without "=" keeps an empty value yet is still found, so TagAttribute tells
        // a bare attribute from an absent one, which GetTagAttribute cannot.
        if (j < tag.size() && tag[j] == '=') {
            ++j;
            while (j < tag.size() && IsBlank(tag[j])) ++j;
            if (j < tag.size() && (tag[j] == '"' || tag[j] == '\'')) {
                const size_t close = tag.find(tag[j], j + 1);
                // An unclosed quote takes the value to the end of the tag text.
                const size_t end = close == std::string_view::npos ? tag.size() : close;
                value = tag.substr(j + 1, end - j - 1);
                i = close == std::string_view::npos ? tag.size() : close + 1;
            } else {
                const size_t start = j;
                while (j < tag.size() && !IsBlank(tag[j]) && tag[j] != '>') ++j;
                value = tag.substr(start, j - start);
                i = j;
            }
        }
        // Each attribute is read past its value before the next name is looked at; the first one
        // whose name matches returns.
        if (!attribute.empty() && SameAscii(attribute, name)) return value;
    }
    return std::nullopt;
}

// The value of an attribute, empty when the tag does not have it.
std::string GetTagAttribute(std::string_view name, std::string_view tag) {
    return std::string(TagAttribute(tag, name).value_or(std::string_view()));
}

class InfoReader {
public:
    // page_ only views the text, which must live as long as the reader.
    InfoReader(std::string_view page, bool utf8) : page_(page), utf8_(utf8) {}

    PageInfo Read() {
        size_t i = 0;
        while (i < page_.size()) {
            const size_t open = page_.find('<', i);
            if (open == std::string_view::npos) {
                Text(page_.substr(i));
                break;
            }
            // Text between tags is offered to the link being read; comments are skipped whole, to
            // the end of the page when unclosed.
            Text(page_.substr(i, open - i));
            if (page_.substr(open, 4) == "<!--") {
                const size_t close = page_.find("-->", open + 4);
                i = close == std::string_view::npos ? page_.size() : close + 3;
                continue;
            }
            const size_t close = TagEnd(page_, open);
            // A tag that never ends stops the reading; what was gathered so far is still returned.
            if (close == std::string_view::npos) break;
            i = Tag(page_.substr(open, close + 1 - open), close + 1);
        }
        // A link still open at the end of the page is counted too.
        CloseLink();
        return std::move(info_);
    }

private:
    // A text of the page as Windows-1252, entities decoded, blanks folded; length, when given,
    // receives its characters before it is cut.
    std::string Decoded(std::string_view raw, size_t* length = nullptr) const {
        // The raw text is cut to eight times MaxInfoText bytes before any conversion, so length
        // counts at most what those bytes yield.
        std::string text(raw.substr(0, 8 * MaxInfoText));
        if (utf8_) text = Utf8ToReaderText(text);
        return Fold(DecodeHtmlText(text), length);
    }

    std::string Attribute(std::string_view name, std::string_view tag) const {
        return Decoded(GetTagAttribute(name, tag));
    }

    void Text(std::string_view text) {
        // Text is kept only while a link is open, and no more is appended once MaxInfoText bytes
        // are held.
        if (inLink_ && linkText_.size() < MaxInfoText) linkText_.append(text.substr(0, MaxInfoText));
    }

    // A link is counted when it ends: at </a>, at the next <a>, or at the end of the page.
    void CloseLink() {
        if (!inLink_) return;
        inLink_ = false;
        ++info_.Links;
        if (IsGenericLinkText(Decoded(linkText_))) ++info_.GenericLinks;
        linkText_.clear();
    }

    // Reads a tag; returns where reading goes on.
    size_t Tag(std::string_view tag, size_t after) {
        const std::string name = TagName(tag);
        // These elements are found by their end tag directly, so what they hold is never read as
        // tags, except for h1 below.
        if (name == "script" || name == "style" || name == "title" || name == "h1" || name == "textarea") {
            // Only a script written as <script .../> counts as self-closed; it has no content to
            // skip.
            const bool selfClosed = tag.size() >= 2 && tag[tag.size() - 2] == '/' && name == "script";
            if (selfClosed) return after;
            // Past the first title and the headings kept, their ends are not looked for: a page of
            // unclosed headings costs no more than one.
            if ((name == "title" && titleSeen_) || (name == "h1" && info_.H1.size() >= MaxInfoItems)) return after;
            // With no end tag the content runs to the end of the page, and reading stops there
            // unless the element is h1.
            const size_t end = FindEndTag(page_, after, name);
            const std::string_view inner = page_.substr(after, end == std::string_view::npos ? page_.size() - after
                                                                                             : end - after);
            const size_t next = end == std::string_view::npos ? page_.size() : end;
            if (name == "title") {
                titleSeen_ = true;
                info_.Title = Decoded(inner);
            } else if (name == "h1") {
                // The heading keeps its words without inner tags, from at most sixteen times
                // MaxInfoText bytes of raw content.
                info_.H1.push_back(Decoded(WithoutTags(inner.substr(0, 16 * MaxInfoText))));
                // Its links and inner tags are read too.
                return after;
            } else if (name == "script" && LowerAscii(GetTagAttribute("type", tag)) == "application/ld+json" &&
                       info_.JsonLd.size() < MaxInfoItems) {
                // The JSON parser reads UTF-8, so a Windows-1252 page's block is converted first;
                // past MaxInfoItems blocks a JSON-LD script is skipped but not kept.
                info_.JsonLd.push_back(ReadJsonLd(utf8_ ? std::string(inner) : Windows1252ToUtf8(inner)));
            }
            // Reading goes on at the end tag, which is then read as an ordinary tag.
            return next;
        }
        if (name == "a") {
            CloseLink();
            // Only an <a> with a non-empty href opens a link; others only close the one before.
            if (!GetTagAttribute("href", tag).empty()) inLink_ = true;
        } else if (name == "/a") {
            CloseLink();
        } else if (name == "html") {
            // The first <html> tag alone sets Lang, even when it has no lang attribute.
            if (!htmlSeen_) info_.Lang = Attribute("lang", tag);
            htmlSeen_ = true;
        } else if (name == "meta") {
            Meta(tag);
        } else if (name == "link") {
            Link(tag);
        } else if (name == "img" && inLink_) {
            // An image link speaks through its text alternative.
            linkText_ += ' ';
            // The alt text is appended raw; Decoded folds the whole link text when the link
            // closes.
            linkText_ += GetTagAttribute("alt", tag);
        }
        return after;
    }

    void Meta(std::string_view tag) {
        // Names and properties compare in small letters, so NAME="Description" counts; length gets
        // the characters of the whole folded content for DescriptionLength.
        const std::string name = LowerAscii(GetTagAttribute("name", tag));
        const std::string property = LowerAscii(GetTagAttribute("property", tag));
        size_t length = 0;
        const std::string content = Decoded(GetTagAttribute("content", tag), &length);
        // The first description with content wins; an empty one leaves room for a later tag.
        if (name == "description" && !info_.HasDescription && !content.empty()) {
            info_.HasDescription = true;
            info_.Description = content;
            info_.DescriptionLength = static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
        } else if (name == "robots") {
            // Each robots tag adds its directives, but only the first one's text is kept.
            if (info_.RobotsMeta.empty()) info_.RobotsMeta = content;
            ReadRobotsDirectives(content, info_.NoIndex, info_.NoFollow);
        } else if (property == "og:title" && info_.OgTitle.empty()) {
            // Each Open Graph field keeps its first non-empty value.
            info_.OgTitle = content;
        } else if (property == "og:description" && info_.OgDescription.empty()) {
            info_.OgDescription = content;
        } else if ((property == "og:image" || property == "og:image:url") && info_.OgImage.empty()) {
            info_.OgImage = content;
        }
    }

    void Link(std::string_view tag) {
        const std::string rel = GetTagAttribute("rel", tag);
        // rel is a list of words, so rel="alternate canonical" counts too; the first canonical is
        // kept and later ones fall through to the alternate test.
        if (HasToken(rel, "canonical") && !canonicalSeen_) {
            canonicalSeen_ = true;
            info_.Canonical = Attribute("href", tag);
        } else if (HasToken(rel, "alternate") && TagAttribute(tag, "hreflang").has_value() &&
                   info_.Alternates.size() < MaxInfoItems) {
            // An alternate needs a hreflang attribute, even an empty one, and at most MaxInfoItems
            // are kept.
            info_.Alternates.push_back({Attribute("hreflang", tag), Attribute("href", tag)});
        }
    }

    std::string_view page_;
    bool utf8_;
    PageInfo info_;
    bool titleSeen_ = false;
    bool htmlSeen_ = false;
    bool canonicalSeen_ = false;
    bool inLink_ = false;
    std::string linkText_;
};

// Whether the page says it is UTF-8 in a META tag, and whether it names a character set at all.
void LookAtCharset(std::string_view page, bool& utf8, bool& declared) {
    size_t at = 0;
    // The character set stands near the top; a META tag past the head is not looked for.
    const std::string_view head = page.substr(0, 64 * 1024);
    while ((at = head.find('<', at)) != std::string_view::npos) {
        // Tags end at the first ">" here, without TagEnd's handling of quotes.
        const size_t close = head.find('>', at);
        if (close == std::string_view::npos) break;
        const std::string_view tag = head.substr(at, close + 1 - at);
        // The first meta tag in which FindBeforeEquals finds CHARSET decides: declared becomes
        // true, and utf8 tells whether that tag names UTF-8 or UTF8 anywhere, in any case.
        if (TagName(tag) == "meta" && FindBeforeEquals(tag, "CHARSET") != std::string_view::npos) {
            declared = true;
            const std::string upper = UpperCaseAscii(tag);
            utf8 = upper.find("UTF-8") != std::string::npos || upper.find("UTF8") != std::string::npos;
            return;
        }
        at = close + 1;
    }
}

// Letters of a link text: small letters without accents, every other character a space, and
// blanks folded.
std::string PlainWords(std::string_view text) {
    // Digits and the bytes at 0xC0 or above that FoldAccents leaves are kept: "Cliquez ICI !"
    // gives "cliquez ici".
    std::string folded = FoldAccents(LowerCaseWindows1252(text));
    for (char& c : folded) {
        const auto u = static_cast<unsigned char>(c);
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u >= 0xC0)) c = ' ';
    }
    return Fold(folded);
}

std::string LowerSchemeAndHost(std::string_view address) {
    std::string out(address);
    const size_t scheme = out.find("://");
    if (scheme == std::string::npos) return out;
    size_t hostEnd = out.find_first_of("/?#", scheme + 3);
    if (hostEnd == std::string::npos) hostEnd = out.size();
    for (size_t i = 0; i < hostEnd; ++i) {
        if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
    const std::string schemeName = out.substr(0, scheme);
    const std::string_view host(out.data() + scheme + 3, hostEnd - scheme - 3);
    const std::string_view defaultPort = schemeName == "https" ? ":443" : schemeName == "http" ? ":80" : "";
    if (!defaultPort.empty() && host.ends_with(defaultPort)) {
        out.erase(hostEnd - defaultPort.size(), defaultPort.size());
        hostEnd -= defaultPort.size();
    }
    if (hostEnd == out.size() || out[hostEnd] != '/') out.insert(hostEnd, "/");
    return out;
}

}  // namespace

// Flags are only ever set, never cleared, so the calls for the meta tags and for the header add
// up; "none" sets both. In "googlebot: noindex" the word googlebot matches nothing and noindex
// sets NoIndex.
void ReadRobotsDirectives(std::string_view value, bool& noIndex, bool& noFollow) {
    std::string word;
    auto take = [&] {
        const std::string lower = LowerCaseAscii(word);
        if (lower == "noindex" || lower == "none") noIndex = true;
        if (lower == "nofollow" || lower == "none") noFollow = true;
        word.clear();
    };
    for (const char c : value) {
        // A robot's name before a colon is read as a word that is no directive.
        if (c == ',' || c == ':' || c == ';' || IsBlank(c)) {
            take();
        } else {
            word += c;
        }
    }
    // The last word has no separator after it.
    take();
}

JsonLdBlock ReadJsonLd(std::string_view json) {
    JsonLdBlock block;
    // Turns a byte offset into a line and a column, both counted from 1; UTF-8 continuation bytes
    // are not counted, so the column counts characters.
    auto fail = [&](size_t offset, std::string message) {
        block.Valid = false;
        block.ErrorOffset = offset;
        size_t line = 1;
        size_t column = 1;
        for (size_t i = 0; i < offset && i < json.size(); ++i) {
            if (json[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(json[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        block.Error = message + " (ligne " + std::to_string(line) + ", colonne " + std::to_string(column) + ")";
    };
    // The nesting is measured before the parser sees the text, so that no depth reaches it.
    int depth = 0;
    bool inString = false;
    // Brackets inside strings are not counted, and a backslash skips the character it escapes, so
    // an escaped quote does not end a string.
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > MaxJsonDepth) {
                fail(i, "donn\xE9" "es imbriqu\xE9" "es sur plus de " + std::to_string(MaxJsonDepth) + " niveaux");
                return block;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(json);
    } catch (const nlohmann::json::parse_error& error) {
        // error.byte is taken back by one for the offset of the faulty byte and kept within the
        // text; a block of blanks only gets a message of its own.
        const size_t at = error.byte > 0 ? error.byte - 1 : 0;
        fail(std::min(at, json.size()), json.find_first_not_of(" \t\r\n") == std::string_view::npos
                                            ? std::string("bloc vide")
                                            : std::string("JSON invalide"));
        return block;
    } catch (const nlohmann::json::exception& error) {
        // A number out of range ("number overflow parsing '1e400'"): at that number when found.
        const std::string_view what = error.what();
        // The number is the last text between single quotes in the message; it is looked for in
        // the block, and the offset stays 0 when it is not found.
        const size_t quote = what.rfind('\'');
        const size_t open = quote == std::string_view::npos || quote == 0 ? std::string_view::npos
                                                                          : what.rfind('\'', quote - 1);
        size_t at = 0;
        if (open != std::string_view::npos && quote > open + 1) {
            at = json.find(what.substr(open + 1, quote - open - 1));
            if (at == std::string_view::npos) at = 0;
        }
        fail(at, "nombre hors limites");
        return block;
    }
    // Every object, also in arrays and in @graph, may carry its @type.
    std::vector<const nlohmann::json*> pending{&value};
    size_t visited = 0;
    // An explicit stack replaces recursion; the walk ends at MaxInfoItems types or after 100000
    // nodes, so a huge block costs a bounded time.
    while (!pending.empty() && block.Types.size() < MaxInfoItems && visited < 100000) {
        const nlohmann::json* node = pending.back();
        pending.pop_back();
        ++visited;
        if (node->is_object()) {
            if (const auto type = node->find("@type"); type != node->end()) {
                auto add = [&](const nlohmann::json& t) {
                    // Only string types count; each is converted from UTF-8 and cut to MaxInfoText
                    // bytes.
                    if (!t.is_string() || block.Types.size() >= MaxInfoItems) return;
                    std::string name = Utf8ToReaderText(t.get<std::string>()).substr(0, MaxInfoText);
                    // Control characters are no part of a type's name.
                    std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
                    block.Types.push_back(std::move(name));
                };
                if (type->is_array()) {
                    for (const nlohmann::json& t : *type) add(t);
                } else {
                    add(*type);
                }
            }
            // Reversed, so that the members are met in their order.
            std::vector<const nlohmann::json*> members;
            for (const auto& [key, member] : node->items()) {
                // Only objects and arrays are pushed, since plain values cannot hold a @type.
                if (key != "@type" && member.is_structured()) members.push_back(&member);
            }
            pending.insert(pending.end(), members.rbegin(), members.rend());
        } else if (node->is_array()) {
            for (auto it = node->rbegin(); it != node->rend(); ++it) {
                if (it->is_structured()) pending.push_back(&*it);
            }
        }
    }
    return block;
}

bool IsGenericLinkText(std::string_view text) {
    static constexpr std::array<std::string_view, 16> kGeneric = {
        "cliquez ici", "cliquer ici",   "ici",         "en savoir plus", "savoir plus", "lire la suite",
        "la suite",    "lire plus",     "voir plus",   "plus",           "click here",  "here",
        "read more",   "learn more",    "more",        "lien"};
    const std::string words = PlainWords(text);
    // The text must equal an entry whole after PlainWords, so "Lire la suite..." is generic but
    // "plus de details" is not; an empty text matches none.
    return std::find(kGeneric.begin(), kGeneric.end(), words) != kGeneric.end();
}

namespace {

// A path and query written as they go on the wire, so that two spellings of one address compare
// equal: the letters of Windows-1252 past ASCII as the %XX of their UTF-8, the blanks and the
// characters an address cannot hold as %XX, every %xx in capitals and those of the unreserved
// characters (letters, digits, - . _ ~) as the characters themselves.
std::string EncodedAsSent(std::string_view windows1252) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const auto unreserved = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~';
    };
    std::string out;
    const auto encode = [&out](unsigned char c) {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    for (size_t i = 0; i < windows1252.size(); ++i) {
        const auto c = static_cast<unsigned char>(windows1252[i]);
        // A %xx of an unreserved character is decoded and any other is written in capitals: "%7e"
        // gives "~", "%2f" gives "%2F". A "%" without two hex digits after it is kept as it is.
        if (c == '%' && i + 2 < windows1252.size() && hexValue(windows1252[i + 1]) >= 0 &&
            hexValue(windows1252[i + 2]) >= 0) {
            const auto byte = static_cast<unsigned char>(hexValue(windows1252[i + 1]) * 16 + hexValue(windows1252[i + 2]));
            if (unreserved(byte)) {
                out += static_cast<char>(byte);
            } else {
                encode(byte);
            }
            i += 2;
        } else if (c >= 0x80) {
            // A byte past ASCII becomes its UTF-8 bytes, each written as %XX.
            for (const char b : Windows1252ToUtf8(std::string_view(windows1252).substr(i, 1))) encode(static_cast<unsigned char>(b));
        } else if (c <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
                   c == '{' || c == '|' || c == '}') {
            // Blanks, controls and the listed characters become %XX; a space gives "%20".
            encode(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

std::string ResolveAddress(std::string_view pageAddress, std::string_view link) {
    // The page address loses its fragment and is normalised; a scheme other than http or https
    // gives an empty result.
    const std::string page = LowerSchemeAndHost(pageAddress.substr(0, pageAddress.find('#')));
    if (!page.starts_with("http://") && !page.starts_with("https://")) return {};
    std::string target(TrimControls(link));
    target = target.substr(0, target.find('#'));
    const size_t scheme = page.find("://");
    const size_t pathStart = page.find('/', scheme + 3);
    std::string resolved;
    // A target is absolute when "://" comes before its first "/" or "?".
    if (target.find("://") != std::string::npos && target.find("://") < target.find_first_of("/?")) {
        resolved = target;
    } else if (target.starts_with("//")) {
        // Scheme-relative: the page's scheme and its colon go in front.
        resolved = page.substr(0, scheme + 1) + target;
    } else if (target.starts_with("/")) {
        // pathStart is found because LowerSchemeAndHost always puts a "/" after the host.
        resolved = page.substr(0, pathStart) + target;
    } else if (target.empty()) {
        // An empty link is the page itself.
        resolved = page.substr(0, page.find('#'));
    } else if (target.starts_with("?")) {
        // A bare query replaces the page's query.
        resolved = page.substr(0, page.find('?')) + target;
    } else {
        const std::string path = page.substr(0, page.find('?'));
        resolved = path.substr(0, path.rfind('/') + 1) + target;
    }
    // Normalised again, for an absolute or scheme-relative target.
    resolved = LowerSchemeAndHost(resolved);
    // The dot segments of the path taken out: "a/./b" is "a/b", "a/b/../c" is "a/c", never above
    // the root.
    const size_t authority = resolved.find("://");
    const size_t from = authority == std::string::npos ? authority : resolved.find('/', authority + 3);
    if (from == std::string::npos) return resolved;
    const size_t end = std::min(resolved.find('?', from), resolved.size());
    std::string_view in = std::string_view(resolved).substr(from, end - from);
    std::string out;
    while (!in.empty()) {
        if (in.starts_with("/./") || in == "/.") {
            in = in == "/." ? "/" : in.substr(2);
        } else if (in.starts_with("/../") || in == "/..") {
            in = in == "/.." ? "/" : in.substr(3);
            // In the example the path "/x/y/../b" keeps "/x", then "/y", then "/../b" drops "/y"
            // and leaves "/b", giving "/x/b". At the root nothing is erased, since rfind on an
            // empty out gives npos.
            out.erase(std::min(out.size(), out.rfind('/')));
        } else {
            const size_t next = in.find('/', 1);
            const size_t length = next == std::string_view::npos ? in.size() : next;
            out.append(in.substr(0, length));
            in.remove_prefix(length);
        }
    }
    // Only the path and query are encoded; the scheme and host stay as they are.
    return resolved.substr(0, from) + EncodedAsSent(out + resolved.substr(end));
}

PageInfo ReadPageInfo(const PageLineList& lines, std::string_view xRobotsTag, bool answerSaysUtf8) {
    std::string page;
    // Lines are joined with line ends so tags and texts spread over several lines are read whole.
    page.reserve(lines.TextSize() + lines.size());
    for (const std::string_view line : lines) {
        page.append(line);
        page += '\n';
    }
    bool utf8 = answerSaysUtf8;
    bool declared = false;
    // A page beginning with these three bytes is taken as UTF-8, and the bytes are dropped so the
    // reader does not see them.
    if (page.starts_with("\xEF\xBB\xBF")) {
        utf8 = true;
        page.erase(0, 3);
    }
    // The order of trust: the answer's header, then the leading bytes, then a meta charset, and
    // last a page with no declared charset whose bytes past ASCII form valid UTF-8.
    if (!utf8) {
        LookAtCharset(page, utf8, declared);
        if (!declared && !IsAscii(page) && IsValidUtf8(page)) utf8 = true;
    }
    PageInfo info = InfoReader(page, utf8).Read();
    // Decoded text is Windows-1252, one byte per character, so the size is the character count of
    // the kept title.
    info.TitleLength = static_cast<int32_t>(info.Title.size());
    // The X-Robots-Tag header adds to the directives of the meta tags; either one can set NoIndex.
    ReadRobotsDirectives(xRobotsTag, info.NoIndex, info.NoFollow);
    return info;
}

// Names the checks CheckPageInfo can give, apart from those of CheckPage.
bool IsPageInfoCheck(CheckId id) {
    switch (id) {
        case CheckId::NoIndex:
        case CheckId::CanonicalElsewhere:
        case CheckId::LangMissing:
        case CheckId::DescriptionTooLong:
        case CheckId::JsonLdInvalid:
        case CheckId::LinkTextGeneric:
            return true;
        default:
            return false;
    }
}

std::vector<PageCheck> CheckPageInfo(const PageInfo& info, std::string_view pageAddress) {
    // Checks are pushed in the order of CheckId.
    std::vector<PageCheck> checks;
    if (info.NoIndex) checks.push_back({CheckId::NoIndex, CheckSeverity::Error, 0});
    if (!info.Canonical.empty()) {
        const std::string page = ResolveAddress(pageAddress, "");
        const std::string canonical = ResolveAddress(pageAddress, info.Canonical);
        if (!page.empty() && canonical != page) checks.push_back({CheckId::CanonicalElsewhere, CheckSeverity::Warning, 0});
    }
    // A lang of blanks only counts as missing.
    if (TrimControls(info.Lang).empty()) checks.push_back({CheckId::LangMissing, CheckSeverity::Warning, 0});
    // DescriptionLength is the folded length, so blanks in a row count once.
    if (info.DescriptionLength > LongestDescription)
        checks.push_back({CheckId::DescriptionTooLong, CheckSeverity::Warning, info.DescriptionLength});
    const auto invalid = static_cast<int32_t>(
        std::count_if(info.JsonLd.begin(), info.JsonLd.end(), [](const JsonLdBlock& b) { return !b.Valid; }));
    // Count is the number of invalid blocks among those kept.
    if (invalid > 0) checks.push_back({CheckId::JsonLdInvalid, CheckSeverity::Warning, invalid});
    if (info.GenericLinks > 0) checks.push_back({CheckId::LinkTextGeneric, CheckSeverity::Info, info.GenericLinks});
    return checks;
}
