#pragma once

// "Exporter" without widgets: which form a chosen file gets, the document of the figures in
// that form (the forms of quenby-analyse), and its writing.

#include <string>

#include "workspace/analysisrun.h"
#include "workspace/spreadsheetcsv.h"

enum class ExportFormat { Csv, Json, Png, FrenchCsv };

// The filters of the file dialog, by format: CSV for programs, JSON, PNG, CSV for French
// spreadsheets (UTF-8).
inline constexpr const char* ExportFilters[] = {"CSV pour les programmes (*.csv)", "Données JSON (*.json)",
                                                "Image PNG de la vue (*.png)", "CSV (tableur français) (*.csv)"};
// The order in which the dialog offers them, the first chosen at first.
inline constexpr int ExportFilterOrder[] = {3, 0, 1, 2};

// The form of a file: by its extension when it has a known one, else by the filter chosen; a
// ".csv" file is for French spreadsheets when that filter was chosen.
ExportFormat ExportFormatOf(const std::string& path, const std::string& filter);

// The path with the extension of its form added when it has none of the three.
std::string ExportPath(const std::string& path, ExportFormat format);

// The CSV or JSON document of a run; keyword as the run used it (Windows-1252).
std::string ExportDocument(const RunStore& store, const std::string& keyword, bool removeAccents,
                           ExportFormat format);

// The document of a run with what the run was at its top (the two CSV forms); the JSON and
// PNG forms as above.
std::string ExportDocument(const RunStore& store, const ExportContext& context, ExportFormat format);

// Writes the bytes to the file, replacing it; false with error set when the file could not be
// written whole (checked after closing).
bool WriteExportFile(const std::string& path, const std::string& bytes, std::string& error);
