#pragma once

// Pages of the web: one page downloaded over HTTP(S), cut into lines as it arrives and capped at
// PageSizeCap characters, under a watchdog. Several fetch at the same time in one thread, each
// on its own client.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "fetch/pagesource.h"
#include "platform/httpclient.h"

// Whether an answer of that Content-Type is a page to analyse: HTML or text, or no type said.
bool IsPageContentType(std::string_view contentType);

// The character set a Content-Type names (charset=..., quotes taken off), in small letters;
// empty when it names none.
std::string ContentTypeCharset(std::string_view contentType);

// Whether a Content-Type names the UTF-8 character set (charset=utf-8, any case, quoted or not).
bool ContentTypeNamesUtf8(std::string_view contentType);

// The body's whole size that the header lines announce (Content-Length of a body sent as it
// is), -1 when they do not.
int64_t AnnouncedLength(const std::vector<std::string>& headerLines);

// The values of the header lines of that name (any letter case), joined by ", ".
std::string HeaderValues(const std::vector<std::string>& headerLines, std::string_view name);

// The address a page came from, as FetchedPage::FinalAddress keeps it: answered in its encoded form,
// or empty when it names the same page as given (an address without a scheme is an http one), is
// no http(s) address, or is longer than MaxFinalAddress.
std::string FinalAddressOf(const std::string& given, const QUrl& answered);

// The kind of a failed fetch: an abort is a timeout when the watchdog made it, else a stop.
FetchFailure FailureOf(const HttpError& error, bool watchdogFired);

class HttpPageSource : public PageSource {
public:
    static constexpr const char* UserAgent = "QuenbyArdentis V0.5 ";
    static constexpr const char* AcceptedTypes = "text/html";
    static constexpr std::chrono::milliseconds DefaultWatchdog{20000};

    // proxy: the detected proxy, read at every fetch.
    explicit HttpPageSource(const ProxySettings& proxy, std::chrono::milliseconds watchdog = DefaultWatchdog)
        : proxy_(proxy), watchdog_(watchdog) {}

    std::unique_ptr<PageFetch> Start(const std::string& address, PageDone done) override;

    // The characters of a page kept from now on (PageSizeCap unless set).
    void SetCharCap(int32_t cap) { charCap_ = cap; }

private:
    const ProxySettings& proxy_;
    std::chrono::milliseconds watchdog_;
    int32_t charCap_ = PageSizeCap;
};
