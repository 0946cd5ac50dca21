#pragma once

// A page as a source delivers it: the answer's facts and the page's lines, or why it could not
// be had. Every source (local files, the web) gives this same value; the analysis reads only it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/pagelines.h"

// Why a page could not be had whole as a page of HTML or text.
enum class FetchFailure {
    None,
    Refused,       // the server refused the connection
    NameNotFound,  // the server's name does not resolve
    TimedOut,      // no whole answer within the time limit
    Stopped,       // the run was stopped ("Arrêter") during the fetch or before it
    HttpStatus,    // the server answered with a status other than 200
    TooLarge,      // more than a page may hold, and nothing of it to keep
    NotHtml,       // an answer that is neither HTML nor text, or a local file that is not text
    Unreadable,    // a local file that cannot be read
    Other,         // any other failure of the transfer
    BrowserMissing,  // the page was to be rendered and no browser is installed
    SandboxRefused,  // the page was to be rendered and the browser's sandbox cannot start
    RenderFailed,    // the browser could not render the page
};

// The longest address after redirections that a page keeps; a longer one is dropped, as a cut
// address would name another page.
constexpr size_t MaxFinalAddress = 4096;

// Where a page came from.
enum class PageOrigin {
    File,  // a local file, by its path or a file:// address
    Web,   // an HTTP(S) answer
};

struct FetchedPage {
    std::string Address;  // as the run names it (Windows-1252)
    // Where the page came from once its server's redirections were followed (an encoded http(s)
    // address, at most MaxFinalAddress characters); empty when it is Address or not known.
    std::string FinalAddress;
    PageOrigin Origin = PageOrigin::Web;
    int32_t Status = 0;        // the answer's status; 200 for a local file read; 0 when none came
    std::string Reason;        // the reason phrase the server sent with its status
    std::string ContentType;   // the answer's Content-Type, as sent
    std::string Charset;       // the character set the Content-Type names, in small letters
    bool DeclaresUtf8 = false; // the Content-Type names UTF-8
    PageLineList Lines;        // the page's text, one entry per non-empty line; none after a failure
    bool Truncated = false;    // cut at the cap
    int64_t FullSize = -1;     // of a page cut at the cap: its whole size in bytes, -1 when unknown
    FetchFailure Failure = FetchFailure::None;
    // The source's own words about a failure (the transfer's message, the file's path): shown,
    // never used to decide anything. Empty for a fetch abandoned by the watchdog or the stop.
    std::string Detail;
    std::string RobotsTag;     // the X-Robots-Tag header lines of the answer, joined by ", "

    // A page rendered by the browser: the document as it stood after its scripts ran.
    bool Rendered = false;
    bool Settled = true;          // false when taken as it stood at the limit
    int64_t RenderMs = 0;         // the time the rendering took
    int64_t RenderLimitMs = 0;    // the limit it ran under

    // What is not HTML nor text is no page, whatever its status; a page cut at the cap is read
    // as far as it came.
    bool Readable() const { return (Status == 200 || Truncated) && Failure != FetchFailure::NotHtml; }
};
