/*
 * Shows the terms screen with Qt widgets. TextTableModel exposes a TextTable read-only to a
 * QTableView and hands header-click sorting to SortTable. TermsView places a page combo box and
 * the frequent-terms table above, with the gap and check tables side by side below. Choosing a
 * page or toggling the grouping rebuilds all three tables from state_.Store.Pages at the combo's
 * index, clears the sort indicators and lays the columns out again. ShowPages fills the combo and
 * forces that rebuild; WhenPageChosen reports only the user's own choices.
 */
#include "workspace/termsview.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

#include "platform/application.h"
#include "workspace/viewstyle.h"

namespace {

// The caption of the terms table sits just below the combo box, which spans y 6 to 27.
constexpr int kTop = 34;
constexpr int kCaptionHeight = 18;
constexpr int kGap = 8;

QTableView* SortableTable(QWidget* parent, TextTableModel*& model, const char* objectName,
                          const QString& name) {
    auto* view = new QTableView(parent);
    // Parented to the view, the model is deleted with it.
    model = new TextTableModel(view);
    view->setModel(model);
    view->setObjectName(QString::fromLatin1(objectName));
    view->setAccessibleName(name);
    // Header clicks then call TextTableModel::sort.
    view->setSortingEnabled(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false);  // Tab leaves the table for the next control
    view->setFont(TahomaPixels(11));
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(17);
    view->horizontalHeader()->setSortIndicatorShown(true);
    view->horizontalHeader()->setHighlightSections(false);
    return view;
}

}  // namespace

// The reset brackets the swap so attached views drop every cached row and column.
void TextTableModel::SetTable(TextTable table) {
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

int TextTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has children.
    return parent.isValid() ? 0 : static_cast<int>(table_.Rows.size());
}

int TextTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.Headers.size());
}

QVariant TextTableModel::data(const QModelIndex& index, int role) const {
    // Out-of-range indexes give an empty value rather than reading past the table.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const TableCell& cell =
        table_.Rows[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    // The tooltip repeats the text for cells too narrow to show it whole.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return QString::fromStdString(cell.Text);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (cell.RightAligned ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return QString::fromStdString(table_.Headers[static_cast<size_t>(section)]);
}

void TextTableModel::sort(int column, Qt::SortOrder order) {
    // The layout signals bracket the in-place reorder, since rows move but none are added or
    // removed.
    emit layoutAboutToBeChanged();
    SortTable(table_, column, order == Qt::AscendingOrder);
    emit layoutChanged();
}

TermsView::TermsView(QWidget* panel, AnalysisState& state) : panel_(panel), state_(state) {
    Label* pageCaption = CaptionAt(panel, Utf8(PageCaption), 150, 10);
    CombolisteURLMots = new QComboBox(panel);
    CombolisteURLMots->setObjectName(QStringLiteral("CombolisteURLMots"));
    pageCaption->setBuddy(CombolisteURLMots);
    CombolisteURLMots->setAccessibleName(Utf8(PageCaption));
    CombolisteURLMots->setGeometry(240, 6, 360, 21);
    // currentIndexChanged also fires when the index is changed by code, so filling the combo
    // rebuilds the tables.
    QObject::connect(CombolisteURLMots, &QComboBox::currentIndexChanged,
                     Guarded([this](int) { CombolisteURLMotsChange(); }));

    LabelMots = CaptionAt(panel, QStringLiteral("Mots et expressions les plus fréquents"), 0, kTop, true);
    TableMots = SortableTable(panel, ModelMots, "TableMots", QStringLiteral("Mots fréquents"));
    // Placed at 0,0 for now; Layout positions the lower captions and tables.
    LabelEcart = CaptionAt(panel, QStringLiteral("Mots que l'autre page emploie plus, en densité"), 0, 0, true);
    TableEcart =
        SortableTable(panel, ModelEcart, "TableEcart", QStringLiteral("Mots que l'autre page emploie plus, en densité"));
    LabelControles = CaptionAt(panel, QStringLiteral("Contrôles de la page"), 0, 0, true);
    TableControles =
        SortableTable(panel, ModelControles, "TableControles", QStringLiteral("Contrôles de la page"));
    for (QLabel* label : {LabelMots, LabelEcart, LabelControles}) label->setFont(ArialPixels(12, true));
    LabelMots->setBuddy(TableMots);
    LabelEcart->setBuddy(TableEcart);
    LabelControles->setBuddy(TableControles);
    // After the tables in the Tab order.
    CheckRegrouper = new QCheckBox(QStringLiteral("regrouper les formes"), panel);
    CheckRegrouper->setObjectName(QStringLiteral("CheckRegrouper"));
    CheckRegrouper->setAccessibleName(CheckRegrouper->text());
    CheckRegrouper->setToolTip(QStringLiteral("Réunir hôtel et hôtels, grand et grande… et montrer les formes trouvées"));
    CheckRegrouper->setFont(ArialPixels(12));
    CheckRegrouper->move(612, 8);
    CheckRegrouper->adjustSize();
    // Toggling swaps the terms table between its plain and grouped forms.
    QObject::connect(CheckRegrouper, &QCheckBox::toggled, Guarded([this](bool) { CombolisteURLMotsChange(); }));
}

void TermsView::Layout() {
    const int w = panel_->width();
    const int h = panel_->height();
    const int tableTop = kTop + kCaptionHeight;
    // The upper table takes 55% of the height left under its caption: with h 500, (500 - 52 - 8) *
    // 55 / 100 = 242.
    const int upperHeight = (h - tableTop - kGap) * 55 / 100;
    LabelMots->move(0, kTop);
    TableMots->setGeometry(0, tableTop, w, upperHeight);
    const int lowerTop = tableTop + upperHeight + kGap;
    // With h 500 the lower tables start at 302 and get 500 - 302 - 18 - 2 = 178 pixels.
    const int lowerHeight = h - lowerTop - kCaptionHeight - 2;
    // With w 800 the gap table gets 396 pixels and the checks table 800 - 396 - 8 = 396.
    const int half = (w - kGap) / 2;
    LabelEcart->move(0, lowerTop);
    TableEcart->setGeometry(0, lowerTop + kCaptionHeight, half, lowerHeight);
    LabelControles->move(half + kGap, lowerTop);
    TableControles->setGeometry(half + kGap, lowerTop + kCaptionHeight, w - half - kGap, lowerHeight);

    // The columns fill the width of each table, beside its vertical scroll bar.
    const int scrollBar = TableMots->verticalScrollBar()->sizeHint().width() + 4;
    const auto fill = [scrollBar](QTableView* view, int width, int figureWidth) {
        QHeaderView* header = view->horizontalHeader();
        // Every column after the first gets figureWidth; the first takes the rest, at least 90. A
        // model without columns is left alone.
        const int figures = view->model()->columnCount() - 1;
        if (figures < 0) return;
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->resizeSection(0, std::max(90, width - scrollBar - figures * figureWidth));
        for (int c = 1; c <= figures; ++c) header->resizeSection(c, figureWidth);
    };
    if (CheckRegrouper->isChecked()) {
        // Grouped: the forms found take what the form and its two figures leave.
        QHeaderView* header = TableMots->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->resizeSection(0, 160);
        header->resizeSection(1, 70);
        header->resizeSection(2, 70);
        // 160 + 70 + 70 = 300, so the forms found take the remaining width, at least 120.
        header->resizeSection(3, std::max(120, w - scrollBar - 300));
    } else {
        // With w 800, (800 - 200) / 13 = 46 pixels per figure column.
        fill(TableMots, w, std::clamp((w - 200) / 13, 40, 62));
    }
    // The gap's five figures share what the term leaves of the half.
    fill(TableEcart, half, std::clamp((half - scrollBar - 90) / 5, 48, 72));
    // The checks table's second column, the check text, takes all but 110 pixels and the scroll
    // bar, at least 100; with 396 and 20 that is 266, leaving 110 for the severity.
    fill(TableControles, w - half - kGap, std::max(100, w - half - kGap - scrollBar - 110));
}

void TermsView::CombolisteURLMotsChange() {
    CombolisteURLMots->setToolTip(CombolisteURLMots->currentText());
    const int index = CombolisteURLMots->currentIndex();
    const std::vector<PageResult>& pages = state_.Store.Pages;
    // An empty page stands in when the combo has no selection (index -1) or points past Pages, so
    // the tables show only their headers.
    static const PageResult kNone;
    const PageResult& page = index >= 0 && index < static_cast<int>(pages.size()) ? pages[index] : kNone;
    for (QTableView* view : {TableMots, TableEcart, TableControles})
        view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    ModelMots->SetTable(CheckRegrouper->isChecked() ? GroupedTermsTable(page, stemmer_) : TermsTable(page));
    ModelEcart->SetTable(GapTable(page));
    ModelControles->SetTable(ChecksTable(page));
    // Layout runs after the new models are set because it reads their column counts, which differ
    // in grouped mode.
    Layout();
}

void TermsView::ShowPages(const QStringList& urls, int selected) {
    OfferPages(CombolisteURLMots, urls, selected);
    panel_->show();
    // Called directly because currentIndexChanged does not fire when the index stays the same.
    CombolisteURLMotsChange();
}

void TermsView::WhenPageChosen(std::function<void(int index)> chosen) {
    // activated fires only on a user's choice, not when code changes the index.
    QObject::connect(CombolisteURLMots, &QComboBox::activated, Guarded(std::move(chosen)));
}
