/*
 * Rendered pages always go to the browser source. Local files go to the file source only when the
 * address is not http(s), and every other address goes to the web.
 */
#include "fetch/pagesources.h"

#include "text/asciitext.h"

bool PageSources::IsWebAddress(const std::string& address) {
    const std::string lower = LowerCaseAscii(address.substr(0, 8));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

bool PageSources::IsLocal(const std::string& address) const {
    return !IsWebAddress(address) && files_.Serves(address);
}

PageSource& PageSources::SourceOf(const std::string& address, PageWay way) {
    if (way == PageWay::Rendered) return rendered_;
    if (IsLocal(address)) return files_;
    return web_;
}
