/*
 * RenderedFetch carries one render request. It checks the browser and the sandbox first, failing
 * on the next turn of the event loop if either is lacking. Otherwise it starts a PageRenderer and
 * lists it in the source's running_, so that Browsers can report its process. Rendered fills the
 * page from the renderer's result, and Deliver, on a later turn, removes the renderer from
 * running_ and calls done once.
 */
#include "fetch/renderedpage.h"

#include <QTimer>
#include <algorithm>
#include <utility>

#include "fetch/httppage.h"

class RenderedFetch : public QObject, public PageFetch {
public:
    RenderedFetch(RenderedPageSource& source, const std::string& address, PageDone done)
        : source_(source), done_(std::move(done)) {
        page_.Address = address;
        page_.Origin = PageOrigin::Web;
        page_.Rendered = true;
        page_.RenderLimitMs = source.settings_.Limit.count();
        const std::string missing = source.Missing();
        if (!missing.empty()) {
            Later(FetchFailure::BrowserMissing, missing);
            return;
        }
        // The sandbox is checked only once per source, and later fetches reuse the cached state.
        // sandboxCheck_, when set, replaces the system check.
        if (!source.sandbox_)
            source.sandbox_ = source.sandboxCheck_ ? source.sandboxCheck_() : PageRenderer::SystemSandbox();
        const SandboxState sandbox = *source.sandbox_;
        if (!sandbox.Available && !source.settings_.AllowWithoutSandbox) {
            Later(FetchFailure::SandboxRefused,
                  "Rendu JavaScript refus\xE9 : le bac \xE0 sable du navigateur ne peut pas d\xE9marrer (" +
                      sandbox.Reason +
                      "). Le rendu sans bac \xE0 sable n'est fait que s'il est permis express\xE9ment : un script "
                      "hostile qui percerait le navigateur atteindrait alors vos fichiers.");
            return;
        }
        RenderOptions options;
        options.Browser = source.browser_;
        options.Limit = source.settings_.Limit;
        options.Proxy = source.proxy_;
        options.AllowWithoutSandbox = source.settings_.AllowWithoutSandbox;
        // The renderer receives the state already known instead of checking again.
        options.SandboxCheck = [sandbox] { return sandbox; };
        renderer_ = std::make_unique<PageRenderer>(options);
        // The renderer stays listed in running_ until Forget, which runs on delivery or
        // destruction.
        source.running_.push_back(renderer_.get());
        renderer_->Start(address, [this](const RenderedPage& rendered) { Rendered(rendered); });
    }

    ~RenderedFetch() override {
        done_ = nullptr;
        Forget();
        // The renderer's end kills the browser's process group.
    }

    void Stop() override {
        // A running renderer is stopped and reports through Rendered. A fetch that failed before
        // starting is rescheduled with Stopped. A finished render awaiting delivery keeps its
        // result.
        if (renderer_ && renderer_->Running()) {
            renderer_->Stop();  // calls Rendered with the stop
        } else if (done_ && !renderer_) {
            Later(FetchFailure::Stopped, {});
        }
    }

private:
    void Forget() {
        if (!renderer_) return;
        auto& running = source_.running_;
        running.erase(std::remove(running.begin(), running.end(), renderer_.get()), running.end());
    }

    // A failure found before the browser started, told from the event loop.
    void Later(FetchFailure failure, std::string detail) {
        page_.Failure = failure;
        page_.Detail = std::move(detail);
        QTimer::singleShot(0, this, [this] { Deliver(); });
    }

    void Rendered(const RenderedPage& rendered) {
        page_.RenderMs = rendered.Elapsed.count();
        page_.Settled = rendered.Settled;
        // The final address is skipped for a stop and for a URL longer than MaxFinalAddress.
        if (rendered.Error != PageRenderer::StoppedText && rendered.FinalUrl.size() <= MaxFinalAddress)
            page_.FinalAddress =
                FinalAddressOf(page_.Address, QUrl(QString::fromStdString(rendered.FinalUrl)));
        if (!rendered.Ok()) {
            page_.Failure = rendered.Error == PageRenderer::StoppedText ? FetchFailure::Stopped : FetchFailure::RenderFailed;
            if (page_.Failure != FetchFailure::Stopped) page_.Detail = rendered.Error;
        } else {
            // The document is UTF-8: its lines as those of a downloaded page that says so.
            page_.Status = rendered.HttpStatus != 0 ? rendered.HttpStatus : 200;
            page_.ContentType = "text/html; charset=utf-8";
            page_.Charset = "utf-8";
            page_.DeclaresUtf8 = true;
            if (page_.Status != 200) page_.Failure = FetchFailure::HttpStatus;
            int32_t chars = 0;
            PageLineSplitter splitter(page_.Lines, chars);
            // whole is true only when Add accepted the whole document and Finish reports no cut.
            const bool whole = splitter.Add(rendered.Document) && splitter.Finish();
            page_.Truncated = !whole || rendered.Truncated;
            // FullSize is set only when the cut happened here. A document the renderer already cut
            // has no known full size.
            if (page_.Truncated && !rendered.Truncated) page_.FullSize = static_cast<int64_t>(rendered.Document.size());
        }
        // Delivered on a turn of its own: the renderer may not be destroyed from its completion.
        QTimer::singleShot(0, this, [this] { Deliver(); });
    }

    void Deliver() {
        Forget();
        if (PageDone done = std::exchange(done_, nullptr)) done(std::move(page_));
    }

    RenderedPageSource& source_;
    FetchedPage page_;
    PageDone done_;
    std::unique_ptr<PageRenderer> renderer_;
};

std::unique_ptr<PageFetch> RenderedPageSource::Start(const std::string& address, PageDone done) {
    return std::make_unique<RenderedFetch>(*this, address, std::move(done));
}

std::vector<pid_t> RenderedPageSource::Browsers() const {
    std::vector<pid_t> browsers;
    for (const PageRenderer* renderer : running_)
        if (renderer->BrowserProcess() > 0) browsers.push_back(renderer->BrowserProcess());
    return browsers;
}
