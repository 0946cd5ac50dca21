#include "shell/serverrequest.h"

#include "protocol/makerrequest.h"
#include "protocol/serveraddress.h"

ServerRequests::ServerRequests(const ProxySettings& proxy, std::chrono::milliseconds guard, QObject* parent)
    : QObject(parent), proxy_(proxy) {
    guard_.setInterval(guard);
    guard_.setSingleShot(true);
    connect(&guard_, &QTimer::timeout, this, &ServerRequests::GuardExpired);
}

void ServerRequests::SetRoots(const std::string& siteRoot) {
    siteRoot_ = siteRoot;
    serviceRoot_ = siteRoot_ + ServicePath;
}

void ServerRequests::PostRequest(const std::string& url, const std::string& body) {
    if (client_.Pending()) throw HttpError(0, HttpClient::BusyReason);
    timedOut_ = false;
    HttpRequest request;
    request.Url = url;
    WithMakerFields(request);
    request.Body = body;
    request.Proxy = {proxy_.Host, proxy_.Port, "", ""};
    request.MaxBodyBytes = MaxReplyBytes;
    PostUnderGuard(client_, request, guard_, response_);
}

void ServerRequests::GuardExpired() {
    guard_.stop();
    client_.Abort();
    timedOut_ = true;
}
