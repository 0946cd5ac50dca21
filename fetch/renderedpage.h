#pragma once

// Pages as a browser shows them once their scripts ran: each address rendered by its own
// PageRenderer (Debian's chromium, a child process of its own), the serialised document cut into
// lines as a downloaded UTF-8 page is, under the same cap. How long it took and whether the page
// settled travel in the page.

#include <chrono>
#include <optional>
#include <string>

#include "fetch/pagesource.h"
#include "platform/pagerenderer.h"

// What the user chose for the renderings.
struct RenderSettings {
    // Runs the browser without its sandbox when the sandbox cannot start (the user accepts the
    // risk: a page's script that breaks the browser then reaches the user's files).
    bool AllowWithoutSandbox = false;
    std::chrono::milliseconds Limit = RenderOptions{}.Limit;
};

class RenderedPageSource : public PageSource {
public:
    // proxy: the program's proxy, read at every rendering.
    explicit RenderedPageSource(const ProxySettings& proxy) : proxy_(proxy) {}

    RenderSettings& Settings() { return settings_; }

    // The browser run (the tests name another); its absence fails every rendering.
    void SetBrowser(std::string browser) { browser_ = std::move(browser); }
    // Whether the sandbox can start; asked once, the system's answer unless set.
    void SetSandboxCheck(std::function<SandboxState()> check) {
        sandboxCheck_ = std::move(check);
        sandbox_.reset();
    }

    // Whether the browser can be run: empty when it can, else how to install it (Windows-1252).
    std::string Missing() const { return PageRenderer::BrowserMissing(browser_); }

    std::unique_ptr<PageFetch> Start(const std::string& address, PageDone done) override;

    // The process group of the browsers running now, one per rendering under way.
    std::vector<pid_t> Browsers() const;

private:
    friend class RenderedFetch;
    const ProxySettings& proxy_;
    RenderSettings settings_;
    std::string browser_ = RenderOptions{}.Browser;
    std::function<SandboxState()> sandboxCheck_;
    std::optional<SandboxState> sandbox_;
    std::vector<const PageRenderer*> running_;
};
