/*
 * Publishes a new product or updater version into a data folder by editing server.json, copying
 * the package (with a signature file when a key is given) under packages/ and, for a product,
 * writing its offer page. Each new file is written first under a candidate or .new name. The
 * candidate configuration is checked with LoadServerConfig, and only then do the package,
 * signature, offer and finally server.json take their places. The candidate and .new names are
 * removed after success and after any exception.
 */
#include "server/publishing.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/packagesignature.h"
#include "protocol/packagestatement.h"
#include "protocol/versions.h"
#include "server/serverconfig.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Parses the whole file, turning a missing file or a parse error into a ConfigError that names the
// file.
json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw ConfigError(file, "missing");
    try {
        return json::parse(in);
    } catch (const json::exception& e) {
        throw ConfigError(file, std::string("not valid JSON: ") + e.what());
    }
}

// Writes the text under the file's name followed by ".new", whole or not at all; that name.
fs::path WriteBeside(const fs::path& file, const std::string& text) {
    const fs::path temporary = file.string() + ".new";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // The stream's state after close covers the writes and the flush, so a short or failed write
    // is reported here and the caller never renames a partial file.
    if (!out) throw ConfigError(file, "cannot be written");
    return temporary;
}

// fs::rename replaces an existing file, so the old text stays in place until the finished copy
// takes its name.
void WriteText(const fs::path& file, const std::string& text) {
    fs::rename(WriteBeside(file, text), file);
}

// The signature file of a stored package: its statement for the number and version, signed.
std::string SignedStatementOf(const fs::path& package, int64_t number, const std::string& version,
                              const std::string& secretKey) {
    // The size and SHA-256 that are signed are those of the file given; a file that cannot be read
    // ends in ConfigError.
    const std::optional<FileDigest> digest = DigestFile(package);
    if (!digest) throw ConfigError(package, "cannot be read");
    const PackageStatement statement{number, version, digest->size, digest->sha256};
    return SignatureFileText(statement, SignText(StatementText(statement), secretKey));
}

}  // namespace

// A fixed HTML page naming the version in its title and heading, used when the publication brings
// no offer page of its own.
std::string DefaultOfferPage(const std::string& version) {
    return "<html>\n<head><meta charset=\"utf-8\"><title>Quenby Ardentis " + version +
           "</title></head>\n<body style=\"font-family:Arial; font-size:13px\">\n"
           "<h2 style=\"color:#52709f\">Quenby Ardentis " +
           version +
           " est disponible</h2>\n<p>Cette version corrige des défauts et améliore l'analyse de vos "
           "pages.</p>\n"
           "<p>La mise à jour prend moins d'une minute. Vos réglages sont conservés.</p>\n</body>\n</html>\n";
}

void Publish(const fs::path& dataFolder, const Publication& publication) {
    const fs::path configFile = dataFolder / "server.json";
    if (!ParseVersion(publication.version))
        throw ConfigError(configFile, "the version \"" + publication.version + "\" is not a dotted number");
    if (!fs::is_regular_file(publication.package)) throw ConfigError(publication.package, "missing");
    const ServerConfig current = LoadServerConfig(dataFolder);
    json config = ReadJson(configFile);
    const char* part = publication.updater ? "updater" : "product";
    // The package file is named after the number already configured for the part, which publishing
    // never changes: product number 41 and version 2.3 give packages/v2.3/41.zip.
    const std::string number =
        std::to_string(publication.updater ? current.updater.number : current.product.number);
    const std::string folder = (publication.updater ? "u" : "v") + publication.version;

    config[part]["version"] = publication.version;
    config[part]["package"] = folder;
    // The new configuration and offer page are tried under names of their own, and take their
    // places only once the server would accept them.
    const fs::path candidate = dataFolder / "server.json.candidate";
    const std::string offerName = "offre-" + publication.version + ".html";
    const fs::path candidateOffer = dataFolder / (offerName + ".candidate");
    const fs::path target = dataFolder / "packages" / folder / (number + ".zip");
    const fs::path signature = target.string() + ".sig";
    const fs::path newTarget = target.string() + ".new";
    // Removes each temporary name this publication may leave and ignores the ones that do not
    // exist; it runs after success as well as after failure.
    const auto discard = [&] {
        std::error_code ec;
        for (const fs::path& file :
             {candidate, candidateOffer, newTarget, fs::path(signature.string() + ".new")})
            fs::remove(file, ec);
    };
    if (!publication.updater) {
        config[part]["major"] = publication.major;
        std::string page = DefaultOfferPage(publication.version);
        if (publication.offer) {
            std::ifstream in(*publication.offer, std::ios::binary);
            if (!in) throw ConfigError(*publication.offer, "cannot be read");
            page.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        WriteText(candidateOffer, page);
        // The candidate configuration points at the candidate offer, so the check below reads the
        // very page that will be published.
        config[part]["offer"] = candidateOffer.filename().string();
    }
    // Whatever fails on the way, no candidate is left behind.
    try {
        WriteText(candidate, config.dump(2) + "\n");
        // Loads the candidate as the server would, with pages relative to dataFolder; a
        // ConfigError here stops the publication before any package or page has moved.
        LoadServerConfig(dataFolder, candidate);

        // The package and its signature are made under names of their own and take their places
        // one right after the other, so that a package published again never stands half-copied.
        fs::create_directories(target.parent_path());
        fs::copy_file(publication.package, newTarget, fs::copy_options::overwrite_existing);
        if (publication.secretKey) {
            const fs::path newSignature =
                WriteBeside(signature, SignedStatementOf(newTarget, std::stoll(number), publication.version,
                                                         *publication.secretKey));
            fs::rename(newTarget, target);
            fs::rename(newSignature, signature);
        } else {
            // Without a key an older signature is removed before the new package appears, so a
            // stale signature never stands beside it; a signature file that does not exist is not
            // an error.
            fs::remove(signature);
            fs::rename(newTarget, target);
        }
        if (!publication.updater) {
            fs::rename(candidateOffer, dataFolder / offerName);
            // The configuration switches to the offer's final name only after the rename, and
            // server.json is written last, so it never names a package or page that is not yet in
            // place.
            config[part]["offer"] = offerName;
        }
        WriteText(configFile, config.dump(2) + "\n");
    } catch (...) {
        discard();
        throw;
    }
    discard();
}
