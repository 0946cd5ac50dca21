#include "platform/systemproxy.h"

#include <cstdlib>

#include "text/asciitext.h"

namespace {

// The environment's proxy address, http_proxy before HTTP_PROXY; empty when neither is set.
std::string EnvironmentProxy() {
    const char* value = std::getenv("http_proxy");
    if (value == nullptr || *value == '\0') value = std::getenv("HTTP_PROXY");
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

InternetProxySettings ReadInternetProxySettings(const Registry& registry) {
#ifdef _WIN32
    return {registry.ReadInteger(RegistryHive::CurrentUser, InternetSettingsKey, "ProxyEnable"),
            registry.ReadString(RegistryHive::CurrentUser, InternetSettingsKey, "ProxyServer")};
#else
    (void)registry;
    const std::string value = EnvironmentProxy();
    if (value.empty()) return {};
    const std::optional<std::string> server = ProxyServerFromEnvironment(value);
    if (!server) return {};
    return {1, server};
#endif
}

std::optional<std::string> ProxyServerFromEnvironment(const std::string& value) {
    std::string server = value;
    if (const size_t scheme = server.find("://"); scheme != std::string::npos) server.erase(0, scheme + 3);
    server = server.substr(0, server.find('/'));
    if (const size_t at = server.rfind('@'); at != std::string::npos) server.erase(0, at + 1);
    if (server.empty() || server.front() == ':') return std::nullopt;
    return server;
}

ProxyCredentials ProxyCredentialsFromEnvironment(const std::string& value) {
    std::string_view server = value;
    if (const size_t scheme = server.find("://"); scheme != std::string_view::npos) server.remove_prefix(scheme + 3);
    server = server.substr(0, server.find('/'));
    const size_t at = server.rfind('@');
    if (at == std::string_view::npos) return {};
    const std::string_view userInfo = server.substr(0, at);
    const size_t colon = userInfo.find(':');
    if (colon == std::string_view::npos) return {PercentDecoded(userInfo), ""};
    return {PercentDecoded(userInfo.substr(0, colon)), PercentDecoded(userInfo.substr(colon + 1))};
}

ProxySettings ProxyFromSettings(std::optional<int> proxyEnable,
                                const std::optional<std::string>& proxyServer) {
    if (proxyEnable != 1 || !proxyServer) return {};
    std::string server = *proxyServer;
    constexpr std::string_view kHttp = "http=";
    if (const size_t at = LowerCaseAscii(server).find(kHttp); at != std::string::npos) {
        server.erase(0, at + kHttp.size());
        server = server.substr(0, server.find(';'));
    }
    if (server.empty()) return {};
    const size_t colon = server.find(':');
    // A host without a port: the usual HTTP port.
    if (colon == std::string::npos) return {server, "80", "", ""};
    return {server.substr(0, colon), server.substr(colon + 1), "", ""};
}

ProxySettings DetectProxy(const Registry& registry) {
    const InternetProxySettings settings = ReadInternetProxySettings(registry);
    ProxySettings proxy = ProxyFromSettings(settings.ProxyEnable, settings.ProxyServer);
#ifndef _WIN32
    if (!proxy.Host.empty()) {
        const ProxyCredentials credentials = ProxyCredentialsFromEnvironment(EnvironmentProxy());
        proxy.User = credentials.User;
        proxy.Password = credentials.Password;
    }
#endif
    return proxy;
}
