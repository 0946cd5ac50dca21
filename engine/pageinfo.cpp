#include "engine/pageinfo.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "engine/UnitTrelvoHTMLanalyse.h"
#include "text/asciitext.h"
#include "text/windows1252.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// ASCII letters compared without case.
bool SameAscii(std::string_view a, std::string_view b) {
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
    while ((at = text.find("</", at)) != std::string_view::npos) {
        if (SameAscii(text.substr(at + 2, name.size()), name)) {
            const size_t after = at + 2 + name.size();
            if (after >= text.size() || IsBlank(text[after]) || text[after] == '>') return at;
        }
        at += 2;
    }
    return std::string_view::npos;
}

// Blanks folded into single spaces, none at either end, at most MaxInfoText characters.
std::string Fold(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (out.size() >= MaxInfoText) break;
        if (IsBlank(c)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The text without its tags.
std::string WithoutTags(std::string_view html) {
    std::string out;
    size_t i = 0;
    while (i < html.size()) {
        const size_t open = html.find('<', i);
        out.append(html.substr(i, open == std::string_view::npos ? std::string_view::npos : open - i));
        if (open == std::string_view::npos) break;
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
        if (end > i && SameAscii(value.substr(i, end - i), token)) return true;
        i = end;
    }
    return false;
}

class InfoReader {
public:
    InfoReader(std::string_view page, bool utf8) : page_(page), utf8_(utf8) {}

    PageInfo Read() {
        size_t i = 0;
        while (i < page_.size()) {
            const size_t open = page_.find('<', i);
            if (open == std::string_view::npos) {
                Text(page_.substr(i));
                break;
            }
            Text(page_.substr(i, open - i));
            if (page_.substr(open, 4) == "<!--") {
                const size_t close = page_.find("-->", open + 4);
                i = close == std::string_view::npos ? page_.size() : close + 3;
                continue;
            }
            const size_t close = page_.find('>', open);
            if (close == std::string_view::npos) break;
            i = Tag(page_.substr(open, close + 1 - open), close + 1);
        }
        CloseLink();
        return std::move(info_);
    }

private:
    // A text of the page as Windows-1252, entities decoded, blanks folded.
    std::string Decoded(std::string_view raw) const {
        std::string text(raw.substr(0, 8 * MaxInfoText));
        if (utf8_) text = Utf8ToWindows1252Lossy(text);
        return Fold(DecodeEntities(text));
    }

    std::string Attribute(std::string_view name, std::string_view tag) const {
        return Decoded(GetAttribute(name, tag));
    }

    void Text(std::string_view text) {
        if (inLink_ && linkText_.size() < MaxInfoText) linkText_.append(text.substr(0, MaxInfoText));
    }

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
        if (name == "script" || name == "style" || name == "title" || name == "h1" || name == "textarea") {
            const bool selfClosed = tag.size() >= 2 && tag[tag.size() - 2] == '/' && name == "script";
            if (selfClosed) return after;
            // Past the first title and the headings kept, their ends are not looked for: a page of
            // unclosed headings costs no more than one.
            if ((name == "title" && titleSeen_) || (name == "h1" && info_.H1.size() >= MaxInfoItems)) return after;
            const size_t end = FindEndTag(page_, after, name);
            const std::string_view inner = page_.substr(after, end == std::string_view::npos ? page_.size() - after
                                                                                             : end - after);
            const size_t next = end == std::string_view::npos ? page_.size() : end;
            if (name == "title") {
                titleSeen_ = true;
                info_.Title = Decoded(inner);
            } else if (name == "h1") {
                info_.H1.push_back(Decoded(WithoutTags(inner.substr(0, 16 * MaxInfoText))));
                // Its links and inner tags are read too.
                return after;
            } else if (name == "script" && LowerAscii(GetAttribute("type", tag)) == "application/ld+json" &&
                       info_.JsonLd.size() < MaxInfoItems) {
                info_.JsonLd.push_back(ReadJsonLd(utf8_ ? std::string(inner) : Windows1252ToUtf8(inner)));
            }
            return next;
        }
        if (name == "a") {
            CloseLink();
            if (!GetAttribute("href", tag).empty()) inLink_ = true;
        } else if (name == "/a") {
            CloseLink();
        } else if (name == "html") {
            if (!htmlSeen_) info_.Lang = Attribute("lang", tag);
            htmlSeen_ = true;
        } else if (name == "meta") {
            Meta(tag);
        } else if (name == "link") {
            Link(tag);
        } else if (name == "img" && inLink_) {
            // An image link speaks through its text alternative.
            linkText_ += ' ';
            linkText_ += GetAttribute("alt", tag);
        }
        return after;
    }

    void Meta(std::string_view tag) {
        const std::string name = LowerAscii(GetAttribute("name", tag));
        const std::string property = LowerAscii(GetAttribute("property", tag));
        const std::string content = Attribute("content", tag);
        if (name == "description" && !info_.HasDescription && !content.empty()) {
            info_.HasDescription = true;
            info_.Description = content;
        } else if (name == "robots") {
            if (info_.RobotsMeta.empty()) info_.RobotsMeta = content;
            ReadRobotsDirectives(content, info_.NoIndex, info_.NoFollow);
        } else if (property == "og:title" && info_.OgTitle.empty()) {
            info_.OgTitle = content;
        } else if (property == "og:description" && info_.OgDescription.empty()) {
            info_.OgDescription = content;
        } else if ((property == "og:image" || property == "og:image:url") && info_.OgImage.empty()) {
            info_.OgImage = content;
        }
    }

    void Link(std::string_view tag) {
        const std::string rel = GetAttribute("rel", tag);
        if (HasToken(rel, "canonical") && !canonicalSeen_) {
            canonicalSeen_ = true;
            info_.Canonical = Attribute("href", tag);
        } else if (HasToken(rel, "alternate") && FindBeforeEquals(tag, "HREFLANG") != std::string_view::npos &&
                   info_.Alternates.size() < MaxInfoItems) {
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
        const size_t close = head.find('>', at);
        if (close == std::string_view::npos) break;
        const std::string_view tag = head.substr(at, close + 1 - at);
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
    take();
}

JsonLdBlock ReadJsonLd(std::string_view json) {
    JsonLdBlock block;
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
        const size_t at = error.byte > 0 ? error.byte - 1 : 0;
        fail(std::min(at, json.size()), json.find_first_not_of(" \t\r\n") == std::string_view::npos
                                            ? std::string("bloc vide")
                                            : std::string("JSON invalide"));
        return block;
    }
    // Every object, also in arrays and in @graph, may carry its @type.
    std::vector<const nlohmann::json*> pending{&value};
    size_t visited = 0;
    while (!pending.empty() && block.Types.size() < MaxInfoItems && visited < 100000) {
        const nlohmann::json* node = pending.back();
        pending.pop_back();
        ++visited;
        if (node->is_object()) {
            if (const auto type = node->find("@type"); type != node->end()) {
                auto add = [&](const nlohmann::json& t) {
                    if (t.is_string() && block.Types.size() < MaxInfoItems)
                        block.Types.push_back(Utf8ToWindows1252Lossy(t.get<std::string>()).substr(0, MaxInfoText));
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
    return std::find(kGeneric.begin(), kGeneric.end(), words) != kGeneric.end();
}

std::string ResolveAddress(std::string_view pageAddress, std::string_view link) {
    const std::string page = LowerSchemeAndHost(pageAddress.substr(0, pageAddress.find('#')));
    if (!page.starts_with("http://") && !page.starts_with("https://")) return {};
    std::string target(TrimControls(link));
    target = target.substr(0, target.find('#'));
    const size_t scheme = page.find("://");
    const size_t pathStart = page.find('/', scheme + 3);
    std::string resolved;
    if (target.find("://") != std::string::npos && target.find("://") < target.find_first_of("/?")) {
        resolved = target;
    } else if (target.starts_with("//")) {
        resolved = page.substr(0, scheme + 1) + target;
    } else if (target.starts_with("/")) {
        resolved = page.substr(0, pathStart) + target;
    } else if (target.empty()) {
        resolved = page.substr(0, page.find('#'));
    } else if (target.starts_with("?")) {
        resolved = page.substr(0, page.find('?')) + target;
    } else {
        const std::string path = page.substr(0, page.find('?'));
        resolved = path.substr(0, path.rfind('/') + 1) + target;
    }
    return LowerSchemeAndHost(resolved);
}

PageInfo ReadPageInfo(const PageLineList& lines, std::string_view xRobotsTag, bool answerSaysUtf8) {
    std::string page;
    page.reserve(lines.TextSize() + lines.size());
    for (const std::string_view line : lines) {
        page.append(line);
        page += '\n';
    }
    bool utf8 = answerSaysUtf8;
    bool declared = false;
    if (page.starts_with("\xEF\xBB\xBF")) {
        utf8 = true;
        page.erase(0, 3);
    }
    if (!utf8) {
        LookAtCharset(page, utf8, declared);
        if (!declared && !IsAscii(page) && IsValidUtf8(page)) utf8 = true;
    }
    PageInfo info = InfoReader(page, utf8).Read();
    info.TitleLength = static_cast<int32_t>(info.Title.size());
    info.DescriptionLength = static_cast<int32_t>(info.Description.size());
    ReadRobotsDirectives(xRobotsTag, info.NoIndex, info.NoFollow);
    return info;
}

const char* InfoCheckName(InfoCheckId id) {
    switch (id) {
        case InfoCheckId::NoIndex:
            return "noindex";
        case InfoCheckId::CanonicalElsewhere:
            return "canonical-elsewhere";
        case InfoCheckId::LangMissing:
            return "lang-missing";
        case InfoCheckId::DescriptionTooLong:
            return "description-too-long";
        case InfoCheckId::JsonLdInvalid:
            return "jsonld-invalid";
        case InfoCheckId::LinkTextGeneric:
            return "link-text-generic";
    }
    return "";
}

CheckId CheckIdOf(InfoCheckId id) {
    switch (id) {
        case InfoCheckId::NoIndex:
            return CheckId::NoIndex;
        case InfoCheckId::CanonicalElsewhere:
            return CheckId::CanonicalElsewhere;
        case InfoCheckId::LangMissing:
            return CheckId::LangMissing;
        case InfoCheckId::DescriptionTooLong:
            return CheckId::DescriptionTooLong;
        case InfoCheckId::JsonLdInvalid:
            return CheckId::JsonLdInvalid;
        case InfoCheckId::LinkTextGeneric:
            return CheckId::LinkTextGeneric;
    }
    return CheckId::NoIndex;
}

std::optional<InfoCheckId> InfoCheckIdOf(CheckId id) {
    for (const InfoCheckId info : {InfoCheckId::NoIndex, InfoCheckId::CanonicalElsewhere, InfoCheckId::LangMissing,
                                   InfoCheckId::DescriptionTooLong, InfoCheckId::JsonLdInvalid,
                                   InfoCheckId::LinkTextGeneric}) {
        if (CheckIdOf(info) == id) return info;
    }
    return std::nullopt;
}

PageCheck AsPageCheck(const InfoCheck& check) {
    PageCheck page{CheckIdOf(check.Id), check.Severity, check.Count};
    return page;
}

std::string InfoCheckText(const InfoCheck& check) {
    const std::string n = std::to_string(check.Count);
    switch (check.Id) {
        case InfoCheckId::NoIndex:
            return "La page demande aux moteurs de recherche de ne pas l'indexer (noindex).";
        case InfoCheckId::CanonicalElsewhere:
            return "L'adresse canonique de la page (balise link rel=\"canonical\") désigne une autre page.";
        case InfoCheckId::LangMissing:
            return "La page ne déclare pas sa langue (attribut lang de la balise HTML).";
        case InfoCheckId::DescriptionTooLong:
            return "La description compte " + n + " caractères, plus que les " + std::to_string(LongestDescription) +
                   " conseillés.";
        case InfoCheckId::JsonLdInvalid:
            return check.Count == 1 ? "1 bloc de données structurées (JSON-LD) est illisible."
                                    : n + " blocs de données structurées (JSON-LD) sont illisibles.";
        case InfoCheckId::LinkTextGeneric:
            return check.Count == 1
                       ? "1 lien a un texte qui ne dit pas où il mène (« cliquez ici », « en savoir plus »...)."
                       : n + " liens ont un texte qui ne dit pas où ils mènent (« cliquez ici », « en savoir "
                             "plus »...).";
    }
    return {};
}

std::vector<InfoCheck> CheckPageInfo(const PageInfo& info, std::string_view pageAddress) {
    std::vector<InfoCheck> checks;
    if (info.NoIndex) checks.push_back({InfoCheckId::NoIndex, CheckSeverity::Error, 0});
    if (!info.Canonical.empty()) {
        const std::string page = ResolveAddress(pageAddress, "");
        const std::string canonical = ResolveAddress(pageAddress, info.Canonical);
        if (!page.empty() && canonical != page) checks.push_back({InfoCheckId::CanonicalElsewhere, CheckSeverity::Warning, 0});
    }
    if (TrimControls(info.Lang).empty()) checks.push_back({InfoCheckId::LangMissing, CheckSeverity::Warning, 0});
    if (info.DescriptionLength > LongestDescription)
        checks.push_back({InfoCheckId::DescriptionTooLong, CheckSeverity::Warning, info.DescriptionLength});
    const auto invalid = static_cast<int32_t>(
        std::count_if(info.JsonLd.begin(), info.JsonLd.end(), [](const JsonLdBlock& b) { return !b.Valid; }));
    if (invalid > 0) checks.push_back({InfoCheckId::JsonLdInvalid, CheckSeverity::Warning, invalid});
    if (info.GenericLinks > 0) checks.push_back({InfoCheckId::LinkTextGeneric, CheckSeverity::Info, info.GenericLinks});
    return checks;
}
