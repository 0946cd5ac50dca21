// Scanner plus summary over a page at the fetcher's cap of 124000 characters.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "engine/datamodule.h"
#include "engine/pagelines.h"
#include "engine/procedureanalyse.h"

namespace {

// Lines of a page made of text repeated up to the cap.
PageLineList PageOf(const std::string& unit, const std::string& head = "", const std::string& tail = "") {
    // The body starts with head and takes another whole copy of unit only while that copy plus the
    // tail still fits within PageSizeCap. With unit "amp;", head "<P>&" and tail "<BR>", each 4
    // characters, the last copy is added when the body holds 123992 characters, making 123996; the
    // tail then brings the page to exactly 124000.
    std::string body = head;
    while (body.size() + unit.size() + tail.size() <= static_cast<size_t>(PageSizeCap)) body += unit;
    body += tail;
    PageLineList lines;
    int32_t fetched = 0;
    // The text goes through the same line loader as a fetched page, so the lines are cut and
    // capped as the engine receives them; the fetched count is not used.
    LoadMemoFromMemoryStream(lines, body, fetched);
    return lines;
}

std::string SamplePage() {
    std::ifstream in(QUENBY_SAMPLES "/hotel-de-la-plage.html", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RunPage(benchmark::State& state, const PageLineList& lines, AnalysisEngine& engine) {
    int64_t chars = 0;
    // The line lengths are summed once, outside the timed loop, and reported as the bytes
    // processed in each iteration.
    for (const std::string_view line : lines) chars += static_cast<int64_t>(line.size());
    for (auto _ : state) {
        // The same engine serves every iteration, so its page counters are reset before each
        // analysis, as between two pages.
        engine.ResetPageCounters();
        engine.AnalysePage(lines);
        PageFigures figures = engine.SummarisePage("hotel plage", 200);
        benchmark::DoNotOptimize(figures);
    }
    state.SetBytesProcessed(state.iterations() * chars);
}

void Analyse(benchmark::State& state, const PageLineList& lines) {
    // Each benchmark builds its own data module and engine, so nothing analysed by one benchmark
    // carries into another.
    const TdataM dataM;
    AnalysisEngine engine(dataM);
    RunPage(state, lines, engine);
}

void BM_RealisticPage(benchmark::State& state) {
    // The sample page is repeated in whole copies for as long as they fit within the cap.
    Analyse(state, PageOf(SamplePage()));
}

void BM_NestedAmpersands(benchmark::State& state) {
    // The head's lone '&' followed by repeated "amp;" makes one chain of escapes nested inside
    // each other.
    Analyse(state, PageOf("amp;", "<P>&", "<BR>"));
}

void BM_NamedEntities(benchmark::State& state) {
    // The same letter is written as a named entity here and as a numeric one in
    // BM_NumericEntities, so the two decoding paths can be compared.
    Analyse(state, PageOf("&eacute;", "<P>", "<BR>"));
}

void BM_NumericEntities(benchmark::State& state) {
    Analyse(state, PageOf("&#233;", "<P>", "<BR>"));
}

void BM_OneSingleWord(benchmark::State& state) {
    // A single letter repeated to the cap makes the whole page one word of about 124000 letters.
    Analyse(state, PageOf("a", "<P>", "<BR>"));
}

void BM_TagsOnly(benchmark::State& state) {
    // Markup repeated with no text between the tags.
    Analyse(state, PageOf("<P><B></B><BR><TD><A HREF=x.html><IMG SRC=a.gif></A><H1></H1>"));
}

void BM_AfterLargeVocabulary(benchmark::State& state) {
    const TdataM dataM;
    AnalysisEngine engine(dataM);
    std::string words;
    // The block of 100000 distinct words ("mot0 " to "mot99999 ") is added before the timed loop,
    // so only pages analysed after the vocabulary has grown are timed.
    for (int i = 0; i < 100000; ++i) words += "mot" + std::to_string(i) + " ";
    engine.AddBlock(words, ekBody);
    RunPage(state, PageOf(SamplePage()), engine);
}

}  // namespace

BENCHMARK(BM_RealisticPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedAmpersands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NamedEntities)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumericEntities)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneSingleWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AfterLargeVocabulary)->Unit(benchmark::kMillisecond);
