#pragma once

// An HTTP proxy as the programs know it.

#include <string>

// Host and port as texts; an empty host means a direct connection.
struct ProxyAddress {
    std::string Host;
    std::string Port;

    bool operator==(const ProxyAddress&) const = default;
};
