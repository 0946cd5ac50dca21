#pragma once

// What the "Mots fréquents" screen shows, without widgets: the tables of one page's frequent
// terms, of the terms the other page uses more, and of its checks, each cell with the key it
// sorts by, and their sorting.

#include <string>
#include <vector>

#include "engine/wordforms.h"
#include "workspace/analysisrun.h"

struct TableCell {
    std::string Text;       // UTF-8
    double Key = 0;         // the sort key of a figure
    bool IsFigure = false;  // sorted by Key rather than by Text
    bool RightAligned = false;
};

struct TextTable {
    std::vector<std::string> Headers;  // UTF-8
    std::vector<std::vector<TableCell>> Rows;
};

// Terme, Nombre, Densité, then the count per display row (empty where the term does not occur).
TextTable TermsTable(const PageResult& page);

// The frequent terms gathered by French word form: Forme (the most frequent form), Nombre,
// Densité (of the forms together), Formes trouvées (each with its count). A term of several
// words stays on its own.
TextTable GroupedTermsTable(const PageResult& page, FrenchStemmer& stemmer);

// Terme, Cette page, Autre page, Densité ici, Densité autre, Écart (of the densities): the terms
// of a higher density on the other page.
TextTable GapTable(const PageResult& page);

// Gravité, Contrôle.
TextTable ChecksTable(const PageResult& page);

// Sorts the rows by one column, figures by their value and texts byte by byte; rows that
// compare equal keep their order.
void SortTable(TextTable& table, int column, bool ascending);
