// The main content of any bytes: its stretches lie in order within the page, its text and its
// figures are a part of the page's, and the scanner counting only it records a subsequence of
// the blocks it records on the whole page, each unchanged.
// Input: a byte of settings (how the bytes arrive), then the page.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/datamodule.h"
#include "engine/maincontent.h"
#include "engine/pagelines.h"
#include "engine/procedureanalyse.h"
#include "tests/fuzz/fuzzing.h"

namespace {

struct Recorded {
    int32_t Kind;
    std::vector<int32_t> WordIds;
    bool operator==(const Recorded&) const = default;
};

std::vector<Recorded> Analyse(AnalysisEngine& engine, const PageLineList& lines, const MainContent* within) {
    engine.ResetPageCounters();
    engine.AnalysePage(lines, within);
    std::vector<Recorded> blocks;
    for (const Block& block : engine.Blocks()) blocks.push_back({block.Kind, block.WordIds});
    return blocks;
}

// Whether every entry of part stands in whole, in the same order.
template <typename T>
bool IsSubsequence(const std::vector<T>& part, const std::vector<T>& whole) {
    size_t at = 0;
    for (const T& entry : part) {
        while (at < whole.size() && !(whole[at] == entry)) ++at;
        if (at == whole.size()) return false;
        ++at;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TdataM dataM;
    FuzzInput input(data, size);
    const size_t blocks[] = {1, 7, 4096, 1 << 20};
    const size_t block = blocks[input.Byte() & 3];
    const std::string_view page = input.Rest();

    PageLineList lines;
    int32_t fetched = 0;
    PageLineSplitter splitter(lines, fetched);
    bool going = true;
    for (size_t at = 0; going && at < page.size(); at += block) going = splitter.Add(page.substr(at, block));
    if (going) splitter.Finish();

    const MainContent content = FindMainContent(lines);
    FUZZ_CHECK(content.Found == !content.Ranges.empty());
    FUZZ_CHECK(content.KeptChars >= 0 && content.KeptChars <= content.PageChars);
    size_t last = 0;
    for (size_t i = 0; i < content.Ranges.size(); ++i) {
        const ContentRange& range = content.Ranges[i];
        FUZZ_CHECK(range.Begin < range.End && range.End <= lines.TextSize());
        FUZZ_CHECK(i == 0 || last < range.Begin);
        last = range.End;
    }
    // The cursor answers as the search does, forwards and back.
    MainContentCursor cursor(content);
    const size_t step = std::max<size_t>(1, lines.TextSize() / 512);
    for (size_t offset = 0; offset <= lines.TextSize(); offset += step)
        FUZZ_CHECK(cursor.Contains(offset) == content.Contains(offset));
    FUZZ_CHECK(cursor.Contains(0) == content.Contains(0));

    // The main text is no more than the page's, and all of it without a main content.
    const std::vector<std::string> main = MainContentText(lines, content);
    const std::vector<std::string> all = MainContentText(lines, MainContent{});
    FUZZ_CHECK(main.size() <= all.size());
    size_t mainSize = 0, allSize = 0;
    for (const std::string& text : main) mainSize += text.size();
    for (const std::string& text : all) allSize += text.size();
    FUZZ_CHECK(mainSize <= allSize);
    if (!content.Found) FUZZ_CHECK(main == all);

    // The scanner within the main content records some of the page's blocks, unchanged.
    AnalysisEngine engine(dataM);
    const std::vector<Recorded> whole = Analyse(engine, lines, nullptr);
    const std::vector<Recorded> inside = Analyse(engine, lines, &content);
    FUZZ_CHECK(IsSubsequence(inside, whole));
    if (!content.Found) FUZZ_CHECK(inside == whole);
    return 0;
}
