// The form bodies of the requests to the maker's server: any bytes encoded come back as they
// were, and any body the server receives is read without fault.

#include "protocol/makerrequest.h"
#include "tests/fuzz/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    for (const FormKeep keep : {FormKeep::LettersAndDigits, FormKeep::LettersDigitsDashAndLine}) {
        const std::string encoded = FormEncode(bytes, keep);
        FUZZ_CHECK(encoded.find_first_of("&= \r\n") == std::string::npos);
        FUZZ_CHECK(DecodeFormValue(encoded) == bytes);
        const auto form = DecodeForm("Usr=" + encoded + "&Msg=" + encoded);
        FUZZ_CHECK(form.size() == 2 && form.at("Usr") == bytes && form.at("Msg") == bytes);
    }

    // The bytes as a body: decoding never lengthens a text, and the names and values read fit
    // in the body.
    size_t read = 0;
    for (const auto& [name, value] : DecodeForm(bytes)) read += name.size() + value.size();
    FUZZ_CHECK(read <= bytes.size());
    FUZZ_CHECK(DecodeFormValue(bytes).size() <= bytes.size());
    return 0;
}
