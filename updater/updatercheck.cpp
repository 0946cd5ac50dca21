/*
 * Reads the updater's command line into an UpdaterCommand, builds the bodies of the product check
 * and the updater's own check, and reads the two fields of a reply through ReplyReader. It also
 * joins a package's address.
 */
#include "updater/updatercheck.h"

#include <algorithm>
#include <filesystem>

#include "protocol/replycoding.h"

namespace {

// A product number: 1 to 9 decimal digits.
bool IsProductNumber(const std::string& text) {
    return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

CommandOutcome ReadUpdaterCommand(const std::vector<std::string>& args) {
    // Extra arguments beyond the first two are ignored.
    if (args.size() < 2 || args[0].empty() || args[1].empty()) return EndSilently{};
    UpdaterCommand command;
    command.ProgramPath = args[0];
    // "/opt/Mon?Logiciel/prog" becomes "/opt/Mon Logiciel/prog".
    for (char& c : command.ProgramPath) {
        if (c == '?') c = ' ';
    }
    command.ProductNumber = args[1];
    if (!IsProductNumber(command.ProductNumber)) {
        return CommandProblem{"Le numéro de produit \"" + args[1] +
                              "\" n'est pas un nombre : la mise à jour ne peut pas se faire."};
    }
    // Nine digits at most, so std::stoll cannot overflow here.
    command.productNumber = std::stoll(command.ProductNumber);
    const std::filesystem::path path(command.ProgramPath);
    // A bare "prog" has no parent path and is refused.
    if (!path.has_parent_path() || !path.has_filename()) {
        return CommandProblem{"Le chemin du logiciel \"" + command.ProgramPath +
                              "\" ne désigne pas de dossier : la mise à jour ne peut pas se faire."};
    }
    command.ProgramFolder = path.parent_path().string();
    return command;
}

std::string CommandLinePath(std::string path) {
    std::replace(path.begin(), path.end(), ' ', '?');
    return path;
}

// With UpdaterNumber 101 the body starts "produit=101&version=".
std::string SelfCheckBody() {
    return "produit=" + std::to_string(UpdaterNumber) + "&version=" + UpdaterVersion;
}

std::string ProductCheckBody(const std::string& productNumber) {
    return "produit=" + productNumber + "&version=" + ProductCheckVersion;
}

namespace {

CheckFields ReadFields(const std::string& reply, int64_t number, bool field2OnlyAfterText) {
    ReplyReader reader(reply);
    // With keys 3 and 7 and number 101, the fields are descrambled from 101 + 42 = 143 and 101 +
    // 63 = 164.
    const int64_t keys = static_cast<int64_t>(reader.ResponseKey1) * reader.ResponseKey2;
    CheckFields fields;
    fields.field1 = reader.ReadText(number + 2 * keys);
    // The updater's own check stops after an empty field 1, since that reply may end there.
    if (!field2OnlyAfterText || !fields.field1.empty()) fields.field2 = reader.ReadText(number + 3 * keys);
    return fields;
}

}  // namespace

CheckFields ReadCheckReply(const std::string& reply, int64_t number) {
    return ReadFields(reply, number, false);
}

CheckFields ReadSelfCheckReply(const std::string& reply) {
    return ReadFields(reply, UpdaterNumber, true);
}

std::string PackageAddress(const std::string& baseUrl, const std::string& folder, const std::string& name) {
    // The base is joined as it stands: base "B/", folder "f" and name "n.zip" give "B/f/n.zip".
    return baseUrl + folder + "/" + name;
}
