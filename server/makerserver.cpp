#include "server/makerserver.h"


#include "protocol/makerrequest.h"
#include "protocol/serveraddress.h"
#include "text/windows1252.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBinary = "application/octet-stream";

HttpReply Refused(int status, const std::string& why) {
    return HttpReply{status, "text/plain", why + "\n", std::nullopt};
}

// A product number: 1 to 9 decimal digits.
std::optional<int> NumberOf(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

struct CheckRequest {
    int produit;
    Version version;
};

// produit and version of an update check, or the reply 400 that says what is wrong.
std::optional<CheckRequest> ReadCheck(const IncomingRequest& request, HttpReply& refused) {
    const auto form = DecodeForm(request.body);
    const auto produit = form.find("produit");
    const auto version = form.find("version");
    if (produit == form.end() || version == form.end()) {
        refused = Refused(400, "produit and version are required");
        return std::nullopt;
    }
    const std::optional<int> number = NumberOf(produit->second);
    const std::optional<Version> parsed = ParseVersion(version->second);
    if (!number || !parsed) {
        refused = Refused(400, "produit must be a number and version a dotted number");
        return std::nullopt;
    }
    return CheckRequest{*number, *parsed};
}

bool IsPackageName(const std::string& name) {
    const auto endsWith = [&](std::string_view suffix) {
        return name.size() > suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return endsWith(".zip") || endsWith(".zip.sig");
}

}  // namespace

MakerServer::MakerServer(ServerConfig config, fs::path dataFolder, MessageStore& messages)
    : config_(std::move(config)),
      packages_(std::move(dataFolder) / "packages"),
      messages_(messages),
      random_(std::random_device{}()) {}

ReplyKeys MakerServer::Keys() {
    if (config_.keys) return {config_.keys->first, config_.keys->second};
    const std::lock_guard<std::mutex> lock(randomMutex_);
    std::uniform_int_distribution<int> key(0, 255);
    return {key(random_), key(random_)};
}

HttpLimits MakerServer::Limits() {
    HttpLimits limits;
    limits.maxBody = MaxRequestBytes;
    return limits;
}

HttpLimits MakerServer::Limits(const ServerConfig& config) {
    HttpLimits limits = Limits();
    limits.connectionsPerAddress = config.perAddress.connections;
    limits.trustedProxies = config.trustedProxies;
    return limits;
}

HttpReply MakerServer::Handle(const IncomingRequest& request) {
    const std::string packages = std::string("/") + UpdatePath;
    if (request.method == "POST") {
        if (request.path == "/update/updateproduit.php") return ProductUpdate(request);
        if (request.path == packages + "updateINFO.php") return UpdateInfo(request);
        if (request.path == std::string("/") + ServicePath + "message.php") return Message(request);
    } else if (request.method == "GET" || request.method == "HEAD") {
        if (request.path == "/health") return Health();
        if (request.path == std::string("/") + ServicePath + "connectINFO.php")
            return HttpReply{200, "text/html", config_.infoPage, std::nullopt};
        if (request.path.size() > packages.size() && request.path.compare(0, packages.size(), packages) == 0)
            return Package(request.path.substr(packages.size()));
    }
    return Refused(404, "not found");
}

HttpReply MakerServer::ProductUpdate(const IncomingRequest& request) {
    HttpReply refused;
    const std::optional<CheckRequest> check = ReadCheck(request, refused);
    if (!check) return refused;
    return HttpReply{200, kBinary, ProductUpdateReply(config_, check->produit, check->version, Keys()),
                     std::nullopt};
}

HttpReply MakerServer::UpdateInfo(const IncomingRequest& request) {
    HttpReply refused;
    const std::optional<CheckRequest> check = ReadCheck(request, refused);
    if (!check) return refused;
    const std::optional<std::string> reply = UpdateInfoReply(config_, check->produit, check->version, Keys());
    if (!reply) return Refused(404, "no such product");
    return HttpReply{200, kBinary, *reply, std::nullopt};
}

HttpReply MakerServer::Message(const IncomingRequest& request) {
    const auto form = DecodeForm(request.body);
    const auto user = form.find("Usr");
    const auto text = form.find("Msg");
    if (user == form.end() || text == form.end()) return Refused(400, "Usr and Msg are required");
    // The program sends its text in Windows-1252; the store keeps UTF-8. The reply comes only
    // once the message is committed.
    try {
        // The cap is counted in the store, the same for every instance.
        const unsigned cap = config_.perAddress.messagesPerMinute;
        if (const std::optional<unsigned> wait =
                cap == 0 ? std::nullopt : messages_.WaitBeforeNext(request.remoteAddress, cap)) {
            return HttpReply{429, "text/plain", "too many messages from this address\n", std::nullopt,
                             "past the cap of " + std::to_string(cap) + " messages a minute per address", *wait};
        }
        messages_.Add(Windows1252ToUtf8(user->second), request.remoteAddress, Windows1252ToUtf8(text->second));
    } catch (const StoreUnavailable& e) {
        return HttpReply{503, "text/plain", "messages cannot be stored for now\n", std::nullopt,
                         std::string("message not stored: ") + e.what(), 5};
    } catch (const StoreError& e) {
        return HttpReply{500, "text/plain", "the message could not be stored\n", std::nullopt,
                         std::string("message not stored: ") + e.what()};
    }
    return HttpReply{200, "text/plain", "OK", std::nullopt};
}

HttpReply MakerServer::Health() const {
    // The configuration was read before the server started listening: only the store may be
    // missing.
    if (!messages_.Ready())
        return HttpReply{503, "text/plain", "database unavailable\n", std::nullopt, "database unavailable"};
    HttpReply ready{200, "text/plain", "ready\n", std::nullopt};
    ready.quiet = true;
    return ready;
}

std::optional<fs::path> MakerServer::PackageFile(const std::string& relative) const {
    if (relative.empty() || relative.front() == '/' ||
        relative.find_first_of(std::string("\\:\0", 3)) != std::string::npos)
        return std::nullopt;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string segment = relative.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
        start = end + 1;
    }
    if (!IsPackageName(relative)) return std::nullopt;
    std::error_code ec;
    const fs::path root = fs::canonical(packages_, ec);
    if (ec) return std::nullopt;
    // Symbolic links resolved: the file itself must lie below packages/.
    const fs::path file = fs::canonical(packages_ / relative, ec);
    if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
    const fs::path inside = file.lexically_relative(root);
    if (inside.empty() || *inside.begin() == "..") return std::nullopt;
    return file;
}

HttpReply MakerServer::Package(const std::string& relative) const {
    const std::optional<fs::path> file = PackageFile(relative);
    if (!file) return Refused(404, "no such package");
    return HttpReply{200, kBinary, {}, *file};
}
