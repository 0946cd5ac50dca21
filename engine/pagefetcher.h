#pragma once

// What the run loop needs of a page fetcher.

#include <cstdint>
#include <string>

// Why a page could not be had whole as a page of HTML or text.
enum class FetchFailure {
    None,
    Refused,       // the server refused the connection
    NameNotFound,  // the server's name does not resolve
    TimedOut,      // no whole answer within the time limit
    Stopped,       // the run was stopped ("Arrêter") during the fetch or before it
    HttpStatus,    // the server answered with a status other than 200
    NotHtml,       // an answer that is neither HTML nor text, or a local file that is not text
    Unreadable,    // a local file that cannot be read
    Other,         // any other failure of the transfer
};

class PageFetcher {
public:
    virtual ~PageFetcher() = default;

    // Fills the engine's DocumentLines, PageTruncated and AnswerSaysUtf8 for the page at url.
    // May throw; the run goes on whatever it throws.
    virtual void Charge(const std::string& url) = 0;

    // Status code of the last fetch, also after a failure.
    virtual int32_t StatusCode() const = 0;

    // What went wrong with the last fetch (None when nothing did), beside its status code.
    virtual FetchFailure Failure() const { return FetchFailure::None; }

    // The reason phrase the server sent with its status, when one came.
    virtual std::string ReasonPhrase() const { return {}; }

    // The whole size in bytes of the last page as its server or file tells it, -1 when unknown
    // (for a page cut at the cap).
    virtual int64_t FullSize() const { return -1; }

    // Ends a fetch in progress; nothing when idle.
    virtual void Abort() {}
};
