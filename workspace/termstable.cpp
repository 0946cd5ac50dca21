#include "workspace/termstable.h"

#include <algorithm>
#include <cstdlib>

#include "text/windows1252.h"
#include "workspace/resultformat.h"

namespace {

TableCell Text(std::string text) {
    return {std::move(text), 0, false, false};
}

TableCell Figure(int64_t value, std::string text) {
    return {std::move(text), static_cast<double>(value), true, true};
}

// A text that sorts by a rank.
TableCell Ranked(int64_t rank, std::string text) {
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
            cells.push_back(Figure(n, n == 0 ? std::string() : std::to_string(n)));
        }
        table.Rows.push_back(std::move(cells));
    }
    return table;
}

TextTable GapTable(const PageResult& page) {
    TextTable table;
    table.Headers = {"Terme", "Cette page", "Autre page", "Densité ici", "Densité autre", "Écart"};
    const auto density = [](int32_t tenths) { return Figure(tenths, TenthsText(tenths) + " %"); };
    for (const GapTerm& term : page.Gap) {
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
    if (column < 0 || column >= static_cast<int>(table.Headers.size())) return;
    const auto c = static_cast<size_t>(column);
    std::stable_sort(table.Rows.begin(), table.Rows.end(),
                     [c, ascending](const std::vector<TableCell>& a, const std::vector<TableCell>& b) {
                         const TableCell& x = ascending ? a[c] : b[c];
                         const TableCell& y = ascending ? b[c] : a[c];
                         return x.IsFigure ? x.Key < y.Key : x.Text < y.Text;
                     });
}
