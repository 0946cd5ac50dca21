#pragma once

// "Exporter" without widgets: which form a chosen file gets, the document of the figures in
// that form (the forms of quenby-analyse), and its writing.

#include <string>

#include "workspace/analysisrun.h"

enum class ExportFormat { Csv, Json, Png };

// The filters of the file dialog, in this order: CSV, JSON, PNG (UTF-8).
inline constexpr const char* ExportFilters[] = {"Tableur CSV (*.csv)", "Données JSON (*.json)",
                                                "Image PNG de la vue (*.png)"};

// The form of a file: by its extension when it has a known one, else by the filter chosen.
ExportFormat ExportFormatOf(const std::string& path, const std::string& filter);

// The path with the extension of its form added when it has none of the three.
std::string ExportPath(const std::string& path, ExportFormat format);

// The CSV or JSON document of a run; keyword as the run used it (Windows-1252).
std::string ExportDocument(const RunStore& store, const std::string& keyword, bool removeAccents,
                           ExportFormat format);

// Writes the bytes to the file, replacing it; false with error set when the file could not be
// written whole (checked after closing).
bool WriteExportFile(const std::string& path, const std::string& bytes, std::string& error);
