#pragma once

// The one place that chooses the source of a page: a page wanted rendered goes to the browser;
// else addresses of http:// and https:// go to the web, local files (see FilePageSource::Serves)
// to the files, every other address to the web.

#include <chrono>
#include <string>

#include "fetch/filepage.h"
#include "fetch/httppage.h"
#include "fetch/renderedpage.h"

class PageSources : public PageSource {
public:
    explicit PageSources(const ProxySettings& proxy,
                         std::chrono::milliseconds watchdog = HttpPageSource::DefaultWatchdog)
        : web_(proxy, watchdog), rendered_(proxy) {}

    // True for an address beginning with http:// or https:// (in any letter case).
    static bool IsWebAddress(const std::string& address);

    // The source the address goes to.
    PageSource& SourceOf(const std::string& address, PageWay way = PageWay::AsServed);
    // Whether the address goes to the local files.
    bool IsLocal(const std::string& address) const;

    std::unique_ptr<PageFetch> Start(const std::string& address, PageDone done) override {
        return SourceOf(address).Start(address, std::move(done));
    }
    std::unique_ptr<PageFetch> StartAs(const std::string& address, PageWay way, PageDone done) override {
        return SourceOf(address, way).Start(address, std::move(done));
    }

    void GiveBack(PageLineList lines) override { files_.GiveBack(std::move(lines)); }

    FilePageSource& Files() { return files_; }
    RenderedPageSource& Rendering() { return rendered_; }

    // The characters of a page kept from now on, on the web and in files (PageSizeCap unless set;
    // NoPageSizeCap reads pages up to the byte cap).
    void SetCharCap(int32_t cap) {
        web_.SetCharCap(cap);
        files_.SetCharCap(cap);
    }

private:
    HttpPageSource web_;
    FilePageSource files_;
    RenderedPageSource rendered_;
};
