/*
 * HttpPageSource::Start makes one HttpPageFetch per address. Each fetch has its own HttpClient, a
 * single-shot watchdog timer, and a PageLinesSink that splits the body into the page's lines as it
 * arrives. Abandon, called from the watchdog, from the sink's late check or from Stop, only aborts
 * the client and records whether the watchdog asked. End gathers the status, headers and answer
 * URL, sorts the outcome into a failure kind or a page, and calls done once. The free functions
 * parse Content-Type and header lines for End and for other callers.
 */
#include "fetch/httppage.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

#include "platform/qtextconvert.h"
#include "text/asciitext.h"

namespace {

// This margin is added to the watchdog to form the client's total limit. With the default 20000 ms
// watchdog, the client gives up at 22000 ms.
constexpr std::chrono::milliseconds kDeadlineMargin{2000};

// The request of a page. The watchdog abandons the fetch; should neither its tick nor the page's
// sink run in time (a server that goes silent while the event loop is held up), the client's own
// deadline ends it a little later.
HttpRequest PageRequest(const std::string& url, const ProxySettings& proxy, std::chrono::milliseconds watchdog) {
    HttpRequest request;
    request.Url = url;
    request.Agent = HttpPageSource::UserAgent;
    request.Accept = HttpPageSource::AcceptedTypes;
    request.Proxy = {proxy.Host, proxy.Port, "", ""};
    request.Limits.Total = watchdog + kDeadlineMargin;
    return request;
}

// The text of a Content-Type up to its first ";", or of one of its parameters, trimmed and in
// small letters (ASCII).
std::string LowerTrimmed(std::string_view text) {
    return LowerCaseAscii(TrimmedView(text));
}

// The page's lines, cut as the bytes arrive; it wants no more once the page is cut at the cap.
// Under a flood of data the watchdog's tick may come late: the sink also calls it once the
// watchdog's time is past.
class PageLinesSink : public ReceiveSink {
public:
    PageLinesSink(PageLineList& lines, int32_t charCap, std::chrono::steady_clock::time_point deadline,
                  std::function<void()> late, const HttpClient& client)
        : splitter_(lines, fetchedChars_, charCap), deadline_(deadline), late_(std::move(late)), client_(client) {}

    bool Write(const char* data, size_t length) override {
        // The late callback is exchanged out, so it runs at most once from here. It is checked on
        // every write, before the type check.
        if (late_ && std::chrono::steady_clock::now() >= deadline_) std::exchange(late_, nullptr)();
        // An answer that is no page is not taken.
        if (!IsPageContentType(client_.ContentType())) return false;
        return splitter_.Add(std::string_view(data, length));
    }

    // The page has ended; true when it was cut.
    bool Finish() { return !splitter_.Finish(); }

private:
    // This member is declared before splitter_ because members are built in declaration order, and
    // the splitter takes a reference to the counter.
    int32_t fetchedChars_ = 0;
    PageLineSplitter splitter_;
    std::chrono::steady_clock::time_point deadline_;
    std::function<void()> late_;
    const HttpClient& client_;
};

// One page on its own client, under its watchdog.
class HttpPageFetch : public QObject, public PageFetch {
public:
    HttpPageFetch(const std::string& address, const ProxySettings& proxy, std::chrono::milliseconds watchdog,
                  int32_t charCap, PageDone done)
        : done_(std::move(done)) {
        page_.Address = address;
        page_.Origin = PageOrigin::Web;
        watchdog_.setInterval(watchdog);
        watchdog_.setSingleShot(true);
        connect(&watchdog_, &QTimer::timeout, this, [this] { Abandon(true); });
        sink_.emplace(page_.Lines, charCap, std::chrono::steady_clock::now() + watchdog, [this] { Abandon(true); }, client_);
        // The sink is attached before StartGet, so no received byte can miss it.
        client_.SetReceiveSink(&*sink_);
        watchdog_.start();
        try {
            client_.StartGet(PageRequest(address, proxy, watchdog),
                             [this](const std::optional<HttpError>& failure) { End(failure); });
        } catch (const HttpError& e) {
            // Ended at once (an invalid address): told on the next turn of the event loop.
            const HttpError failure = e;
            // Delivery is deferred so that done never runs before Start returns, as PageSource
            // requires.
            QTimer::singleShot(0, this, [this, failure] { End(failure); });
        }
    }
    // done_ is emptied first, so any End reached during Abort only cleans up. The sink is detached
    // before the members go away.
    ~HttpPageFetch() override {
        done_ = nullptr;
        client_.SetReceiveSink(nullptr);
        client_.Abort();
    }

    void Stop() override { Abandon(false); }

private:
    void Abandon(bool watchdog) {
        // Nothing is abandoned after delivery. Once set, the watchdog flag stays set, so a later
        // Stop cannot turn a timeout into a stop.
        if (!done_) return;
        watchdogFired_ = watchdogFired_ || watchdog;
        client_.Abort();
    }

    void End(const std::optional<HttpError>& failure) {
        // The watchdog is stopped and the sink detached even when done_ is already empty.
        watchdog_.stop();
        client_.SetReceiveSink(nullptr);
        if (!done_) return;
        page_.Status = client_.StatusCode();
        page_.Reason = client_.ReasonPhrase();
        page_.ContentType = client_.ContentType();
        page_.RobotsTag = HeaderValues(client_.RcvdHeader(), "x-robots-tag");
        page_.FinalAddress = FinalAddressOf(page_.Address, client_.AnswerUrl());
        if (failure) {
            // A failed fetch leaves no text.
            page_.Lines.clear();
            page_.Failure = FailureOf(*failure, watchdogFired_);
            // An abort clears the status, reason and final address read just above. Other failures
            // keep them and add the error text.
            if (failure->Kind() == HttpFailure::Aborted) {
                // Abandoned by the watchdog or the stop: no answer to tell of.
                page_.Status = 0;
                page_.Reason.clear();
                page_.FinalAddress.clear();
            } else {
                page_.Detail = failure->what();
            }
        } else if (!IsPageContentType(page_.ContentType)) {
            // For an answer that is no page, the sink already refused the body; any lines left are
            // dropped.
            page_.Lines.clear();
            page_.Failure = FetchFailure::NotHtml;
        } else {
            // A non-200 page keeps its lines and charset and is marked HttpStatus.
            if (page_.Status != 200) page_.Failure = FetchFailure::HttpStatus;
            page_.Charset = ContentTypeCharset(page_.ContentType);
            page_.DeclaresUtf8 = page_.Charset == "utf-8";
            page_.Truncated = sink_->Finish();
            // FullSize comes from Content-Length, and it stays -1 when the body was coded or no
            // length was announced.
            if (page_.Truncated) page_.FullSize = AnnouncedLength(client_.RcvdHeader());
        }
        // The sink is reset before page_ is moved out, ending its reference to page_.Lines.
        sink_.reset();
        std::exchange(done_, nullptr)(std::move(page_));
    }

    FetchedPage page_;
    HttpClient client_;
    QTimer watchdog_;
    std::optional<PageLinesSink> sink_;
    PageDone done_;
    bool watchdogFired_ = false;
};

}  // namespace

bool IsPageContentType(std::string_view contentType) {
    // Only the media type before ";" counts. For example, "Text/HTML; charset=x" gives "text/html"
    // and is true, "application/xhtml+xml" contains "html" and is true, "" is true, and
    // "image/png" is false.
    const std::string type = LowerTrimmed(contentType.substr(0, contentType.find(';')));
    if (type.empty()) return true;
    return type.rfind("text/", 0) == 0 || type.find("html") != std::string::npos;
}

std::string ContentTypeCharset(std::string_view contentType) {
    // The first charset parameter wins. Example: text/html; Charset="UTF-8" gives the name
    // "charset" and the value "utf-8" in quotes, which become utf-8. Unmatched quotes are kept.
    size_t from = contentType.find(';');
    while (from != std::string_view::npos) {
        const size_t next = contentType.find(';', from + 1);
        const std::string_view parameter = contentType.substr(
            from + 1, next == std::string_view::npos ? std::string_view::npos : next - from - 1);
        const size_t equals = parameter.find('=');
        if (equals != std::string_view::npos && LowerTrimmed(parameter.substr(0, equals)) == "charset") {
            std::string value = LowerTrimmed(parameter.substr(equals + 1));
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = LowerTrimmed(std::string_view(value).substr(1, value.size() - 2));
            return value;
        }
        from = next;
    }
    return {};
}

bool ContentTypeNamesUtf8(std::string_view contentType) {
    return ContentTypeCharset(contentType) == "utf-8";
}

// The last Content-Length wins. A value that is not all digits, or is longer than 15 digits,
// resets the result to -1, which keeps stoll within range. Any Content-Encoding other than
// identity gives -1, because the length would then count coded bytes.
int64_t AnnouncedLength(const std::vector<std::string>& headerLines) {
    int64_t length = -1;
    bool coded = false;
    for (const std::string& line : headerLines) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = LowerTrimmed(std::string_view(line).substr(0, colon));
        const std::string value = LowerTrimmed(std::string_view(line).substr(colon + 1));
        if (name == "content-encoding" && !value.empty() && value != "identity") coded = true;
        if (name != "content-length") continue;
        length = -1;
        if (value.empty() || value.size() > 15 || value.find_first_not_of("0123456789") != std::string::npos)
            continue;
        length = std::stoll(value);
    }
    return coded ? -1 : length;
}

std::string HeaderValues(const std::vector<std::string>& headerLines, std::string_view name) {
    std::string values;
    for (const std::string& line : headerLines) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (LowerTrimmed(std::string_view(line).substr(0, colon)) != LowerCaseAscii(name)) continue;
        if (!values.empty()) values += ", ";
        values += TrimmedView(std::string_view(line).substr(colon + 1));
    }
    return values;
}

std::string FinalAddressOf(const std::string& given, const QUrl& answered) {
    const QString scheme = answered.scheme().toLower();
    if (!answered.isValid() || answered.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return {};
    QString givenText = ToQString(given);
    if (!givenText.contains(QStringLiteral("://"))) givenText.prepend(QStringLiteral("http://"));
    const QByteArray encoded = answered.adjusted(QUrl::RemoveFragment).toEncoded();
    if (encoded == QUrl(givenText, QUrl::TolerantMode).adjusted(QUrl::RemoveFragment).toEncoded()) return {};
    if (static_cast<size_t>(encoded.size()) > MaxFinalAddress) return {};
    return encoded.toStdString();
}

FetchFailure FailureOf(const HttpError& error, bool watchdogFired) {
    // Status maps to HttpStatus. Other, and any kind not listed, maps to Other.
    switch (error.Kind()) {
        case HttpFailure::Refused:
            return FetchFailure::Refused;
        case HttpFailure::NameNotFound:
            return FetchFailure::NameNotFound;
        case HttpFailure::TimedOut:
            return FetchFailure::TimedOut;
        case HttpFailure::Aborted:
            return watchdogFired ? FetchFailure::TimedOut : FetchFailure::Stopped;
        case HttpFailure::Status:
            return FetchFailure::HttpStatus;
        case HttpFailure::Other:
            break;
    }
    return FetchFailure::Other;
}

std::unique_ptr<PageFetch> HttpPageSource::Start(const std::string& address, PageDone done) {
    // Each fetch copies the current watchdog and cap. The proxy stays a reference, read by
    // PageRequest when the fetch starts.
    return std::make_unique<HttpPageFetch>(address, proxy_, watchdog_, charCap_, std::move(done));
}
