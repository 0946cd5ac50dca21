/*
 * Builds the history screen on a caller's panel: two table models feed a list of past runs and a
 * table of changes, and HistoryView places the widgets and wires their signals. Typing in either
 * filter calls Refresh, which asks the HistoryStore for the filtered list, shows its notice and
 * syncs the keep-days combo. A change of selection in the list calls CompareSelected, which loads
 * the two selected runs and fills the changes table. Opening a run goes through the opened_
 * callback, and clearing goes through confirm_. Every store call is skipped when the store pointer
 * is null.
 */
#include "workspace/historyview.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QScrollBar>
#include <algorithm>

#include "platform/application.h"
#include "platform/guarded.h"
#include "text/windows1252.h"
#include "workspace/spreadsheetcsv.h"
#include "workspace/viewstyle.h"

namespace {

// Top edge of the filter row; Layout stacks the notice, list, buttons and changes table below it.
constexpr int kTop = 34;
// Row height of both tables, set as the default section size of their hidden vertical headers.
constexpr int kRowHeight = 17;

// How long runs are kept: the choices offered, in days.
struct KeepChoice {
    int days;
    const char* text;
};
// Each entry becomes one combo item whose item data is its day count, which Refresh looks up with
// findData and KeepDaysChosen passes to the store.
constexpr KeepChoice kKeepChoices[] = {{30, "1 mois"},  {91, "3 mois"},  {182, "6 mois"},
                                       {365, "1 an"},   {730, "2 ans"},  {1826, "5 ans"}};

// Shared setup of both tables: whole-row selection, read-only cells, no wrapping, and the last
// column stretched to the right edge so it takes whatever width SizeColumns does not assign.
QTableView* Table(QWidget* parent, QAbstractItemModel* model, const char* objectName, const QString& name) {
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setObjectName(QString::fromLatin1(objectName));
    view->setAccessibleName(name);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false);  // Tab leaves the table for the next control
    view->setFont(TahomaPixels(11));
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

QPushButton* Button(QWidget* parent, const QString& text, const char* objectName) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFont(ArialPixels(12));
    button->setAutoDefault(true);  // Return presses it when it has the focus
    // Sized now so Layout can align BoutonEffacer to the right margin by its width.
    button->adjustSize();
    return button;
}

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// For text the store holds in Windows-1252: it is converted to UTF-8 first, because fromStdString
// reads its input as UTF-8.
QString FromWindows1252(const std::string& text) {
    return QString::fromStdString(Windows1252ToUtf8(text));
}

}  // namespace

// A model reset rather than row inserts, so views drop their selection and current index; Refresh
// reselects the first row afterwards.
void HistoryListModel::SetEntries(std::vector<HistoryEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int HistoryListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 5;
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    // Guards the unchecked Entry lookup against rows past the end.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const HistoryEntry& entry = Entry(index.row());
    if (role == Qt::TextAlignmentRole && index.column() == 0)
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignRight);
    // Display and tooltip share the same text, so hovering shows the whole of a cell that is cut
    // off, since wrapping is off.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
        case 0:
            return QString::number(entry.Number);
        case 1:
            return FromUtf8(FrenchDateText(entry.Time));
        case 2:
            return FromUtf8(entry.Keyword);
        // Columns 3 and 4 are the first and second address of the run; a run with a single address
        // leaves URL 2 empty.
        default: {
            const auto page = static_cast<size_t>(index.column() - 3);
            return page < entry.Addresses.size() ? FromUtf8(entry.Addresses[page]) : QString();
        }
    }
}

QVariant HistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // UTF-8 literals, read with fromUtf8 because of the accented letters.
    static const char* const kHeaders[] = {"N°", "Date", "Mot clé", "URL 1", "URL 2"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 5) return {};
    return QString::fromUtf8(kHeaders[section]);
}

void HistoryChangesModel::SetChanges(std::vector<HistoryChange> changes) {
    beginResetModel();
    changes_ = std::move(changes);
    endResetModel();
}

int HistoryChangesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(changes_.size());
}

int HistoryChangesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 5;
}

QVariant HistoryChangesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const HistoryChange& change = changes_[static_cast<size_t>(index.row())];
    const int column = index.column();
    // Columns 3 (before) and 4 (after) take the colour of their value, and HistoryCellColourIndex
    // is told which side through column == 4. An empty result leaves the cell on the table's
    // default colours.
    if (column >= 3 && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
        const std::optional<int> colour = HistoryCellColourIndex(change, column == 4);
        if (!colour) return {};
        // The same index picks the background from ColourScale and, through WhiteTextOn, white or
        // black text for it.
        if (role == Qt::BackgroundRole) return ToColour(ColourScale[static_cast<size_t>(*colour)]);
        return WhiteTextOn(*colour) ? QColor(Qt::white) : QColor(Qt::black);
    }
    if (role == Qt::TextAlignmentRole && (column == 0 || column >= 3))
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignRight);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (column) {
        case 0:
            // The page column shows its number and gives the full address in its tooltip.
            return role == Qt::ToolTipRole ? FromWindows1252(change.Address) : QString::number(change.Page);
        case 1:
            return FromUtf8(HistoryMeasureCaption(change.Measure));
        case 2:
            return FromWindows1252(change.Row);
        default:
            return FromUtf8(HistoryValueText(change, column == 4));
    }
}

QVariant HistoryChangesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const kHeaders[] = {"Page", "Mesure", "Ligne", "Avant", "Après"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 5) return {};
    return QString::fromUtf8(kHeaders[section]);
}

// Every widget is created as a child of panel, so panel owns and deletes them; positions are left
// to Layout. The default confirm_ shows a modal question whose default button is Annuler, so a
// bare Return does not erase. It answers true only when Effacer was clicked.
HistoryView::HistoryView(QWidget* panel, HistoryStore* history) : panel_(panel), history_(history) {
    confirm_ = [panel](const QString& question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Quenby Ardentis"), question, QMessageBox::NoButton,
                        panel->window());
        QPushButton* erase = box.addButton(QStringLiteral("Effacer"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.exec();
        return box.clickedButton() == erase;
    };

    LabelAvis = new QLabel(panel);
    LabelAvis->setObjectName(QStringLiteral("LabelAvis"));
    LabelAvis->setWordWrap(true);
    LabelAvis->setFont(ArialPixels(11, true));
    QPalette red = LabelAvis->palette();
    red.setColor(QPalette::WindowText, ClRed);
    LabelAvis->setPalette(red);

    Label* addressCaption = CaptionAt(panel, QStringLiteral("Adresse :"), 8, kTop + 4);
    FiltreAdresse = new QLineEdit(panel);
    FiltreAdresse->setObjectName(QStringLiteral("FiltreAdresse"));
    FiltreAdresse->setAccessibleName(QStringLiteral("Filtrer par adresse"));
    FiltreAdresse->setPlaceholderText(QStringLiteral("une partie de l'adresse"));
    addressCaption->setBuddy(FiltreAdresse);
    Label* keywordCaption = CaptionAt(panel, QStringLiteral("Mot clé :"), 330, kTop + 4);
    FiltreMotCle = new QLineEdit(panel);
    FiltreMotCle->setObjectName(QStringLiteral("FiltreMotCle"));
    FiltreMotCle->setAccessibleName(QStringLiteral("Filtrer par mot clé"));
    keywordCaption->setBuddy(FiltreMotCle);
    // Each keystroke in either filter lists the runs again with both filters; because the field is
    // passed as the context object, the connection goes away with the field.
    for (QLineEdit* filter : {FiltreAdresse, FiltreMotCle}) {
        QObject::connect(filter, &QLineEdit::textChanged, filter, Guarded([this](const QString&) { Refresh(); }));
    }

    ModelHistorique = new HistoryListModel(panel);
    ListeHistorique = Table(panel, ModelHistorique, "ListeHistorique", QStringLiteral("Analyses passées"));
    ListeHistorique->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListeHistorique->setToolTip(
        QStringLiteral("Entrée ou double clic : ouvrir l'analyse ; Ctrl+clic sur une deuxième analyse : voir ce "
                       "qui a changé"));
    // activated comes from Return or a double click and opens the current row, not the whole
    // selection.
    QObject::connect(ListeHistorique, &QTableView::activated, ListeHistorique,
                     Guarded([this](const QModelIndex&) { OpenSelected(); }));
    // Every selection change recompares, but CompareSelected acts only when exactly two rows are
    // selected.
    QObject::connect(ListeHistorique->selectionModel(), &QItemSelectionModel::selectionChanged, ListeHistorique,
                     Guarded([this](const QItemSelection&, const QItemSelection&) { CompareSelected(); }));

    BoutonOuvrir = Button(panel, QStringLiteral("Ouvrir l'analyse"), "BoutonOuvrir");
    QObject::connect(BoutonOuvrir, &QPushButton::clicked, BoutonOuvrir, Guarded([this](bool) { OpenSelected(); }));

    LabelConservation = CaptionAt(panel, QStringLiteral("Conserver les analyses :"), 0, 0);
    ComboConservation = new QComboBox(panel);
    ComboConservation->setObjectName(QStringLiteral("ComboConservation"));
    ComboConservation->setAccessibleName(QStringLiteral("Conserver les analyses"));
    for (const KeepChoice& choice : kKeepChoices) ComboConservation->addItem(QString::fromUtf8(choice.text), choice.days);
    LabelConservation->setBuddy(ComboConservation);
    // activated fires only on a choice made by the user, so Refresh setting the current index does
    // not write the keep period back to the store.
    QObject::connect(ComboConservation, &QComboBox::activated, ComboConservation,
                     Guarded([this](int) { KeepDaysChosen(); }));

    BoutonEffacer = Button(panel, QStringLiteral("Effacer l'historique"), "BoutonEffacer");
    QObject::connect(BoutonEffacer, &QPushButton::clicked, BoutonEffacer, Guarded([this](bool) { ClearHistory(); }));

    LabelChangements = new QLabel(panel);
    LabelChangements->setObjectName(QStringLiteral("LabelChangements"));
    LabelChangements->setFont(ArialPixels(12, true));
    LabelChangements->setText(QStringLiteral("Choisissez deux analyses de la même adresse pour voir ce qui a changé."));
    ModelChangements = new HistoryChangesModel(panel);
    TableChangements =
        Table(panel, ModelChangements, "TableChangements", QStringLiteral("Ce qui a changé"));
    LabelChangements->setBuddy(TableChangements);
    TableChangements->setFocusPolicy(Qt::NoFocus);  // until two runs are compared

    // One Tab chain from the filters through the list and its button, then the changes table
    // (skipped while NoFocus), then the keep-days combo and Effacer.
    QWidget::setTabOrder(FiltreAdresse, FiltreMotCle);
    QWidget::setTabOrder(FiltreMotCle, ListeHistorique);
    QWidget::setTabOrder(ListeHistorique, BoutonOuvrir);
    QWidget::setTabOrder(BoutonOuvrir, TableChangements);
    QWidget::setTabOrder(TableChangements, ComboConservation);
    QWidget::setTabOrder(ComboConservation, BoutonEffacer);
}

QWidget* HistoryView::FirstControl() const {
    return FiltreAdresse;
}

// Stacks the screen from top to bottom: filters, the notice (34 px, hidden when empty), the list
// taking 9/20 of what remains, the button row, then the changes table down to the bottom. For h =
// 600 and no notice, the list starts at 64 and gets (600 − 64) × 9 / 20 = 241 px, and the buttons
// sit at 311.
void HistoryView::Layout() {
    const int w = panel_->width();
    const int h = panel_->height();
    FiltreAdresse->setGeometry(70, kTop, 240, 22);
    FiltreMotCle->setGeometry(390, kTop, 160, 22);
    const int noticeHeight = LabelAvis->text().isEmpty() ? 0 : 34;
    LabelAvis->setGeometry(8, kTop + 26, w - 16, noticeHeight);
    LabelAvis->setVisible(noticeHeight > 0);
    const int listTop = kTop + 30 + noticeHeight;
    const int listHeight = std::max(60, (h - listTop) * 9 / 20);
    ListeHistorique->setGeometry(8, listTop, w - 16, listHeight);
    const int buttons = listTop + listHeight + 6;
    BoutonOuvrir->move(8, buttons);
    // The right-hand group is placed from right to left: Effacer against the right margin, the
    // combo 12 px to its left, then its caption 6 px further left. Each adjustSize call gives its
    // widget a width first.
    BoutonEffacer->move(w - 8 - BoutonEffacer->width(), buttons);
    ComboConservation->adjustSize();
    ComboConservation->move(BoutonEffacer->x() - 12 - ComboConservation->width(), buttons);
    LabelConservation->adjustSize();
    LabelConservation->move(ComboConservation->x() - 6 - LabelConservation->width(), buttons + 5);
    const int changesTop = buttons + BoutonOuvrir->height() + 8;
    LabelChangements->setGeometry(8, changesTop, w - 16, 18);
    // The changes table keeps a height of at least 40 px, even when the panel is too short.
    TableChangements->setGeometry(8, changesTop + 20, w - 16, std::max(40, h - changesTop - 26));
    SizeColumns();
}

// The list's first three columns take 44 + 110 + 120 = 274 px, and URL 1 takes half of the rest
// (at least 120), leaving URL 2 as the stretched last column; at an inner width of 700, URL 1 gets
// 213. In the changes table, Ligne takes what Page, Mesure and the two 110 px value columns leave,
// at least 100.
void HistoryView::SizeColumns() {
    // The width inside the frame, less a scroll bar (known before the table first shows).
    const auto inner = [](const QTableView* view) {
        return view->width() - 2 * view->frameWidth() - view->verticalScrollBar()->sizeHint().width();
    };
    const int listWidth = inner(ListeHistorique);
    ListeHistorique->setColumnWidth(0, 44);
    ListeHistorique->setColumnWidth(1, 110);
    ListeHistorique->setColumnWidth(2, 120);
    ListeHistorique->setColumnWidth(3, std::max(120, (listWidth - 274) / 2));
    const int changesWidth = inner(TableChangements);
    TableChangements->setColumnWidth(0, 44);
    TableChangements->setColumnWidth(1, 150);
    TableChangements->setColumnWidth(2, std::max(100, changesWidth - 44 - 150 - 2 * 110));
    TableChangements->setColumnWidth(3, 110);
}

// The notice comes from the store, or says the history is unavailable when there is no store.
// Layout runs only when the text changed, because the notice's height and visibility depend on
// whether it is empty.
void HistoryView::Refresh() {
    const QString notice = history_ != nullptr ? QString::fromStdString(history_->Notice())
                                               : QStringLiteral("L'historique n'est pas disponible.");
    if (notice != LabelAvis->text()) {
        LabelAvis->setText(notice);
        LabelAvis->setAccessibleName(notice);
        Layout();
    }
    if (history_ == nullptr) return;
    const int days = history_->KeepDays();
    // A keep period stored outside the offered choices gets its own "N jours" item once; later
    // calls find it by its data.
    int choice = ComboConservation->findData(days);
    if (choice < 0) {
        ComboConservation->addItem(QStringLiteral("%1 jours").arg(days), days);
        choice = ComboConservation->count() - 1;
    }
    ComboConservation->setCurrentIndex(choice);
    SizeColumns();
    // A listing failure leaves the list empty and puts the error's text in the notice label.
    try {
        ModelHistorique->SetEntries(
            history_->List({FiltreAdresse->text().toStdString(), FiltreMotCle->text().toStdString()}));
    } catch (const HistoryError& failure) {
        ModelHistorique->SetEntries({});
        LabelAvis->setText(QString::fromStdString(failure.what()));
    }
    BoutonOuvrir->setEnabled(ModelHistorique->rowCount() > 0);
    // After a model reset the list has no current row, so the first row is made current to give
    // Return and Ouvrir a run to open.
    if (ModelHistorique->rowCount() > 0 && !ListeHistorique->currentIndex().isValid())
        ListeHistorique->setCurrentIndex(ModelHistorique->index(0, 0));
    // The count goes into the accessible description, so a screen reader can tell how many runs
    // the filters left.
    const QString count = ModelHistorique->rowCount() == 0 ? QStringLiteral("aucune analyse")
                          : ModelHistorique->rowCount() == 1
                              ? QStringLiteral("1 analyse")
                              : QStringLiteral("%1 analyses").arg(ModelHistorique->rowCount());
    ListeHistorique->setAccessibleDescription(count);
}

// Run numbers of all selected rows, sorted in ascending order so CompareSelected loads the lower
// number as the run it compares from.
std::vector<int64_t> HistoryView::SelectedNumbers() const {
    std::vector<int64_t> numbers;
    for (const QModelIndex& row : ListeHistorique->selectionModel()->selectedRows())
        numbers.push_back(ModelHistorique->Entry(row.row()).Number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Opens the current row, which may differ from a multi-row selection; if the store cannot load the
// run, or no callback is set, nothing happens.
void HistoryView::OpenSelected() {
    if (history_ == nullptr) return;
    const QModelIndex current = ListeHistorique->currentIndex();
    if (!current.isValid()) return;
    const std::optional<HistoryRun> run = history_->Load(ModelHistorique->Entry(current.row()).Number);
    if (run && opened_) opened_(*run);
}

void HistoryView::CompareSelected() {
    const std::vector<int64_t> numbers = SelectedNumbers();
    // Any count other than two, for example one row or three, empties the changes table, takes it
    // out of the Tab order and restores the hint.
    if (history_ == nullptr || numbers.size() != 2) {
        ModelChangements->SetChanges({});
        TableChangements->setFocusPolicy(Qt::NoFocus);
        LabelChangements->setText(
            QStringLiteral("Choisissez deux analyses de la même adresse pour voir ce qui a changé."));
        return;
    }
    // From the older run to the newer one.
    const std::optional<HistoryRun> from = history_->Load(numbers[0]);
    const std::optional<HistoryRun> to = history_->Load(numbers[1]);
    // If either run cannot be loaded, the table and caption keep what they showed before.
    if (!from || !to) return;
    std::vector<HistoryChange> changes = RunChanges(*from, *to);
    QString caption = QStringLiteral("De l'analyse %1 (%2) à l'analyse %3 (%4) : ")
                          .arg(from->Number)
                          .arg(FromUtf8(FrenchDateText(from->Time)))
                          .arg(to->Number)
                          .arg(FromUtf8(FrenchDateText(to->Time)));
    // The caption ends with one of three outcomes: no address in common, no change, or the number
    // of changes.
    if (!RunsShareAnAddress(*from, *to)) {
        caption += QStringLiteral("aucune adresse en commun.");
    } else if (changes.empty()) {
        caption += QStringLiteral("aucun changement.");
    } else {
        caption += changes.size() == 1 ? QStringLiteral("1 changement.")
                                       : QStringLiteral("%1 changements.").arg(changes.size());
    }
    LabelChangements->setText(caption);
    TableChangements->setAccessibleDescription(caption);
    ModelChangements->SetChanges(std::move(changes));
    // Tab stops at the table once it has something to read.
    TableChangements->setFocusPolicy(ModelChangements->rowCount() > 0 ? Qt::StrongFocus : Qt::NoFocus);
    // A current cell for the keyboard, left unselected so that its colours show.
    if (ModelChangements->rowCount() > 0)
        TableChangements->selectionModel()->setCurrentIndex(ModelChangements->index(0, 0), QItemSelectionModel::NoUpdate);
}

// Asks first unless confirm_ is empty. After clearing, the current index is dropped so Refresh
// picks the first row afresh, and CompareSelected is called directly so the changes table is reset
// along with the list.
void HistoryView::ClearHistory() {
    if (history_ == nullptr) return;
    if (confirm_ && !confirm_(QStringLiteral("Effacer toutes les analyses de l'historique ?"))) return;
    history_->Clear();
    ListeHistorique->setCurrentIndex({});
    Refresh();
    CompareSelected();
}

// Writes the chosen period to the store and puts a HistoryError's text in the notice label.
// Refresh then sets the combo from the store's KeepDays, whatever SetKeepDays did.
void HistoryView::KeepDaysChosen() {
    if (history_ == nullptr) return;
    try {
        history_->SetKeepDays(ComboConservation->currentData().toInt());
    } catch (const HistoryError& failure) {
        LabelAvis->setText(QString::fromStdString(failure.what()));
    }
    Refresh();
}
