/*
 * Recognises the user's files among package paths. Each path is normalised, then matched against
 * the fixed table, the part-file suffix at the top level, and the caller's extra paths, in that
 * order.
 */
#include "protocol/productfiles.h"

#include "text/asciitext.h"

namespace {

std::string Normalised(std::string_view path) {
    std::string out;
    for (const char c : path) out += c == '\\' ? '/' : c;
    while (!out.empty() && out.back() == '/') out.pop_back();
    while (out.rfind("./", 0) == 0) out.erase(0, 2);
    return LowerCaseAscii(out);
}

}  // namespace

std::optional<UsersFile> UsersFileAt(std::string_view relative, const std::vector<std::string>& extra) {
    static const struct {
        const char* name;
        const char* what;
    } kFiles[] = {
        {ProxySettingsFileName, "ses réglages de proxy"},
        {SettingsFileName, "ses réglages"},
        {UpdaterLockFileName, "le verrou de la mise à jour"},
        {OfferPageName, "la page d'annonce de la mise à jour"},
        {HistoryDatabaseName, "l'historique de ses analyses"},
    };
    const std::string path = Normalised(relative);
    for (const auto& file : kFiles) {
        // The name is returned as the package wrote it, not in its normalised form.
        if (path == LowerCaseAscii(file.name)) return UsersFile{std::string(relative), file.what};
    }
    // Part files count only directly in the product's folder, never in a subfolder.
    if (path.find('/') == std::string::npos && path.ends_with(PartFileSuffix))
        return UsersFile{std::string(relative), "une mise à jour en cours de téléchargement"};
    for (const std::string& other : extra) {
        if (path == Normalised(other)) return UsersFile{std::string(relative), "ses réglages"};
    }
    return std::nullopt;
}
