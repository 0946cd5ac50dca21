/*
 * Reads server.json or a candidate file and the pages it names, checks every field and builds a
 * ServerConfig, throwing a ConfigError with the file and the problem at the first fault. Small
 * helpers fetch a member and check its type and range, naming the dotted path such as
 * product.number in the message. Texts that replies will carry are test-encoded with ReplyWriter,
 * so a page or version that cannot be sent fails at load instead of at the first request.
 */
#include "server/serverconfig.h"

#include <arpa/inet.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "protocol/replycoding.h"
#include "server/messagestore.h"
#include "text/asciitext.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Reads a named page whole in binary mode. The file must be a regular file of at most
// MaxPageBytes, and namedIn is the configuration that refers to it.
std::string ReadFileBounded(const fs::path& file, const fs::path& namedIn) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        throw ConfigError(file, "missing (named in " + namedIn.string() + ")");
    if (fs::file_size(file, ec) > MaxPageBytes)
        throw ConfigError(file, "larger than " + std::to_string(MaxPageBytes) + " bytes");
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets eofbit together with failbit, which counts as success; only a stop
    // before the end is a read error.
    if (!in.good() && !in.eof()) throw ConfigError(file, "cannot be read");
    return bytes;
}

// Throws unless object is a JSON object holding name; where is the dotted path used in the
// message.
const json& Member(const json& object, const char* name, const fs::path& file, const std::string& where) {
    if (!object.is_object() || !object.contains(name))
        throw ConfigError(file, where + " has no \"" + name + "\"");
    return object.at(name);
}

int Number(const json& object, const char* name, const fs::path& file, const std::string& where) {
    const json& value = Member(object, name, file, where);
    // The value is range-checked as long long before the conversion to int, so a huge number fails
    // the check instead of wrapping into range.
    if (!value.is_number_integer() || value.get<long long>() < 1 || value.get<long long>() > MaxReplyNumber)
        throw ConfigError(file, where + "." + name + " must be a whole number from 1 to 65280");
    return value.get<int>();
}

std::string Text(const json& object, const char* name, const fs::path& file, const std::string& where) {
    const json& value = Member(object, name, file, where);
    // A value that is not a string, or is an empty one, is rejected; an absent one has already
    // failed in Member.
    if (!value.is_string() || value.get<std::string>().empty())
        throw ConfigError(file, where + "." + name + " must be a non-empty text");
    return value.get<std::string>();
}

Version VersionOf(const std::string& text, const fs::path& file, const std::string& where) {
    const std::optional<Version> version = ParseVersion(text);
    if (!version) throw ConfigError(file, where + ".version \"" + text + "\" is not a dotted number");
    return *version;
}

// A package folder is one plain name below packages/.
std::string PackageOf(const json& object, const fs::path& file, const std::string& where) {
    std::string package = Text(object, "package", file, where);
    // Rejecting the dot names and every separator keeps the folder directly below packages/:
    // "../x", "a/b" and "C:x" all fail, and the empty name has already failed in Text.
    if (package == "." || package == ".." || package.find_first_of("/\\:") != std::string::npos)
        throw ConfigError(file, where + ".package must be one folder name");
    return package;
}

// Every text a reply carries must survive the scrambling, whatever the keys.
void CheckEncodable(const std::string& text, const fs::path& file, const std::string& what) {
    try {
        // A throwaway writer with keys 0 and 0 and start 1; any exception it raises while encoding
        // marks the text as unsendable.
        ReplyWriter probe(0, 0);
        probe.WriteText(text, 1);
    } catch (const std::exception& e) {
        throw ConfigError(file, what + " cannot be sent: " + e.what());
    }
}

}  // namespace

ServerConfig LoadServerConfig(const fs::path& dataFolder, const fs::path& configFile) {
    // An empty configFile means the data folder's server.json; page names inside it are taken
    // relative to dataFolder even when the file read is a candidate.
    const fs::path file = configFile.empty() ? dataFolder / "server.json" : configFile;
    json root;
    {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) throw ConfigError(file, "missing");
        std::ifstream in(file);
        try {
            root = json::parse(in);
        } catch (const json::exception& e) {
            throw ConfigError(file, std::string("not valid JSON: ") + e.what());
        }
    }
    if (!root.is_object()) throw ConfigError(file, "must hold a JSON object");

    ServerConfig config;
    const json& product = Member(root, "product", file, "the configuration");
    config.product.number = Number(product, "number", file, "product");
    config.product.version = Text(product, "version", file, "product");
    config.product.parsedVersion = VersionOf(config.product.version, file, "product");
    // major is optional and stays false when absent; when present it must be a JSON boolean.
    if (product.contains("major")) {
        if (!product.at("major").is_boolean()) throw ConfigError(file, "product.major must be true or false");
        config.product.major = product.at("major").get<bool>();
    }
    config.product.package = PackageOf(product, file, "product");
    const fs::path offer = dataFolder / Text(product, "offer", file, "product");
    config.product.offerLines = SplitLines(ReadFileBounded(offer, file), true);
    // The offer must have from 1 to MaxReplyNumber lines, each of them encodable, and the error
    // messages number the lines from 1.
    if (config.product.offerLines.empty())
        throw ConfigError(offer, "empty: an offer needs at least one line");
    if (config.product.offerLines.size() > static_cast<size_t>(MaxReplyNumber))
        throw ConfigError(offer, "more than 65280 lines");
    for (size_t i = 0; i < config.product.offerLines.size(); ++i)
        CheckEncodable(config.product.offerLines[i], offer, "line " + std::to_string(i + 1));

    const json& updater = Member(root, "updater", file, "the configuration");
    config.updater.number = Number(updater, "number", file, "updater");
    config.updater.version = Text(updater, "version", file, "updater");
    config.updater.parsedVersion = VersionOf(config.updater.version, file, "updater");
    config.updater.package = PackageOf(updater, file, "updater");
    // The numbers must differ because update replies pick the updater or the product branch by the
    // number alone.
    if (config.updater.number == config.product.number)
        throw ConfigError(file, "product and updater must have different numbers");

    for (const std::string* text : {&config.product.version, &config.product.package, &config.updater.version,
                                    &config.updater.package}) {
        CheckEncodable(*text, file, "\"" + *text + "\"");
    }

    // info is required, and its page is kept exactly as read instead of being split into lines.
    config.infoPage = ReadFileBounded(dataFolder / Text(root, "info", file, "the configuration"), file);

    if (root.contains("keys")) {
        const json& keys = root.at("keys");
        const auto isKey = [](const json& k) {
            return k.is_number_integer() && k.get<long long>() >= 0 && k.get<long long>() <= 255;
        };
        // Exactly two integers, each from 0 to 255; when the member is absent, keys stays empty.
        if (!keys.is_array() || keys.size() != 2 || !isKey(keys[0]) || !isKey(keys[1]))
            throw ConfigError(file, "keys must be two whole numbers from 0 to 255");
        config.keys = std::pair{keys[0].get<int>(), keys[1].get<int>()};
    }

    if (root.contains("database")) {
        const json& database = root.at("database");
        if (!database.is_string() || !IsPostgresAddress(database.get<std::string>()))
            throw ConfigError(file, "database must be a PostgreSQL address (postgresql://...)");
        config.database = database.get<std::string>();
    }
    if (root.contains("limits")) {
        const json& limits = root.at("limits");
        if (!limits.is_object()) throw ConfigError(file, "limits must be an object");
        // Sets value only when the limit is present, so an absent limit keeps its AddressLimits
        // default; 0 is accepted.
        const auto cap = [&](const char* name, unsigned& value) {
            if (!limits.contains(name)) return;
            const json& number = limits.at(name);
            if (!number.is_number_integer() || number.get<long long>() < 0 || number.get<long long>() > 1000000)
                throw ConfigError(file, std::string("limits.") + name + " must be a whole number from 0 to 1000000");
            value = number.get<unsigned>();
        };
        cap("connectionsPerAddress", config.perAddress.connections);
        cap("messagesPerMinute", config.perAddress.messagesPerMinute);
    }
    if (root.contains("trustedProxies")) {
        const json& proxies = root.at("trustedProxies");
        if (!proxies.is_array()) throw ConfigError(file, "trustedProxies must be a list of IP addresses");
        for (const json& proxy : proxies) {
            // Kept in the form the server writes a peer's address in.
            unsigned char binary[16];
            char normal[INET6_ADDRSTRLEN] = {};
            // An entry that is not a string becomes empty text, which both parsers reject, so it
            // fails with its JSON shown in the message.
            const std::string text = proxy.is_string() ? proxy.get<std::string>() : std::string();
            // IPv4 is tried first, and inet_ntop then gives the canonical text, so
            // "0:0:0:0:0:0:0:1" is stored as "::1"; the 16-byte buffer fits either family.
            if (inet_pton(AF_INET, text.c_str(), binary) == 1) {
                inet_ntop(AF_INET, binary, normal, sizeof normal);
            } else if (inet_pton(AF_INET6, text.c_str(), binary) == 1) {
                inet_ntop(AF_INET6, binary, normal, sizeof normal);
            } else {
                throw ConfigError(file, "trustedProxies: " + proxy.dump() + " is not an IP address");
            }
            config.trustedProxies.emplace_back(normal);
        }
    }
    return config;
}
