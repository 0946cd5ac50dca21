#pragma once

// The maker's server: the routes of its scripts and packages, answered on an HttpService.

#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "server/httpservice.h"

#include "server/messagestore.h"
#include "server/serverconfig.h"
#include "server/updatereplies.h"

class MakerServer {
public:
    // Request bodies above this size are refused with 413.
    static constexpr size_t MaxRequestBytes = 64 * 1024;

    MakerServer(ServerConfig config, std::filesystem::path dataFolder, MessageStore& messages);

    // The limits the service must apply: bodies up to MaxRequestBytes, and with a configuration
    // its cap of connections per address and its trusted proxies.
    static HttpLimits Limits();
    static HttpLimits Limits(const ServerConfig& config);

    // The reply to a request: 404 for an unknown address.
    HttpReply Handle(const IncomingRequest& request);

    // The file of packages/ that a package path names ("FOLDER/NAME.zip" or its ".sig"), or
    // nothing when the path would leave packages/ or names no such file.
    std::optional<std::filesystem::path> PackageFile(const std::string& relative) const;

private:
    ReplyKeys Keys();
    HttpReply ProductUpdate(const IncomingRequest& request);
    HttpReply UpdateInfo(const IncomingRequest& request);
    HttpReply Message(const IncomingRequest& request);
    HttpReply Package(const std::string& relative) const;
    HttpReply Health() const;

    ServerConfig config_;
    std::filesystem::path packages_;
    MessageStore& messages_;
    std::mutex randomMutex_;
    std::mt19937 random_;
};
