#pragma once

// An HTTP proxy as the programs know it, with the credentials it may ask for.

#include <string>

// Texts are UTF-8, as the proxy is told them. An empty host means a direct connection; a host written
// "https://host" is a proxy reached over TLS. User and password are answered to the proxy's
// demand for credentials (status 407), in whichever scheme it asks for.
struct ProxySettings {
    std::string Host;
    std::string Port;
    std::string User;
    std::string Password;

    bool operator==(const ProxySettings&) const = default;
};
