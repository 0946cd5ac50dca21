// The updater's settings file read from any bytes: every field read is the text its bytes
// unscramble to, and the values written back read the same (a text too long for a field once
// stored in UTF-8 reads back cut at a whole character).

#include "tests/fuzz/fuzzing.h"
#include "updater/UnitTrelvoCrypto.h"
#include "updater/proxysettingsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ProxySettingsRead read = ReadProxySettingsBytes(bytes);

    size_t pos = 0;
    size_t count = 0;
    for (const std::optional<std::string>& field : read.fields) {
        if (!field) break;
        const auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(bytes[pos + i])); };
        const size_t length = byte(0) * 65025 + byte(1) * 255 + byte(2);
        FUZZ_CHECK(length <= MaxFieldLength);
        FUZZ_CHECK(*field == FieldTextOf(UnscrambleText(bytes.substr(pos + 3, length), FieldStartValues[count])));
        pos += 3 + length;
        ++count;
    }
    FUZZ_CHECK(read.complete == (count == read.fields.size()));
    for (size_t i = count; i < read.fields.size(); ++i) FUZZ_CHECK(!read.fields[i]);

    if (read.complete) {
        ProxyPanelValues values;
        values.useProxy = *read.fields[0] == "VRAI";
        values.host = *read.fields[1];
        values.port = *read.fields[2];
        values.user = *read.fields[3];
        values.password = *read.fields[4];
        const ProxySettingsRead again = ReadProxySettingsBytes(ProxySettingsBytes(values));
        FUZZ_CHECK(again.complete);
        FUZZ_CHECK(*again.fields[0] == (values.useProxy ? "VRAI" : "FAUX"));
        for (size_t i = 1; i < again.fields.size(); ++i) {
            const std::string& was = *read.fields[i];
            const std::string& now = *again.fields[i];
            FUZZ_CHECK(was.starts_with(now));
            if (was.size() + 3 <= MaxFieldLength) FUZZ_CHECK(now == was);
        }
    }
    return 0;
}
