/*
 * Works out which export form a chosen file gets, builds the document in that form and writes it
 * to disk. ExportFormatOf and ExportPath settle the form and the final path from the dialog's
 * answer. One of the two ExportDocument overloads turns the run into bytes, and WriteExportFile
 * stores them through a temporary file, turning errno into a French message when a step fails.
 */
#include "workspace/exportfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/asciitext.h"
#include "workspace/runreport.h"

namespace {

// FrenchCsv shares ".csv" with Csv, so an extension alone can never select it; ExportFormatOf
// decides that from the filter.
const char* ExtensionOf(ExportFormat format) {
    switch (format) {
        case ExportFormat::Csv:
        case ExportFormat::FrenchCsv:
            return ".csv";
        case ExportFormat::Json:
            return ".json";
        case ExportFormat::Png:
            return ".png";
    }
    return "";
}

}  // namespace

// The extension wins over the filter, and the match ignores case. For example, "Rapport.CSV" with
// ExportFilters[3] lowers to "rapport.csv", matches ".csv" and gives FrenchCsv. The same path with
// ExportFilters[1] gives Csv, because a known extension overrides the JSON filter.
ExportFormat ExportFormatOf(const std::string& path, const std::string& filter) {
    const std::string lower = LowerCaseAscii(path);
    const bool french = filter == ExportFilters[3];
    for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::Json, ExportFormat::Png}) {
        if (lower.ends_with(ExtensionOf(format)))
            return format == ExportFormat::Csv && french ? ExportFormat::FrenchCsv : format;
    }
    // With no known extension, the chosen filter decides; an unknown filter falls through to Csv.
    if (french) return ExportFormat::FrenchCsv;
    if (filter == ExportFilters[1]) return ExportFormat::Json;
    if (filter == ExportFilters[2]) return ExportFormat::Png;
    return ExportFormat::Csv;
}

// Like ExportFormatOf, the check ignores case: "a.JSON" in Json form stays as it is, and "a"
// becomes "a.json". A path ending in another form's extension still gets this one added, so
// "a.csv" in Json form becomes "a.csv.json".
std::string ExportPath(const std::string& path, ExportFormat format) {
    return LowerCaseAscii(path).ends_with(ExtensionOf(format)) ? path : path + ExtensionOf(format);
}

std::string ExportDocument(const RunStore& store, const std::string& keyword, bool removeAccents,
                           ExportFormat format) {
    // Any form other than Json, Png included, gets the CSV report here.
    return format == ExportFormat::Json ? JsonReport(store, keyword, removeAccents) : CsvReport(store);
}

std::string ExportDocument(const RunStore& store, const ExportContext& context, ExportFormat format) {
    switch (format) {
        case ExportFormat::Csv:
            return PlainCsvExport(store, context);
        case ExportFormat::FrenchCsv:
            return FrenchCsvExport(store, context);
        default:
            return JsonReport(store, context.Keyword, context.RemoveAccents);
    }
}

namespace {

// Why a file could not be written, in the program's words.
std::string WriteFailure(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "accès refusé";
        case ENOSPC:
        case EDQUOT:
            return "plus de place sur le disque";
        case ENOENT:
        case ENOTDIR:
            return "le dossier n'existe pas";
        case EROFS:
            return "le disque est en lecture seule";
        case EISDIR:
            return "un dossier porte ce nom";
        default:
            return "erreur du système " + std::to_string(error);
    }
}

}  // namespace

// The temporary file sits beside the target under the same name plus ".partiel". The rename only
// happens after every byte was written and the file was closed without error. Any failure removes
// the temporary file and leaves whatever was already at the path untouched.
bool WriteExportFile(const std::string& path, const std::string& bytes, std::string& error) {
    // Written whole under a name of its own, then put in place: a failure leaves no cut file.
    const std::string partial = path + ".partiel";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        error = WriteFailure(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // errno is copied right after fwrite and again after fclose, because each later call may
    // overwrite it.
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    const int closeErrno = errno;
    if (!written || !closed || std::rename(partial.c_str(), path.c_str()) != 0) {
        // The message reflects the first step that failed: the write, then the close, then the
        // rename (whose errno is still current).
        error = WriteFailure(!written ? writeErrno : !closed ? closeErrno : errno);
        std::remove(partial.c_str());
        return false;
    }
    return true;
}
