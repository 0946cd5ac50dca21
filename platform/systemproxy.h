#pragma once

// Where the user's HTTP proxy is set outside the program: on Windows the Internet settings of
// the current user, elsewhere the http_proxy (or HTTP_PROXY) environment variable. How the two
// values are read into a host and a port is the program's business.

#include <optional>
#include <string>

#include "platform/proxysettings.h"
#include "platform/registry.h"

inline constexpr const char* InternetSettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// The values "ProxyEnable" and "ProxyServer" of the Internet settings; missing ones (or ones of
// another type) are empty.
struct InternetProxySettings {
    std::optional<int> ProxyEnable;
    std::optional<std::string> ProxyServer;
};

// On Windows the values themselves; elsewhere "ProxyEnable" 1 and "ProxyServer" "host:port"
// when the environment names a proxy, nothing otherwise.
InternetProxySettings ReadInternetProxySettings(const Registry& registry);

// "host:port" of an http_proxy value such as "http://user@host:port/", or nothing when it
// names no host.
std::optional<std::string> ProxyServerFromEnvironment(const std::string& value);

// The user name and password of an http_proxy value such as "http://user:p%C3%A9@host:port/",
// percent-decoded (UTF-8 as the environment gives it); empty when it names none.
struct ProxyCredentials {
    std::string User;
    std::string Password;
    bool operator==(const ProxyCredentials&) const = default;
};
ProxyCredentials ProxyCredentialsFromEnvironment(const std::string& value);

// The proxy that the two Internet settings "ProxyEnable" and "ProxyServer" describe; empty
// host and port for a direct connection.
ProxySettings ProxyFromSettings(std::optional<int> proxyEnable,
                                const std::optional<std::string>& proxyServer);

// The user's HTTP proxy, from the Internet settings of the current user (on systems without
// them, from the http_proxy environment variable, with the credentials it holds).
ProxySettings DetectProxy(const Registry& registry);
