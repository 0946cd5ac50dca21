#pragma once

// The requests of the analysis program to the maker's server: one form-encoded POST at a time,
// whose whole reply body is kept for reading, under a guard that abandons it after 20 seconds.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <string>

#include "platform/httpclient.h"
#include "protocol/replycoding.h"

class ServerRequests : public QObject {
public:
    static constexpr std::chrono::milliseconds DefaultGuard{20000};
    // No reply of the maker's server is larger; a larger one fails the request.
    static constexpr uint64_t MaxReplyBytes = 1 << 20;

    // proxy: the detected proxy, read at every request.
    explicit ServerRequests(const ProxySettings& proxy, std::chrono::milliseconds guard = DefaultGuard,
                            QObject* parent = nullptr);

    // Sets the site's and the services' roots from the base address of the server.
    void SetRoots(const std::string& siteRoot);
    const std::string& SiteRoot() const { return siteRoot_; }
    const std::string& ServiceRoot() const { return serviceRoot_; }

    // Posts body to url and keeps the reply body (Response), also when the request ends in an
    // error, which then goes on as an HttpError. While a request is pending, a second one is
    // refused with an HttpError and leaves the first untouched.
    void PostRequest(const std::string& url, const std::string& body);

    // Abandons the pending request; nothing when idle.
    void Abort() { client_.Abort(); }

    // The guard's tick: abandons the pending request and notes that it timed out.
    void TimerHttpReadyTimer();

    // The body of the last reply, and a reader of it (ShortReply when it holds fewer than 2
    // bytes).
    const std::string& Response() const { return response_; }
    void ClearResponse() { response_.clear(); }
    ReplyReader Reply() const { return ReplyReader(response_); }

    // Whether the last request was abandoned by the guard.
    bool TimedOut() const { return timedOut_; }

    bool Pending() const { return client_.Pending(); }
    const ProxySettings& Proxy() const { return proxy_; }

    // How long the guard waits, and whether it is waiting.
    void SetGuard(std::chrono::milliseconds guard) { guardTimer_.setInterval(guard); }
    bool GuardActive() const { return guardTimer_.isActive(); }

private:
    const ProxySettings& proxy_;
    std::string siteRoot_;
    std::string serviceRoot_;
    std::string response_;
    bool timedOut_ = false;
    HttpClient client_;
    QTimer guardTimer_;
};
