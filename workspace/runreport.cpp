/*
 * Builds the text, JSON and CSV reports of a whole run from a RunStore, page by page, reading
 * Pages[p] alongside RunUrls[p]. Page texts stored as Windows-1252 are converted to UTF-8 and then
 * escaped for each format: JSON string escaping, CSV quoting, or padding to a width counted in
 * characters. The store's flags (TermLimit, WithChecks, WithPageInfo, MainContentOnly,
 * AnyRendered) decide which sections each report adds. The comparison of the first two pages is
 * read from Pages[0].Gap. Wording and number formats come from resultformat, so the reports match
 * the result views.
 */
#include "workspace/runreport.h"

#include <cstdio>

#include "text/windows1252.h"
#include "workspace/resultformat.h"

std::string JsonUtf8String(const std::string& utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

namespace {

std::string JsonString(const std::string& windows1252) {
    // Page texts are Windows-1252, so they are converted before being escaped; texts already in
    // UTF-8 go to JsonUtf8String directly.
    return JsonUtf8String(Windows1252ToUtf8(windows1252));
}

// A text of the page as a spreadsheet cell that is never taken for a formula: one that begins
// with = + - @ or a control character gets an apostrophe before it.
std::string InertCell(const std::string& utf8) {
    if (utf8.empty()) return utf8;
    const char first = utf8.front();
    // Tab and carriage return are treated like the formula signs, and a negative number such as -3
    // is marked as well.
    if (first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r')
        return "'" + utf8;
    return utf8;
}

}  // namespace

std::string CsvField(const std::string& utf8, char separator) {
    // Only a field that holds the separator, a quote, CR or LF is quoted; any other field is
    // returned unchanged.
    if (utf8.find_first_of(std::string(1, separator) + "\"\r\n") == std::string::npos) return utf8;
    std::string out = "\"";
    for (const char c : utf8) {
        // Each quote is doubled inside the surrounding quotes, so a"b is written "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

namespace {

// Spaces that pad UTF-8 text to a width counted in characters.
std::string Padding(std::string_view text, size_t width) {
    size_t chars = 0;
    // Counts characters as the bytes that are not UTF-8 continuation bytes (10xxxxxx), so é, which
    // takes two bytes, counts once.
    for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // Text already at or beyond the width gets no padding and is not cut.
    return std::string(width > chars ? width - chars : 0, ' ');
}

std::string PadLeft(std::string_view text, size_t width) {
    return Padding(text, width) + std::string(text);
}

std::string PadRight(std::string_view text, size_t width) {
    return std::string(text) + Padding(text, width);
}

std::string RowsText(const std::array<int32_t, DisplayRowCount + 1>& rows, const char* between,
                     const char* separator) {
    std::string out;
    // rows is read from index 1 to DisplayRowCount, as in every row loop here, and rows with a
    // zero count are left out of the list.
    for (int row = 1; row <= DisplayRowCount; ++row) {
        if (rows[row] == 0) continue;
        if (!out.empty()) out += separator;
        out += std::string(ElementRows[row].Label) + between + std::to_string(rows[row]);
    }
    return out;
}

// A term as the text report shows it: at most 60 characters, a longer one cut with "…".
std::string ShownTerm(const std::string& text) {
    constexpr size_t kLongest = 60;
    // Windows-1252 uses one byte per character, so size() counts characters; a longer term keeps
    // 59 of them, and the ellipsis brings it to 60.
    if (text.size() <= kLongest) return Windows1252ToUtf8(text);
    return Windows1252ToUtf8(std::string_view(text).substr(0, kLongest - 1)) + "…";
}

std::string TextTerms(const std::vector<Term>& terms) {
    constexpr size_t kTermWidth = 40;
    constexpr size_t kNumberWidth = 8;
    std::string out = "\nMots fréquents :\n";
    for (const Term& term : terms) {
        // Each term line pads the term to 40 characters, right-aligns the count in 8 and the
        // density with its percent sign in 10, then lists the rows where the term was counted.
        out += "  " + PadRight(ShownTerm(term.Text), kTermWidth);
        out += PadLeft(std::to_string(term.Count), kNumberWidth);
        out += PadLeft(TenthsText(term.DensityTenths) + "%", kNumberWidth + 2);
        out += "   " + RowsText(term.Rows, " ", ", ") + "\n";
    }
    return out;
}

std::string TextChecks(const std::vector<PageCheck>& checks) {
    std::string out = "\nContrôles :\n";
    for (const PageCheck& check : checks) {
        // Each line gives the French severity, the check's report id in brackets, then its French
        // text.
        out += "  " + SeverityText(check.Severity) + " (" + CheckName(check.Id) + ") : " + CheckText(check) +
               "\n";
    }
    return out;
}

std::string TextGap(const std::vector<GapTerm>& gap) {
    constexpr size_t kTermWidth = 40;
    constexpr size_t kNumberWidth = 8;
    std::string out = "\nMots que la page 2 emploie plus que la page 1 (nombre et densité sur chaque page) :\n";
    // Index 0 holds page 1's figures and index 1 page 2's, printed side by side in the same widths
    // as TextTerms.
    for (const GapTerm& term : gap) {
        out += "  " + PadRight(ShownTerm(term.Text), kTermWidth);
        out += PadLeft(std::to_string(term.Count[0]), kNumberWidth);
        out += PadLeft(std::to_string(term.Count[1]), kNumberWidth);
        out += PadLeft(TenthsText(term.DensityTenths[0]) + " %", kNumberWidth + 2);
        out += PadLeft(TenthsText(term.DensityTenths[1]) + " %", kNumberWidth + 2) + "\n";
    }
    return out;
}

std::string JsonTerms(const std::vector<Term>& terms) {
    std::string out = "[";
    for (size_t i = 0; i < terms.size(); ++i) {
        const Term& term = terms[i];
        if (i > 0) out += ", ";
        out += "{\"text\": " + JsonString(term.Text) + ", \"count\": " + std::to_string(term.Count) +
               ", \"density\": " + TenthsText(term.DensityTenths) + ", \"rows\": {";
        bool first = true;
        // The rows object keys each non-zero row by its label, so a term with no counted rows gets
        // {}.
        for (int row = 1; row <= DisplayRowCount; ++row) {
            if (term.Rows[row] == 0) continue;
            if (!first) out += ", ";
            first = false;
            out += JsonString(ElementRows[row].Label) + ": " + std::to_string(term.Rows[row]);
        }
        out += "}}";
    }
    return out + "]";
}

std::string JsonChecks(const std::vector<PageCheck>& checks) {
    std::string out = "[";
    for (size_t i = 0; i < checks.size(); ++i) {
        if (i > 0) out += ", ";
        // CheckText is already UTF-8, so it goes through JsonUtf8String, while the id and severity
        // names are placed between quotes as they are.
        out += "{\"id\": \"" + std::string(CheckName(checks[i].Id)) + "\", \"severity\": \"" +
               SeverityName(checks[i].Severity) + "\", \"text\": " + JsonUtf8String(CheckText(checks[i])) +
               "}";
    }
    return out + "]";
}

std::string JsonGap(const std::vector<GapTerm>& gap) {
    std::string out = "[";
    for (size_t i = 0; i < gap.size(); ++i) {
        if (i > 0) out += ", ";
        // Counts and densities are two-element arrays, with page 1 first.
        out += "{\"text\": " + JsonString(gap[i].Text) + ", \"count\": [" + std::to_string(gap[i].Count[0]) +
               ", " + std::to_string(gap[i].Count[1]) + "], \"density\": [" + TenthsText(gap[i].DensityTenths[0]) +
               ", " + TenthsText(gap[i].DensityTenths[1]) + "]}";
    }
    return out + "]";
}

// A number with that many decimals, a full stop before them.
std::string Fixed(double value, int decimals) {
    char text[64];
    // Keeps a decimal point, unlike FrenchDecimal, as JSON numbers need.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string JsonStrings(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i) out += (i > 0 ? ", " : "") + JsonString(texts[i]);
    return out + "]";
}

std::string JsonOrNull(const std::string& windows1252) {
    // An empty text becomes null instead of an empty string.
    return windows1252.empty() ? std::string("null") : JsonString(windows1252);
}

std::string JsonReadability(const Readability& r) {
    // Score and band are both null when readability was not available for the page.
    std::string out = "{\"score\": " + (r.Available ? Fixed(r.Score, 1) : std::string("null"));
    out += ", \"band\": " + (r.Available ? JsonString(ReadabilityBand(r.Score)) : std::string("null"));
    out += ", \"words_per_sentence\": " + Fixed(r.WordsPerSentence, 1);
    // The long-sentence share stays a fraction with 3 decimals here, whereas the page rows show it
    // as a percent.
    out += ", \"long_sentences\": " + Fixed(r.LongSentenceShare, 3);
    out += ", \"reading_minutes\": " + Fixed(r.ReadingMinutes, 1) + "}";
    return out;
}

std::string JsonPageInfo(const PageInfo& info, const Readability& reading) {
    // The title is always a string, even when empty, whereas the description is null when
    // HasDescription is false.
    std::string out = "{\"title\": " + JsonString(info.Title);
    out += ", \"title_length\": " + std::to_string(info.TitleLength);
    out += ", \"description\": " + (info.HasDescription ? JsonString(info.Description) : std::string("null"));
    out += ", \"description_length\": " + std::to_string(info.DescriptionLength);
    out += ", \"h1\": " + JsonStrings(info.H1);
    out += ", \"words\": " + std::to_string(reading.Words);
    out += ", \"lang\": " + JsonOrNull(info.Lang);
    out += ", \"canonical\": " + JsonOrNull(info.Canonical);
    // The robots object holds the meta content (null when empty) and the two flags as booleans.
    out += ", \"robots\": {\"meta\": " + JsonOrNull(info.RobotsMeta) +
           ", \"noindex\": " + (info.NoIndex ? "true" : "false") +
           ", \"nofollow\": " + (info.NoFollow ? "true" : "false") + "}";
    out += ", \"hreflang\": [";
    for (size_t i = 0; i < info.Alternates.size(); ++i) {
        out += (i > 0 ? ", " : "") + std::string("{\"lang\": ") + JsonString(info.Alternates[i].Lang) +
               ", \"href\": " + JsonString(info.Alternates[i].Href) + "}";
    }
    out += "], \"og\": {\"title\": " + JsonOrNull(info.OgTitle) + ", \"description\": " +
           JsonOrNull(info.OgDescription) + ", \"image\": " + JsonOrNull(info.OgImage) + "}";
    out += ", \"jsonld\": [";
    for (size_t i = 0; i < info.JsonLd.size(); ++i) {
        const JsonLdBlock& block = info.JsonLd[i];
        // A valid block's error is null, and an invalid block still lists whatever types it has.
        out += (i > 0 ? ", " : "") + std::string("{\"types\": ") + JsonStrings(block.Types) +
               ", \"error\": " + (block.Valid ? std::string("null") : JsonString(block.Error)) + "}";
    }
    out += "], \"links\": " + std::to_string(info.Links);
    out += ", \"generic_links\": " + std::to_string(info.GenericLinks) + "}";
    return out;
}

std::string TextPageInfo(const PageResult& page) {
    const PageInfo& info = page.Info;
    const Readability& r = page.Reading;
    std::string out = "\nCe que la page dit aux moteurs de recherche, et sa lisibilité :\n";
    // Reuses PageInfoRows, so the text report shows the same captions and values as the Page
    // screen and the CSV report.
    for (const PageInfoRow& row : PageInfoRows(info, r)) out += "  " + row.Label + " : " + row.Value + "\n";
    return out;
}

}  // namespace

std::string TextReport(const RunStore& store, const std::string& keyword) {
    // Row labels are padded to 10 characters, and each of the four measure columns is
    // right-aligned in 18.
    constexpr size_t kLabelWidth = 10;
    constexpr size_t kColumnWidth = 18;
    std::string out;
    for (int p = 0; p < store.UrlCount(); ++p) {
        const PageFigures& figures = store.Pages[p].Figures;
        // A blank line separates one page's block from the next.
        if (p > 0) out += "\n";
        out += std::string(PageCaption) + " " + Windows1252ToUtf8(store.RunUrls[p]) + "\n";
        out += std::string(KeywordCaption) + " " + Windows1252ToUtf8(keyword) + "\n\n";
        // An empty label cell keeps each caption above its column.
        out += PadRight("", kLabelWidth);
        for (const std::string_view caption : MeasureCaptions) out += PadLeft(caption, kColumnWidth);
        out += "\n";
        for (int row = 1; row <= DisplayRowCount; ++row) {
            const ElementStats& s = figures.Rows[row];
            out += PadRight(ElementRows[row].Label, kLabelWidth);
            out += PadLeft(std::to_string(s.Blocks), kColumnWidth);
            out += PadLeft(std::to_string(s.Words), kColumnWidth);
            out += PadLeft(std::to_string(s.Occurrences), kColumnWidth);
            // DensityText shows a negative density as - %.
            out += PadLeft(DensityText(s.Density), kColumnWidth);
            out += "\n";
        }
        out += "\n";
        out +=
            std::string(SignificantCaption) + " " + std::to_string(figures.Summary.SignificantWords) + "\n";
        out += std::string(IgnoredCaption) + " " + std::to_string(figures.Summary.IgnoredWords) + "\n";
        out += std::string(SizeCaption) + " " + PageSizeText(store.Pages[p]) + "\n";
        out += std::string(ReturnCodeCaption) + " " + std::to_string(figures.Summary.StatusCode) + "\n";
        // The note combines the failure reason with the truncation; the raw error text, when there
        // is one, gets its own line below.
        if (const std::string note = PageNoteText(store.Pages[p]); !note.empty()) out += "Raison : " + note + "\n";
        if (!store.Pages[p].Error.empty())
            out += "Erreur : " + Windows1252ToUtf8(store.Pages[p].Error) + "\n";
        if (const std::string render = RenderNoteText(store.Pages[p]); !render.empty()) out += render + "\n";
        // The measured line appears only in main-content runs and only for pages that were
        // analysed.
        if (store.MainContentOnly && store.Pages[p].Analysed) out += MeasuredText(store.Pages[p]) + "\n";
        if (store.TermLimit > 0) out += TextTerms(store.Pages[p].Terms);
        if (store.WithChecks) out += TextChecks(store.Pages[p].Checks);
        // Page information needs both the run option and a page that has its information.
        if (store.WithPageInfo && store.Pages[p].HasInfo) out += TextPageInfo(store.Pages[p]);
    }
    // The gap compares the first two pages and is stored on Pages[0], so it needs terms and at
    // least two addresses.
    if (store.TermLimit > 0 && store.UrlCount() >= 2) out += TextGap(store.Pages[0].Gap);
    return out;
}

std::string JsonReport(const RunStore& store, const std::string& keyword, bool removeAccents) {
    std::string out = "{\"keyword\": " + JsonString(keyword) +
                      ", \"remove_accents\": " + (removeAccents ? "true" : "false");
    // Said only when on, so that the reports of runs without it stay as they were.
    if (store.WordForms) out += ", \"word_forms\": true";
    // The gap comes before the pages array, under the same conditions as in the text report.
    if (store.TermLimit > 0 && store.UrlCount() >= 2) out += ", \"gap\": " + JsonGap(store.Pages[0].Gap);
    out += ", \"pages\": [";
    for (int p = 0; p < store.UrlCount(); ++p) {
        const PageResult& page = store.Pages[p];
        const PageSummary& summary = page.Figures.Summary;
        if (p > 0) out += ", ";
        out += "{\"address\": " + JsonString(store.RunUrls[p]);
        out += ", \"status_code\": " + std::to_string(summary.StatusCode);
        // error holds the raw error text converted from Windows-1252, whereas reason holds the
        // composed French note, which is already UTF-8.
        out += ", \"error\": " + (page.Error.empty() ? std::string("null") : JsonString(page.Error));
        const std::string failure = FailureName(page.Failure);
        const std::string note = PageNoteText(page);
        out += ", \"failure\": " + (failure.empty() ? std::string("null") : JsonString(failure));
        out += ", \"reason\": " + (note.empty() ? std::string("null") : JsonUtf8String(note));
        out += ", \"truncated\": " + std::string(page.Truncated ? "true" : "false");
        out += ", \"full_size\": " + (page.FullSize < 0 ? std::string("null") : std::to_string(page.FullSize));
        // The render fields are added to every page only when some page of the run was rendered,
        // and they are null for the pages that were not.
        if (store.AnyRendered()) {
            out += ", \"rendered\": " + std::string(page.Rendered ? "true" : "false");
            out += ", \"render_ms\": " + (page.Rendered ? std::to_string(page.RenderMs) : std::string("null"));
            out += ", \"settled\": " + (page.Rendered ? std::string(page.Settled ? "true" : "false") : std::string("null"));
        }
        out += ", \"text_length\": " + std::to_string(summary.TextLength);
        out += ", \"significant_words\": " + std::to_string(summary.SignificantWords);
        out += ", \"ignored_words\": " + std::to_string(summary.IgnoredWords);
        // These fields appear only in runs that measured the main content, and then on every page,
        // including pages that were not analysed.
        if (store.MainContentOnly) {
            out += ", \"measured\": \"" + std::string(MeasuredName(page)) + "\"";
            out += ", \"main_content_found\": " + std::string(page.MainContentFound ? "true" : "false");
            out += ", \"page_significant_words\": " + std::to_string(page.PageWords);
            out += ", \"kept_percent\": " + std::to_string(page.KeptPercent());
        }
        out += ", \"rows\": [";
        for (int row = 1; row <= DisplayRowCount; ++row) {
            const ElementStats& s = page.Figures.Rows[row];
            if (row > 1) out += ", ";
            out += "{\"label\": " + JsonString(ElementRows[row].Label);
            out += ", \"blocks\": " + std::to_string(s.Blocks);
            out += ", \"words\": " + std::to_string(s.Words);
            out += ", \"occurrences\": " + std::to_string(s.Occurrences);
            // The density is written as stored, so a negative value stays a number, unlike the
            // dash of the text report or the empty cell of the CSV report.
            out += ", \"density\": " + std::to_string(s.Density) + "}";
        }
        out += "]";
        if (store.TermLimit > 0) out += ", \"terms\": " + JsonTerms(page.Terms);
        if (store.WithChecks) out += ", \"checks\": " + JsonChecks(page.Checks);
        if (store.WithPageInfo) {
            // With the option on, both keys are always present, and each is null for a page
            // without information.
            out += ", \"readability\": " + (page.HasInfo ? JsonReadability(page.Reading) : std::string("null"));
            out += ", \"page\": " + (page.HasInfo ? JsonPageInfo(page.Info, page.Reading) : std::string("null"));
        }
        out += "}";
    }
    // The document ends with a newline.
    return out + "]}\n";
}

std::string CsvReport(const RunStore& store) {
    // Every line ends in CRLF; each later table follows after a blank line and its own header.
    std::string out = "address,status,label,blocks,words,occurrences,density\r\n";
    for (int p = 0; p < store.UrlCount(); ++p) {
        const PageFigures& figures = store.Pages[p].Figures;
        // The address and status prefix is built once per page and repeated on each of that page's
        // row lines.
        const std::string page = CsvField(Windows1252ToUtf8(store.RunUrls[p])) + "," +
                                 std::to_string(figures.Summary.StatusCode) + ",";
        for (int row = 1; row <= DisplayRowCount; ++row) {
            const ElementStats& s = figures.Rows[row];
            // A negative density leaves its cell empty.
            out += page + ElementRows[row].Label + "," + std::to_string(s.Blocks) + "," +
                   std::to_string(s.Words) + "," + std::to_string(s.Occurrences) + "," +
                   (s.Density < 0 ? "" : std::to_string(s.Density)) + "\r\n";
        }
    }
    // What was measured, when the run measured the main content.
    if (store.MainContentOnly) {
        out += "\r\naddress,measured,main_content_found,page_significant_words,kept_percent\r\n";
        for (int p = 0; p < store.UrlCount(); ++p) {
            const PageResult& page = store.Pages[p];
            // Pages that were not analysed get no line in this table.
            if (!page.Analysed) continue;
            out += CsvField(Windows1252ToUtf8(store.RunUrls[p])) + "," + MeasuredName(page) + "," +
                   (page.MainContentFound ? "1" : "0") + "," + std::to_string(page.PageWords) + "," +
                   std::to_string(page.KeptPercent()) + "\r\n";
        }
    }
    // Why pages were not had whole, when some were not.
    bool notes = false;
    // This first pass only finds whether any page has a note, and || stops calling PageNoteText
    // once one is found; the loop below computes each note again to write it.
    for (const PageResult& page : store.Pages) notes = notes || !PageNoteText(page).empty();
    if (notes) {
        out += "\r\naddress,status,failure,reason\r\n";
        for (int p = 0; p < store.UrlCount(); ++p) {
            const PageResult& page = store.Pages[p];
            const std::string note = PageNoteText(page);
            if (note.empty()) continue;
            out += CsvField(Windows1252ToUtf8(store.RunUrls[p])) + "," +
                   std::to_string(page.Figures.Summary.StatusCode) + "," + FailureName(page.Failure) + "," +
                   CsvField(note) + "\r\n";
        }
    }
    // How the pages rendered by the browser were taken, when the run renders some.
    if (store.AnyRendered()) {
        // Every page gets a line here, with empty time and settled cells when the page was not
        // rendered.
        out += "\r\naddress,rendered,render_ms,settled\r\n";
        for (int p = 0; p < store.UrlCount(); ++p) {
            const PageResult& page = store.Pages[p];
            out += CsvField(Windows1252ToUtf8(store.RunUrls[p])) + "," + (page.Rendered ? "1" : "0") + "," +
                   (page.Rendered ? std::to_string(page.RenderMs) : std::string()) + "," +
                   (page.Rendered ? (page.Settled ? "1" : "0") : "") + "\r\n";
        }
    }
    if (store.TermLimit > 0) {
        out += "\r\naddress,term,count,density";
        // Adds one count column per display row, labelled as in the first table.
        for (int row = 1; row <= DisplayRowCount; ++row) out += std::string(",") + ElementRows[row].Label;
        out += "\r\n";
        for (int p = 0; p < store.UrlCount(); ++p) {
            const std::string address = CsvField(Windows1252ToUtf8(store.RunUrls[p]));
            for (const Term& term : store.Pages[p].Terms) {
                out += address + "," + CsvField(Windows1252ToUtf8(term.Text)) + "," +
                       std::to_string(term.Count) + "," + TenthsText(term.DensityTenths);
                for (int row = 1; row <= DisplayRowCount; ++row) out += "," + std::to_string(term.Rows[row]);
                out += "\r\n";
            }
        }
        if (store.UrlCount() >= 2) {
            out += "\r\nterm,count1,count2,density1,density2\r\n";
            // The gap table has no address column because its terms compare page 1 with page 2.
            for (const GapTerm& term : store.Pages[0].Gap) {
                out += CsvField(Windows1252ToUtf8(term.Text)) + "," + std::to_string(term.Count[0]) + "," +
                       std::to_string(term.Count[1]) + "," + TenthsText(term.DensityTenths[0]) + "," +
                       TenthsText(term.DensityTenths[1]) + "\r\n";
            }
        }
    }
    if (store.WithChecks) {
        out += "\r\naddress,id,severity,text\r\n";
        for (int p = 0; p < store.UrlCount(); ++p) {
            const std::string address = CsvField(Windows1252ToUtf8(store.RunUrls[p]));
            for (const PageCheck& check : store.Pages[p].Checks) {
                // The check id and severity names are written unquoted; only the French text goes
                // through CsvField.
                out += address + "," + CheckName(check.Id) + "," + SeverityName(check.Severity) + "," +
                       CsvField(CheckText(check)) + "\r\n";
            }
        }
    }
    if (store.WithPageInfo) {
        out += "\r\naddress,field,value\r\n";
        for (int p = 0; p < store.UrlCount(); ++p) {
            // Pages without information get no lines in this table.
            if (!store.Pages[p].HasInfo) continue;
            const std::string address = CsvField(Windows1252ToUtf8(store.RunUrls[p]));
            // Each value is first made inert, so a spreadsheet never reads a value starting with =
            // + - or @ as a formula, and then quoted as needed, with the apostrophe kept inside
            // the quotes.
            for (const PageInfoRow& row : PageInfoRows(store.Pages[p].Info, store.Pages[p].Reading))
                out += address + "," + row.Field + "," + CsvField(InertCell(row.Value)) + "\r\n";
        }
    }
    return out;
}
