// Accent folding, ASCII case changes and the lower-casing of the words on any text.

#include "engine/UnitTrelvoHTMLanalyse.h"
#include "tests/engine/referenceengine.h"
#include "tests/fuzz/fuzzing.h"
#include "text/asciitext.h"
#include "text/windows1252.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string folded = FoldAccents(text);
    FUZZ_CHECK(folded == ReferenceFold(text));
    // Plain forms hold no accented character: folding twice changes nothing more.
    FUZZ_CHECK(FoldAccents(folded) == folded);

    const std::string lower = LowerCaseAscii(text);
    const std::string upper = UpperCaseAscii(text);
    FUZZ_CHECK(lower == ReferenceLower(text));
    FUZZ_CHECK(upper == ReferenceUpper(text));
    FUZZ_CHECK(LowerCaseAscii(upper) == lower && UpperCaseAscii(lower) == upper);

    // The words' lower-casing: every capital once, and nothing left to lower after it.
    const std::string small = LowerCaseWindows1252(text);
    FUZZ_CHECK(small == ReferenceLowerWindows1252(text));
    FUZZ_CHECK(LowerCaseWindows1252(small) == small);
    return 0;
}
