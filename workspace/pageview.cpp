/*
 * Fills the Page screen: a combo of the run's pages drives a two-column table that PageInfoTable
 * builds from the chosen PageResult. Choosing a page, or calling ShowPages, rebuilds the table and
 * lays it out again, and WhenPageChosen lets the caller hear the user's choices.
 */
#include "workspace/pageview.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

#include "platform/application.h"
#include "workspace/resultformat.h"
#include "workspace/termsview.h"
#include "workspace/viewstyle.h"

namespace {

constexpr int kTop = 34;
constexpr int kCaptionHeight = 18;
constexpr int kFieldWidth = 250;

}  // namespace

// Three outcomes: one line when the page was not analysed, one line when its details were not
// kept, and otherwise one row per PageInfoRows entry.
TextTable PageInfoTable(const PageResult& page) {
    TextTable table;
    table.Headers = {"Rubrique", "Valeur"};
    const auto text = [](std::string value) { return TableCell{std::move(value), 0, false, false}; };
    if (!page.Analysed) {
        table.Rows.push_back({text("Page"), text("La page n'a pas pu être lue : rien à montrer.")});
        return table;
    }
    if (!page.HasInfo) {
        // A run opened from the history keeps the figures, not what the page told.
        table.Rows.push_back({text("Page"), text("Ces informations ne sont pas gardées dans l'historique : relancez "
                                                 "l'analyse de la page pour les voir.")});
        return table;
    }
    for (const PageInfoRow& row : PageInfoRows(page.Info, page.Reading)) table.Rows.push_back({text(row.Label), text(row.Value)});
    return table;
}

PageView::PageView(QWidget* panel, AnalysisState& state) : panel_(panel), state_(state) {
    Label* pageCaption = CaptionAt(panel, Utf8(PageCaption), 150, 10);
    CombolistePage = new QComboBox(panel);
    CombolistePage->setObjectName(QStringLiteral("CombolistePage"));
    pageCaption->setBuddy(CombolistePage);
    CombolistePage->setAccessibleName(Utf8(PageCaption));
    CombolistePage->setGeometry(240, 6, 360, 21);
    QObject::connect(CombolistePage, &QComboBox::currentIndexChanged, Guarded([this](int) { CombolistePageChange(); }));

    LabelPage = CaptionAt(panel, QStringLiteral("Ce que la page dit aux moteurs de recherche, et sa lisibilité"), 0,
                          kTop, true);
    LabelPage->setFont(ArialPixels(12, true));
    TablePage = new QTableView(panel);
    ModelPage = new TextTableModel(TablePage);
    TablePage->setModel(ModelPage);
    TablePage->setObjectName(QStringLiteral("TablePage"));
    TablePage->setAccessibleName(QStringLiteral("Ce que la page dit aux moteurs de recherche, et sa lisibilité"));
    TablePage->setSelectionBehavior(QAbstractItemView::SelectRows);
    TablePage->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TablePage->setTabKeyNavigation(false);  // Tab leaves the table for the next control
    TablePage->setWordWrap(true);
    TablePage->setFont(TahomaPixels(12));
    TablePage->verticalHeader()->hide();
    TablePage->horizontalHeader()->setHighlightSections(false);
    LabelPage->setBuddy(TablePage);
}

// With two columns, the first is fixed at 250 px and the second takes the rest, less the scroll
// bar's width plus 4, with a minimum of 120. At w = 800 and a 17 px scroll bar, the values get 529
// px. Rows are resized after the widths are set, because wrapped text needs the final width.
void PageView::Layout() {
    const int w = panel_->width();
    const int h = panel_->height();
    const int tableTop = kTop + kCaptionHeight;
    LabelPage->move(0, kTop);
    TablePage->setGeometry(0, tableTop, w, std::max(60, h - tableTop - 2));
    QHeaderView* header = TablePage->horizontalHeader();
    if (ModelPage->columnCount() == 2) {
        const int scrollBar = TablePage->verticalScrollBar()->sizeHint().width() + 4;
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->resizeSection(0, kFieldWidth);
        header->resizeSection(1, std::max(120, w - scrollBar - kFieldWidth));
    }
    TablePage->resizeRowsToContents();
}

void PageView::CombolistePageChange() {
    CombolistePage->setToolTip(CombolistePage->currentText());
    const int index = CombolistePage->currentIndex();
    const std::vector<PageResult>& pages = state_.Store.Pages;
    // An index out of range, such as -1 for an empty combo, shows a default PageResult.
    static const PageResult kNone;
    const PageResult& page = index >= 0 && index < static_cast<int>(pages.size()) ? pages[index] : kNone;
    ModelPage->SetTable(PageInfoTable(page));
    Layout();
}

void PageView::ShowPages(const QStringList& urls, int selected) {
    OfferPages(CombolistePage, urls, selected);
    panel_->show();
    // Called directly, since currentIndexChanged does not fire when the selected index is the same
    // as before.
    CombolistePageChange();
}

void PageView::WhenPageChosen(std::function<void(int index)> chosen) {
    // activated fires only on a choice made by the user, not when ShowPages sets the index.
    QObject::connect(CombolistePage, &QComboBox::activated, Guarded(std::move(chosen)));
}
