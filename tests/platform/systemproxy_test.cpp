// The detection of the user's HTTP proxy.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/systemproxy.h"

TEST(ProxyDetection, FromTheInternetSettings) {
    struct ProxyCase {
        std::optional<int> enable;
        std::optional<std::string> server;
        std::pair<std::string, std::string> proxy;  // host and port
    };
    const ProxyCase cases[] = {
        {1, "http=gate:8080;https=gate:8443", {"gate", "8080"}},
        {1, "https=gate:8443;http=relais:3128;ftp=x:21", {"relais", "3128"}},
        {1, "gate:3128", {"gate", "3128"}},
        {1, "HTTP=gate:8080", {"gate", "8080"}},
        {1, "gate:3128;autre", {"gate", "3128;autre"}},  // taken whole without "http="
        {1, "gate", {"gate", "80"}},                     // no port: the usual one
        {1, "", {}},
        {1, std::nullopt, {}},
        {0, "gate:3128", {}},
        {2, "gate:3128", {}},
        {std::nullopt, "gate:3128", {}},
    };
    for (const ProxyCase& c : cases) {
        EXPECT_EQ(ProxyFromSettings(c.enable, c.server),
                  (ProxySettings{c.proxy.first, c.proxy.second, "", ""}))
            << c.server.value_or("(none)");
    }
}

TEST(ProxyDetection, FromTheEnvironment) {
    EXPECT_EQ(ProxyServerFromEnvironment("http://gate:3128/"), "gate:3128");
    EXPECT_EQ(ProxyServerFromEnvironment("http://marie:pw@gate:3128"), "gate:3128");
    EXPECT_EQ(ProxyServerFromEnvironment("gate:8080"), "gate:8080");
    EXPECT_EQ(ProxyServerFromEnvironment("http://"), std::nullopt);
    const std::vector<std::pair<std::string, ProxyCredentials>> credentials = {
        {"http://gate:3128/", {}},
        {"http://marie@gate:3128/", {"marie", ""}},
        {"http://marie:s3cret@gate:3128/", {"marie", "s3cret"}},
        {"marie:a%3Ab%40c%2@gate", {"marie", "a:b@c%2"}},
        {"http://j%C3%A9r%C3%B4me:%E2%82%AC@gate/", {"jérôme", "€"}},
    };
    for (const auto& [value, expected] : credentials) EXPECT_EQ(ProxyCredentialsFromEnvironment(value), expected) << value;

    const Registry registry;
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    EXPECT_EQ(DetectProxy(registry), ProxySettings{});
    setenv("HTTP_PROXY", "http://relais:8080/", 1);
    EXPECT_EQ(DetectProxy(registry), (ProxySettings{"relais", "8080", "", ""}));
    setenv("http_proxy", "http://gate:3128/", 1);
    EXPECT_EQ(DetectProxy(registry), (ProxySettings{"gate", "3128", "", ""}));
    // Credentials in the address go with the proxy, decoded, in whatever script they are.
    setenv("http_proxy", "http://%D0%9F%D1%91%D1%82%D1%80:%D0%BF%D0%B0%D1%80%D0%BE%D0%BB%D1%8C%E2%82%AC@gate:3128/", 1);
    EXPECT_EQ(DetectProxy(registry), (ProxySettings{"gate", "3128", "Пётр", "пароль€"}));
    setenv("http_proxy", "http://marie:пароль€@gate:3128", 1);
    EXPECT_EQ(DetectProxy(registry), (ProxySettings{"gate", "3128", "marie", "пароль€"}));
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
}
