#pragma once

// Sources of pages: each starts a fetch of an address and, later, from the event loop, hands
// over the page as a FetchedPage value, once.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/fetchedpage.h"

// A fetch under way. Destroying it abandons the fetch without a word.
class PageFetch {
public:
    virtual ~PageFetch() = default;
    // Ends the fetch now: its page comes as stopped (FetchFailure::Stopped), unless it has come
    // already.
    virtual void Stop() = 0;
};

using PageDone = std::function<void(FetchedPage)>;

// How a page is wanted: as its server sends it, or as a browser shows it once its scripts ran.
enum class PageWay {
    AsServed,
    Rendered,
};

class PageSource {
public:
    virtual ~PageSource() = default;
    // Starts fetching the page at address; done is called once with the page, from the event
    // loop, never before Start returns, and not after the fetch is destroyed.
    virtual std::unique_ptr<PageFetch> Start(const std::string& address, PageDone done) = 0;

    // The same, the page wanted that way; a source that has one way only gives it.
    virtual std::unique_ptr<PageFetch> StartAs(const std::string& address, PageWay way, PageDone done) {
        (void)way;
        return Start(address, std::move(done));
    }

    // The lines of a page done with: their room may serve the next pages.
    virtual void GiveBack(PageLineList lines) { (void)lines; }
};
