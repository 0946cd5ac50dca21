/*
 * Turns one PageResult into the widget-free tables of the terms screen. Each cell carries its
 * UTF-8 text and, for figures and ranks, a numeric key that SortTable compares instead of the
 * text. TermsTable and GapTable list terms in stored order. GroupedTermsTable merges single-word
 * terms by French word form through GroupForms and orders the rows by count, highest first.
 * ChecksTable pairs each check with its severity rank.
 */
#include "workspace/termstable.h"

#include <algorithm>
#include <cstdlib>

#include "text/windows1252.h"
#include "workspace/resultformat.h"

namespace {

// Left aligned, sorted byte by byte on its text; the key stays 0.
TableCell Text(std::string text) {
    return {std::move(text), 0, false, false};
}

// The shown text may differ from the value: a density of 25 tenths shows as its TenthsText plus "
// %" but sorts as 25. Figures are right aligned.
TableCell Figure(int64_t value, std::string text) {
    return {std::move(text), static_cast<double>(value), true, true};
}

// A text that sorts by a rank.
TableCell Ranked(int64_t rank, std::string text) {
    // Left aligned like a text, yet sorted by the rank rather than by its words.
    return {std::move(text), static_cast<double>(rank), true, false};
}

TableCell Figure(int64_t value) {
    return Figure(value, std::to_string(value));
}

}  // namespace

TextTable TermsTable(const PageResult& page) {
    TextTable table;
    table.Headers = {"Terme", "Nombre", "Densité"};
    for (int row = 1; row <= DisplayRowCount; ++row) table.Headers.emplace_back(ElementRows[row].Label);
    for (const Term& term : page.Terms) {
        std::vector<TableCell> cells = {Text(Windows1252ToUtf8(term.Text)), Figure(term.Count),
                                        Figure(term.DensityTenths, TenthsText(term.DensityTenths) + " %")};
        for (int row = 1; row <= DisplayRowCount; ++row) {
            const int32_t n = term.Rows[row];
            // A zero count shows as an empty cell but still sorts as 0.
            cells.push_back(Figure(n, n == 0 ? std::string() : std::to_string(n)));
        }
        table.Rows.push_back(std::move(cells));
    }
    return table;
}

TextTable GroupedTermsTable(const PageResult& page, FrenchStemmer& stemmer) {
    TextTable table;
    table.Headers = {"Forme", "Nombre", "Densité", "Formes trouvées"};
    std::vector<std::string> words;
    std::vector<int32_t> counts;
    std::vector<std::pair<int64_t, std::vector<TableCell>>> rows;  // by count
    for (const Term& term : page.Terms) {
        // A space marks a term of several words: it keeps its own row, repeats its text as its
        // only form and is kept out of GroupForms.
        if (term.Text.find(' ') != std::string::npos) {
            rows.push_back({term.Count, {Text(Windows1252ToUtf8(term.Text)), Figure(term.Count),
                                         Figure(term.DensityTenths, TenthsText(term.DensityTenths) + " %"),
                                         Text(Windows1252ToUtf8(term.Text))}});
            continue;
        }
        // words and counts stay parallel, one index per single-word term.
        words.push_back(term.Text);
        counts.push_back(term.Count);
    }
    for (const FormGroup& group : GroupForms(stemmer, words, counts)) {
        // The density of a group is that of its forms together.
        int32_t tenths = 0;
        // Every term of the page is searched for each group, so the work grows with groups times
        // terms; forms at 12 and 5 tenths give a group density of 17.
        for (const Term& term : page.Terms) {
            if (std::find(group.Forms.begin(), group.Forms.end(), term.Text) != group.Forms.end()) tenths += term.DensityTenths;
        }
        std::string forms;
        for (size_t i = 0; i < group.Forms.size(); ++i) {
            if (i > 0) forms += ", ";
            forms += Windows1252ToUtf8(group.Forms[i]) + " (" + std::to_string(group.FormCounts[i]) + ")";
        }
        // The shown form is the group's first form, or its key when it has none.
        rows.push_back({group.Count, {Text(Windows1252ToUtf8(group.Forms.empty() ? group.Key : group.Forms.front())),
                                      Figure(group.Count), Figure(tenths, TenthsText(tenths) + " %"), Text(forms)}});
    }
    // Highest count first; equal counts keep insertion order, which puts terms of several words
    // before groups.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& row : rows) table.Rows.push_back(std::move(row.second));
    return table;
}

TextTable GapTable(const PageResult& page) {
    TextTable table;
    table.Headers = {"Terme", "Cette page", "Autre page", "Densité ici", "Densité autre", "Écart"};
    const auto density = [](int32_t tenths) { return Figure(tenths, TenthsText(tenths) + " %"); };
    for (const GapTerm& term : page.Gap) {
        // Positive when the other page is denser: 12 tenths here against 30 there gives 18.
        const int32_t difference = term.DensityTenths[1] - term.DensityTenths[0];
        table.Rows.push_back({Text(Windows1252ToUtf8(term.Text)), Figure(term.Count[0]), Figure(term.Count[1]),
                              density(term.DensityTenths[0]), density(term.DensityTenths[1]),
                              Figure(difference, (difference < 0 ? "-" : "") + TenthsText(std::abs(difference)) + " %")});
    }
    return table;
}

TextTable ChecksTable(const PageResult& page) {
    TextTable table;
    table.Headers = {"Gravité", "Contrôle"};
    for (const PageCheck& check : page.Checks) {
        // Errors first when sorted up.
        table.Rows.push_back({Ranked(static_cast<int64_t>(check.Severity), SeverityText(check.Severity)),
                              Text(CheckText(check))});
    }
    return table;
}

void SortTable(TextTable& table, int column, bool ascending) {
    // A column outside the headers, such as -1, leaves the rows untouched.
    if (column < 0 || column >= static_cast<int>(table.Headers.size())) return;
    const auto c = static_cast<size_t>(column);
    std::stable_sort(table.Rows.begin(), table.Rows.end(),
                     [c, ascending](const std::vector<TableCell>& a, const std::vector<TableCell>& b) {
                         // Swapping the operands for a descending sort keeps a strict ordering, so
                         // stable_sort keeps equal rows in their order in both directions.
                         const TableCell& x = ascending ? a[c] : b[c];
                         const TableCell& y = ascending ? b[c] : a[c];
                         // Each column here holds one kind of cell, so the first operand decides
                         // between key and text.
                         return x.IsFigure ? x.Key < y.Key : x.Text < y.Text;
                     });
}
