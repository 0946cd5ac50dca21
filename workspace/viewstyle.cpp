/*
 * Builds the fonts, captions, result grids and page lists that the views share. Each function
 * creates and configures one widget or value from its arguments. The only shared fixed value is
 * the row height used by the grids.
 */
#include "workspace/viewstyle.h"

#include <algorithm>

#include "engine/procedureanalyse.h"

namespace {

constexpr int kRowHeight = 17;

}  // namespace

QColor ToColour(const Rgb& rgb) {
    return {rgb.r, rgb.g, rgb.b};
}

QFont TahomaPixels(int pixels, bool bold) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont ArialPixels(int pixels, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QString Utf8(std::string_view text) {
    // The explicit size is passed because a string_view need not end with a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

GridWidget* ResultGrid(QWidget* parent, int columns) {
    auto* grid = new GridWidget(parent);
    // Row 0 is the header, so ElementRows is read at indices 1 through DisplayRowCount and must
    // hold at least DisplayRowCount + 1 entries.
    grid->SetSize(columns, DisplayRowCount + 1);
    grid->SetFixed(1, 1);
    grid->SetCellFont(TahomaPixels(11));
    grid->SetFixedFont(TahomaPixels(11, true));
    grid->SetDefaultRowHeight(kRowHeight);
    for (int r = 1; r <= DisplayRowCount; ++r) grid->SetCell(0, r, QString::fromLatin1(ElementRows[r].Label));
    return grid;
}

Label* CaptionAt(QWidget* parent, const QString& text, int x, int y, bool bold) {
    auto* label = new Label(text, parent);
    label->setFont(ArialPixels(12, bold));
    label->move(x, y);
    // The label fits its text when created; an empty caption stays small until a Layout sets its
    // geometry.
    label->adjustSize();
    return label;
}

QLabel* PanelTitle(QWidget* panel, const QString& text) {
    auto* title = new QLabel(text, panel);
    title->setFont(ArialPixels(12, true));
    title->move(16, 10);
    title->adjustSize();
    return title;
}

void OfferPages(QComboBox* list, const QStringList& urls, int selected) {
    // The blocker silences the list during clear, add and select, and restores its signals when it
    // goes out of scope.
    const QSignalBlocker quiet(list);
    list->clear();
    for (int i = 0; i < urls.size(); ++i) {
        list->addItem(urls[i]);
        list->setItemData(i, urls[i], Qt::ToolTipRole);
    }
    // A selected value of -1 (none) becomes 0, the first page.
    list->setCurrentIndex(std::max(0, selected));
}
