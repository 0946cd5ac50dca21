/*
 * Turns one fetched page into its PageResult. The engine first takes the run's settings and clears
 * its page counters, and the fetch's own facts are copied across. A readable page is then scanned,
 * against its main content when that was asked for and found, and summarised. As the settings ask,
 * it also gets its frequent terms, page information, readability and checks. A page that is not
 * readable still gets figures and its text length, but stops there. AnalysedText and the KeepText
 * option share TextBlocksOf.
 */
#include "engine/pageanalysis.h"

#include <array>
#include <optional>
#include <utility>

#include "engine/UnitTrelvoHTMLanalyse.h"
#include "engine/maincontent.h"
#include "text/windows1252.h"

namespace {

// The blocks of the page's text, in UTF-8, marked by the main content.
std::vector<PageTextBlock> TextBlocksOf(const PageLineList& lines, const MainContent& content) {
    std::vector<PageTextBlock> blocks = PageTextBlocks(lines, content);
    std::string text;
    for (PageTextBlock& block : blocks) {
        // Read as the scanner reads a block: UTF-8 when it is, else Windows-1252; then its
        // entities.
        text = block.Text;
        // An ASCII block needs no conversion; when Utf8ToWindows1252 gives nothing, the bytes stay
        // as they are and are taken as Windows-1252.
        if (!IsAscii(text)) {
            if (std::optional<std::string> converted = Utf8ToWindows1252(text)) text = std::move(*converted);
        }
        DecodeEntitiesInPlace(text);
        // The one conversion to UTF-8 comes after the entities, so the block ends in UTF-8
        // whichever way it came in.
        block.Text = Windows1252ToUtf8(text);
    }
    return blocks;
}

}  // namespace

// Rounded to the nearest percent: 1 kept word of 3 gives (100 + 1) / 3 = 33, and 2 of 3 gives (200
// + 1) / 3 = 67.
int32_t PageResult::KeptPercent() const {
    if (PageWords <= 0) return 100;
    const int64_t kept = Figures.Summary.SignificantWords;
    return static_cast<int32_t>((kept * 100 + PageWords / 2) / PageWords);
}

PageResult Analyse(const FetchedPage& page, const AnalysisSettings& settings, AnalysisEngine& engine,
                   TermCounts* counts) {
    PageResult result;
    // Settings are applied and counters cleared before anything is read, so no count of the
    // previous page reaches this one's figures.
    engine.Use(settings);
    engine.ResetPageCounters();
    result.Failure = page.Failure;
    result.Reason = page.Reason;
    result.Truncated = page.Truncated;
    // FullSize stays -1 unless the page was cut.
    if (page.Truncated) result.FullSize = page.FullSize;
    result.Rendered = page.Rendered;
    result.Settled = page.Settled;
    result.RenderMs = page.RenderMs;
    result.RenderLimitMs = page.RenderLimitMs;
    result.Analysed = page.Readable();
    result.MainContentAsked = settings.MainContentOnly;
    if (result.Analysed) {
        // A default MainContent has Found false, so without MainContentOnly the engine gets
        // nullptr and measures the whole page, and every text block is marked counted.
        MainContent content;
        if (settings.MainContentOnly) content = FindMainContent(page.Lines);
        result.MainContentFound = content.Found;
        engine.AnalysePage(page.Lines, content.Found ? &content : nullptr, page.DeclaresUtf8);
        if (settings.KeepText) result.Text = TextBlocksOf(page.Lines, content);
    }
    // Summarised for unreadable pages too, so they still carry figures with their status.
    result.Figures = engine.SummarisePage(settings.Keyword, page.Status);
    result.PageWords = result.Figures.Summary.SignificantWords + engine.OutsideWordCount();
    // A page that is not read still tells how much text came.
    result.Figures.Summary.TextLength = TextLengthOf(page.Lines);
    // Terms, page information and checks are only for a scanned page.
    if (!result.Analysed) return result;
    if (settings.TermLimit > 0) {
        // counts receives the page's counts only when TermLimit is above 0, and only after
        // FrequentTerms has read them.
        TermCounts pageCounts = TermCounts::Of(engine);
        result.Terms =
            FrequentTerms(pageCounts, engine, result.Figures.Summary.SignificantWords, settings.TermLimit);
        if (counts != nullptr) *counts = std::move(pageCounts);
    }
    std::optional<PageInfo> info;
    // Read once when either option asks; both later uses dereference it under those same
    // conditions.
    if (settings.WithChecks || settings.WithPageInfo) info = ReadPageInfo(page.Lines, page.RobotsTag, page.DeclaresUtf8);
    if (settings.WithPageInfo) {
        result.HasInfo = true;
        result.Info = *info;
        result.Reading = MeasureReadability(engine.BodyTexts(), engine.Syllables());
    }
    if (settings.WithChecks) {
        const bool keywordGiven = !TrimControls(settings.Keyword).empty();
        // Without the split option, a keyword glued to typographic punctuation is said so.
        std::array<bool, 2> glued{};
        if (keywordGiven && !settings.SplitTypographic) {
            // The typography search runs only where the keyword was not found in the TITLE or H1
            // row; glued keeps the order CheckPage expects.
            if (result.Figures.Rows[1].Occurrences == 0)
                glued[0] = KeywordBehindTypography(engine, settings.Keyword, ekTitle);
            if (result.Figures.Rows[2].Occurrences == 0)
                glued[1] = KeywordBehindTypography(engine, settings.Keyword, ekH1);
        }
        result.Checks = CheckPage(LookAtTags(page.Lines), result.Figures, keywordGiven, glued);
        if (result.MainContentAsked) {
            if (!result.MainContentFound) {
                result.Checks.push_back({CheckId::MainContentMissing, CheckSeverity::Warning, 0});
            } else if (int64_t{result.Figures.Summary.SignificantWords} * 100 <
                       int64_t{result.PageWords} * SmallestKeptPercent) {
                result.Checks.push_back({CheckId::MainContentSmall, CheckSeverity::Warning, result.KeptPercent()});
            }
        }
        // The page-information checks come after the tag and content checks.
        for (const InfoCheck& check : CheckPageInfo(*info, page.Address)) result.Checks.push_back(AsPageCheck(check));
    }
    return result;
}

std::vector<PageTextBlock> AnalysedText(const FetchedPage& page, bool mainContentOnly, bool* found) {
    // Cleared first, so an unreadable page reports false.
    if (found != nullptr) *found = false;
    if (!page.Readable()) return {};
    MainContent content;
    if (mainContentOnly) content = FindMainContent(page.Lines);
    if (found != nullptr) *found = content.Found;
    return TextBlocksOf(page.Lines, content);
}
