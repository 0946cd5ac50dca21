/*
 * Builds the update check's request body, reads a check reply into an UpdateOffer, wraps its lines
 * in an HTML page, and forms the updater's path and arguments. ReplyReader fields are read in a
 * fixed order. A ShortReply from any read yields an empty offer, and offered is set only once the
 * final field is read.
 */
#include "shell/updateoffer.h"

#include "protocol/replycoding.h"
#include "shell/productinfo.h"

std::string UpdateCheckBody() {
    return "produit=" + std::to_string(ProductNumber) + "&version=" + ProductVersion;
}

UpdateOffer ReadUpdateOffer(const std::string& reply) {
    try {
        ReplyReader reader(reply);
        const int count = reader.ReadNumber();
        if (count == 0) return {};
        UpdateOffer offer;
        offer.major = reader.ReadNumber() != 0;
        // Widened to int64_t before multiplying, so the start shared by every line is computed in
        // 64 bits.
        const int64_t start =
            2 * static_cast<int64_t>(reader.ResponseKey1) * reader.ResponseKey2 + ProductNumber;
        for (int i = 0; i < count; ++i) offer.lines.push_back(reader.ReadText(start));
        reader.ReadText(start);
        offer.offered = true;
        return offer;
    } catch (const ShortReply&) {
        return {};
    }
}

std::string OfferPageText(const UpdateOffer& offer) {
    std::string page = "<html>\r\n";
    for (const std::string& line : offer.lines) page += line + "\r\n";
    return page + "</html>\r\n";
}

std::string UpdaterFile(const std::string& programDir) {
#ifdef _WIN32
    constexpr const char* kName = "morvaneupdater.exe";
    constexpr char kSeparator = '\\';
#else
    constexpr const char* kName = "morvaneupdater";
    constexpr char kSeparator = '/';
#endif
    std::string file = programDir;
    if (file.empty() || file.back() != kSeparator) file += kSeparator;
    return file + kName;
}

std::string UpdaterParameters(const std::string& programPath) {
    std::string path = programPath;
    for (char& c : path) {
        if (c == ' ') c = '?';
    }
    return path + " " + std::to_string(ProductNumber);
}
