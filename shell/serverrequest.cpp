/*
 * Posts to the maker's server through one HttpClient. SetRoots derives the service root from the
 * site root. PostRequest builds a no-cache request and hands it to PostUnderGuard. The guard
 * timer's timeout aborts the client and sets TimedOut.
 */
#include "shell/serverrequest.h"

#include "protocol/serveraddress.h"

ServerRequests::ServerRequests(const ProxySettings& proxy, std::chrono::milliseconds guard, QObject* parent)
    : QObject(parent), proxy_(proxy) {
    guardTimer_.setInterval(guard);
    guardTimer_.setSingleShot(true);
    connect(&guardTimer_, &QTimer::timeout, this, &ServerRequests::TimerHttpReadyTimer);
}

void ServerRequests::SetRoots(const std::string& siteRoot) {
    siteRoot_ = siteRoot;
    serviceRoot_ = siteRoot_ + ServicePath;
}

void ServerRequests::PostRequest(const std::string& url, const std::string& body) {
    // A busy client is refused with status 0 before timedOut_ is reset, so the pending request's
    // state stays as it was.
    if (client_.Pending()) throw HttpError(0, HttpClient::BusyReason);
    timedOut_ = false;
    HttpRequest request;
    request.Url = url;
    request.Agent = MakerClientAgent;
    request.Accept = MakerClientAccept;
    request.NoCache = true;
    request.Body = body;
    // proxy_ is a reference read at each post, so a proxy set after construction applies to later
    // requests.
    request.Proxy = {proxy_.Host, proxy_.Port, "", ""};
    request.MaxBodyBytes = MaxReplyBytes;
    PostUnderGuard(client_, request, guardTimer_, response_);
}

void ServerRequests::TimerHttpReadyTimer() {
    guardTimer_.stop();
    client_.Abort();
    timedOut_ = true;
}
