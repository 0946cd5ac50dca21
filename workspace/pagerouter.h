#pragma once

// Sends local pages (see LocalPages::Serves) to the local files and every other address to the
// page fetcher of the web.

#include <string>

#include "engine/pagefetcher.h"
#include "workspace/localpages.h"

class PageRouter : public PageFetcher {
public:
    PageRouter(PageFetcher& web, LocalPages& local) : web_(web), local_(local) {}

    // True for an address beginning with http:// or https:// (in any letter case).
    static bool IsWebAddress(const std::string& address);

    void Charge(const std::string& url) override {
        last_ = !IsWebAddress(url) && local_.Serves(url) ? static_cast<PageFetcher*>(&local_) : &web_;
        last_->Charge(url);
    }
    int32_t StatusCode() const override { return last_ == nullptr ? 0 : last_->StatusCode(); }
    FetchFailure Failure() const override { return last_ == nullptr ? FetchFailure::None : last_->Failure(); }
    std::string ReasonPhrase() const override { return last_ == nullptr ? std::string() : last_->ReasonPhrase(); }
    int64_t FullSize() const override { return last_ == nullptr ? -1 : last_->FullSize(); }
    // Local files are read at once; only a web fetch has something to abort.
    void Abort() override { web_.Abort(); }

private:
    PageFetcher& web_;
    LocalPages& local_;
    PageFetcher* last_ = nullptr;
};
