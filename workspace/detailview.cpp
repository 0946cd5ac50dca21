/*
 * Builds and fills the detailed view of one page chosen in a combo box. It holds a grid of blocks,
 * words, occurrences and density per element kind, the page's figures and notes, a pie of
 * significant and ignored words, and bar charts of words and of density per element kind.
 * CombolisteURLChange fills all of them from the selected stored page in the shared AnalysisState.
 * Pointer moves over the grid and charts set the shared highlighted row and show a help panel
 * whose heading and text come from the VariableText table by entry number. SetUrls leaves no page
 * selected until ShowSelectedPage or SelectUrl picks one.
 */
#include "workspace/detailview.h"

#include "platform/application.h"
#include "platform/qtextconvert.h"
#include "workspace/resultformat.h"

namespace {

// Widths of the label column and the four measure columns of AdvResult.
constexpr std::array<int, 5> kColumnWidths = {64, 83, 85, 102, 93};
// The density axis reaches at least this plus 2, that is 25.
constexpr int kDensityAxisFloor = 23;

// Help text with the line breaks of the table shown as line breaks.
QString HelpText(const std::string& text) {
    // CRLF pairs become single newlines, so the help shows one break per line.
    return ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

DetailedView::DetailedView(QWidget* panel, QWidget* left, QWidget* right, AnalysisState& state,
                           const VariableText& texts)
    : panel_(panel), left_(left), right_(right), state_(state), texts_(texts) {
    // The caption is the combo's buddy, so a mnemonic in the caption moves focus to the combo.
    Label* pageCaption = CaptionAt(left, Utf8(PageCaption), 150, 10);
    CombolisteURL = new QComboBox(left);
    CombolisteURL->setObjectName(QStringLiteral("CombolisteURL"));
    pageCaption->setBuddy(CombolisteURL);
    CombolisteURL->setAccessibleName(Utf8(PageCaption));
    IgnoreTyping(CombolisteURL);
    QObject::connect(CombolisteURL, &QComboBox::activated, Guarded([this](int) { CombolisteURLChange(); }));

    AdvResult = ResultGrid(left, 5);
    AdvResult->setObjectName(QStringLiteral("AdvResult"));
    for (int c = 0; c < 5; ++c) AdvResult->SetColWidth(c, kColumnWidths[c]);
    // Header cells 1 to 4 take the first four MeasureCaptions, in Measure order: blocks, words,
    // occurrences, density.
    for (int c = 1; c <= 4; ++c) AdvResult->SetCell(c, 0, Utf8(MeasureCaptions[c - 1]));
    AdvResult->FitToCells();
    AdvResult->SetCellStyler(
        [this](int row, int column, CellStyle& style) { AdvResultGetCellColor(row, column, style); });
    AdvResult->setAccessibleName(QStringLiteral("Tableau detaillé"));
    QObject::connect(AdvResult, &GridWidget::pointerMoved, AdvResult,
                     [this](QPoint at) { AdvResultMouseMove(at); });
    QObject::connect(AdvResult, &GridWidget::currentCellChanged, AdvResult,
                     [this](QPoint cell) { AdvResultCellDesignated(cell); });
    // The comparison view moves the same row, so the repaint runs the styler again.
    QObject::connect(&state_, &AnalysisState::HighlightedRowChanged, AdvResult,
                     [this] { AdvResult->repaint(); });

    CaptionAt(right, Utf8(KeywordCaption), 8, 10);
    LabelMC1 = CaptionAt(right, {}, 125, 10, true);
    LabelMC1->setObjectName(QStringLiteral("LabelMC1"));
    // Each figure is a caption at x 8 and a coloured value at x 150 on the same line. The lambda
    // returns the caption so its pointer events can be wired below.
    const auto figure = [right](std::string_view caption, int y, const QColor& colour, Label*& value,
                                const char* name) {
        Label* label = CaptionAt(right, Utf8(caption), 8, y);
        value = CaptionAt(right, QStringLiteral("0"), 150, y, true);
        value->setObjectName(QString::fromLatin1(name));
        QPalette p = value->palette();
        p.setColor(QPalette::WindowText, colour);
        value->setPalette(p);
        return label;
    };
    Label* significant =
        figure(SignificantCaption, 40, ClGreen, labelnbrsignificatif, "labelnbrsignificatif");
    Label* ignored = figure(IgnoredCaption, 62, ClRed, Labelnbrignore, "Labelnbrignore");
    figure(SizeCaption, 84, ClNavy, labeltaille, "labeltaille");
    Label* code = figure(ReturnCodeCaption, 106, ClNavy, LabelCodeRetour, "LabelCodeRetour");
    // The pointer over the significant and ignored figures shows the same help as the pie, entry
    // 15.
    for (Label* label : {significant, ignored, labelnbrsignificatif, Labelnbrignore}) {
        QObject::connect(label, &Label::pointerMoved, label,
                         [this](QPoint) { ChartREPARTITIONSIGNIFICATIFMouseMove(); });
    }
    for (Label* label : {code, LabelCodeRetour})
        QObject::connect(label, &Label::pointerMoved, label, [this](QPoint) { LabelCodeRetourMouseMove(); });
    // A red, word-wrapped note covering rendered pages, failures and, in main-content runs, what
    // was measured.
    LabelRaison = new QLabel(right);
    LabelRaison->setObjectName(QStringLiteral("LabelRaison"));
    LabelRaison->setAccessibleName(QStringLiteral("Raison"));
    LabelRaison->setFont(ArialPixels(11, true));
    LabelRaison->setWordWrap(true);
    LabelRaison->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette reason = LabelRaison->palette();
    reason.setColor(QPalette::WindowText, QColor(192, 0, 0));
    LabelRaison->setPalette(reason);

    ChartREPARTITIONSIGNIFICATIF = new ChartWidget(right);
    ChartREPARTITIONSIGNIFICATIF->setObjectName(QStringLiteral("ChartREPARTITIONSIGNIFICATIF"));
    ChartREPARTITIONSIGNIFICATIF->setAccessibleName(QStringLiteral("Répartition des mots"));
    ChartREPARTITIONSIGNIFICATIF->AddSeries(SeriesKind::Pie).marks = MarkStyle::Percent;
    QObject::connect(ChartREPARTITIONSIGNIFICATIF, &ChartWidget::pointerMoved, ChartREPARTITIONSIGNIFICATIF,
                     [this](QPoint) { ChartREPARTITIONSIGNIFICATIFMouseMove(); });

    // On the whole view, so that a long help text can reach down over the charts.
    PanelAide = new Panel(panel, QColor(255, 255, 128));
    PanelAide->setObjectName(QStringLiteral("PanelAide"));
    PanelAide->SetSingleBorder(true);
    LabelAidedetaille = new QLabel(PanelAide);
    LabelAidedetaille->setObjectName(QStringLiteral("LabelAidedetaille"));
    LabelAidedetaille->setFont(ArialPixels(12, true));
    LabelAidedetaille->move(6, 4);
    Memoaide = new QPlainTextEdit(PanelAide);
    Memoaide->setObjectName(QStringLiteral("Memoaide"));
    Memoaide->setReadOnly(true);
    // Shown as the pointer or the current cell designates a header, it is no stop of the Tab
    // round; a screen reader reads it by its name, the header's own explanation being its
    // description already.
    Memoaide->setFocusPolicy(Qt::NoFocus);
    Memoaide->setAccessibleName(QStringLiteral("Explication"));
    Memoaide->setFrameShape(QFrame::NoFrame);
    Memoaide->setFont(ArialPixels(11));
    Memoaide->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memoaide->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette help = Memoaide->palette();
    help.setColor(QPalette::Base, QColor(255, 255, 128));
    Memoaide->setPalette(help);
    // Hidden until ShowHelpEntry gets an entry.
    PanelAide->hide();

    Chart1 = new ChartWidget(panel);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->SetTitle(QStringLiteral("Répartition par balise"));
    Chart1->SetValueAxisTitle(QStringLiteral("Nombre total de mots significatifs"));
    Chart1->SetCategoryAxisTitle(QStringLiteral("Type de balises"));
    Chart1->AddSeries(SeriesKind::HorizontalBar).marks = MarkStyle::LabelPercent;
    QObject::connect(Chart1, &ChartWidget::pointerMoved, Chart1, [this](QPoint at) { Chart1MouseMove(at); });

    Chartsimpledensite = new ChartWidget(panel);
    Chartsimpledensite->setObjectName(QStringLiteral("Chartsimpledensite"));
    Chartsimpledensite->SetTitle(QStringLiteral("Densité par balise"));
    Chartsimpledensite->SetValueAxisTitle(QStringLiteral("Densité %"));
    ChartSeries& density = Chartsimpledensite->AddSeries(SeriesKind::VerticalBar);
    density.unit = QStringLiteral(" %");
    density.barWidthPercent = 95;
    density.marks = MarkStyle::None;
    // Before any page is shown, the axis top is 25.
    Chartsimpledensite->SetValueAxisMaximum(kDensityAxisFloor + 2);
    QObject::connect(Chartsimpledensite, &ChartWidget::pointerMoved, Chartsimpledensite,
                     [this](QPoint at) { ChartsimpledensiteMouseMove(at); });
}

void DetailedView::Layout() {
    const int half = left_->height();
    const int width = panel_->width();
    CombolisteURL->setGeometry(245, 6, std::max(120, left_->width() - 245 - 8), 22);
    AdvResult->move(8, 36);
    // The pie is square. It is as wide as the right pane allows after 236 px of figures, but no
    // taller than the upper half less 36; a pane 500 wide with a half of 300 gives 264.
    const int pieSize = std::min(right_->width() - 236, half - 36);
    ChartREPARTITIONSIGNIFICATIF->setGeometry(right_->width() - pieSize - 6, 30, pieSize, pieSize);
    // PanelAide is a child of the whole panel, so right_'s position is added to place it in the
    // right pane, 130 px down, ending 8 px before the pie.
    PanelAide->setGeometry(right_->x() + 8, right_->y() + 130, ChartREPARTITIONSIGNIFICATIF->x() - 16,
                           half - 136);
    LabelRaison->setGeometry(8, 126, ChartREPARTITIONSIGNIFICATIF->x() - 14, std::max(16, half - 130));
    LabelAidedetaille->resize(PanelAide->width() - 12, 18);
    // The panel's width may have changed, so its height is fitted to its text again.
    FitHelpPanel();
    Chart1->setGeometry(0, half, width / 2, panel_->height() - half);
    Chartsimpledensite->setGeometry(width / 2, half, width - width / 2, panel_->height() - half);
}

const PageResult* DetailedView::SelectedPage() const {
    const int p = CombolisteURL->currentIndex();
    // Null while no item is selected, such as index -1 after SetUrls, or when the combo lists more
    // URLs than there are stored pages.
    if (p < 0 || p >= static_cast<int>(state_.Store.Pages.size())) return nullptr;
    return &state_.Store.Pages[p];
}

void DetailedView::CombolisteURLChange() {
    // The tooltip shows the full address, which the combo may cut short.
    CombolisteURL->setToolTip(CombolisteURL->currentText());
    const PageResult* page = SelectedPage();
    if (page == nullptr) return;
    const PageFigures& figures = page->Figures;
    ChartSeries& shares = Chart1->Series(0);
    ChartSeries& pie = ChartREPARTITIONSIGNIFICATIF->Series(0);
    ChartSeries& densities = Chartsimpledensite->Series(0);
    shares.Clear();
    pie.Clear();
    densities.Clear();

    // Screen readers read with each header the help that the pointer shows.
    for (int c = 1; c <= 4; ++c) AdvResult->SetCellDescription(c, 0, HelpText(texts_[c - 1]).trimmed());
    // Row headers use entries r + 3, the same numbers AdvResultCellDesignated passes to
    // ShowHelpEntry; the measure headers use 0 to 3.
    for (int r = 1; r <= DisplayRowCount; ++r)
        AdvResult->SetCellDescription(0, r, HelpText(texts_[r + 3]).trimmed());
    // The density axis top is the highest real density or the floor of 23, plus 2. Densities
    // peaking at 31 give 33.
    int m = kDensityAxisFloor;
    for (int r = 1; r <= DisplayRowCount; ++r) {
        const ElementStats& s = figures.Rows[r];
        const QString label = QString::fromLatin1(ElementRows[r].Label);
        AdvResult->SetCell(1, r, QString::number(s.Blocks));
        AdvResult->SetCell(2, r, QString::number(s.Words));
        AdvResult->SetCell(3, r, QString::number(s.Occurrences));
        AdvResult->SetCell(4, r, QString::fromStdString(DensityText(s.Density)));
        // -1 means no density: the cell gets DensityText, the bar is a black bar of zero, and the
        // axis ignores it.
        if (s.Density == -1) {
            densities.Add(0, label, Qt::black);
        } else {
            m = std::max(m, s.Density);
            densities.Add(s.Density, label, ToColour(ColourScale[DensityColourIndex(s.Density)]));
        }
    }
    Chartsimpledensite->SetValueAxisMaximum(m + 2);

    const int32_t total = figures.Summary.SignificantWords;
    // Bars are added from the last row down, so Chart1's bar index i is row DisplayRowCount - i,
    // as Chart1MouseMove reads it.
    for (int r = DisplayRowCount; r >= 1; --r) {
        const int32_t words = figures.Rows[r].Words;
        shares.Add(words, QString::fromLatin1(ElementRows[r].Label),
                   ToColour(ColourScale[ShareColourIndex(words, total)]));
    }

    pie.Add(figures.Summary.SignificantWords, QStringLiteral("Mots clés significatifs."), ClGreen);
    labelnbrsignificatif->setText(QString::number(figures.Summary.SignificantWords));
    pie.Add(figures.Summary.IgnoredWords, QStringLiteral("Mots clés ignorés."), ClRed);
    Labelnbrignore->setText(QString::number(figures.Summary.IgnoredWords));
    labeltaille->setText(QString::fromStdString(PageSizeText(*page)));
    LabelCodeRetour->setText(QString::number(figures.Summary.StatusCode));
    // A rendered page says so, and how long its rendering took.
    const std::string render = RenderNoteText(*page);
    const std::string failure = PageNoteText(*page);
    // The render and failure notes are joined with " ; " only when both exist; otherwise the one
    // that is set, or nothing.
    QString note = QString::fromStdString(render.empty() || failure.empty() ? render + failure
                                                                                  : render + " ; " + failure);
    // A run of the main content says, page by page, what was measured.
    if (state_.Store.MainContentOnly && page->Analysed) {
        const QString measured = QString::fromStdString(MeasuredText(*page));
        // The measured text comes first, with the other notes on the next line.
        note = note.isEmpty() ? measured : measured + QLatin1Char('\n') + note;
    }
    LabelRaison->setText(note);
    LabelRaison->setToolTip(note);
    LabelRaison->setAccessibleDescription(note);
    // Values are resized to their new text.
    for (Label* value : {labelnbrsignificatif, Labelnbrignore, labeltaille, LabelCodeRetour})
        value->adjustSize();
    for (ChartWidget* chart : {Chart1, ChartREPARTITIONSIGNIFICATIF, Chartsimpledensite}) chart->Refresh();
    AdvResult->update();
}

void DetailedView::AdvResultGetCellColor(int row, int column, CellStyle& style) const {
    const PageResult* page = SelectedPage();
    // Headers, a hidden view and no selected page keep the default style.
    if (!panel_->isVisible() || page == nullptr || row < 1 || column < 1) return;
    // The row highlight colours the row's cells. In column 4 the density colour replaces it, or
    // white does when the density is -1.
    if (row == state_.HighlightedRow) style.background = HighlightColour;
    const ElementStats& s = page->Figures.Rows[row];
    // Column 4 also yields occurrences here, but figure is read only for columns 1 to 3, where
    // non-zero counts turn bold.
    const int32_t figure = column == 1 ? s.Blocks : column == 2 ? s.Words : s.Occurrences;
    if (column <= 3 && figure != 0) style.bold = true;
    if (column == 4) {
        if (s.Density == -1) {
            style.background = Qt::white;
        } else {
            const int i = DensityColourIndex(s.Density);
            style.fontColour = WhiteTextOn(i) ? Qt::white : Qt::black;
            style.background = ToColour(ColourScale[i]);
        }
    }
}

void DetailedView::Chart1MouseMove(QPoint at) {
    if (const auto hit = Chart1->PointAt(at)) {
        // Bars run from the last row down, so index 0 is row DisplayRowCount. Its help entry is
        // that row + 3, matching the row headers.
        state_.SetHighlightedRow(DisplayRowCount - hit->index);
        ShowHelpEntry(DisplayRowCount + 3 - hit->index);
    } else {
        state_.SetHighlightedRow(0);
        ShowHelpEntry(-1);
    }
}

void DetailedView::ChartsimpledensiteMouseMove(QPoint at) {
    if (const auto hit = Chartsimpledensite->PointAt(at)) {
        // Density bars follow row order, so index + 1 is the row and index + 4 is its help entry,
        // row + 3.
        state_.SetHighlightedRow(hit->index + 1);
        ShowHelpEntry(hit->index + 4);
    } else {
        state_.SetHighlightedRow(0);
        ShowHelpEntry(-1);
    }
}

void DetailedView::AdvResultMouseMove(QPoint at) {
    AdvResultCellDesignated(AdvResult->CellAt(at));
}

void DetailedView::AdvResultCellDesignated(QPoint cell) {
    // Help entries are 0 to 3 for the measure headers and row + 3 for the row headers. The corner
    // and the data cells hide the panel.
    if (cell.y() == 0 && cell.x() >= 1 && cell.x() <= 4) {
        ShowHelpEntry(cell.x() - 1);
    } else if (cell.x() == 0 && cell.y() >= 1 && cell.y() <= DisplayRowCount) {
        ShowHelpEntry(cell.y() + 3);
    } else {
        ShowHelpEntry(-1);
    }
}

void DetailedView::ChartREPARTITIONSIGNIFICATIFMouseMove() {
    // The pie's help entry, shared with the significant and ignored figures.
    ShowHelpEntry(15);
}

void DetailedView::ShowHelpEntry(int entry) {
    if (entry < 0) {
        PanelAide->hide();
        return;
    }
    // Entry n takes its heading from texts_[n + 30] and its body from texts_[n].
    LabelAidedetaille->setText(ToQString(texts_[entry + 30]));
    Memoaide->setPlainText(HelpText(texts_[entry]));
    FitHelpPanel();
    PanelAide->show();
    // The panel is created before the lower charts, which would otherwise stack above it; raising
    // it lets a long text cover them.
    PanelAide->raise();
}

void DetailedView::FitHelpPanel() {
    // Tall enough for its whole text, down to the foot of the view at most.
    const int textWidth =
        PanelAide->width() - 8 - 2 * static_cast<int>(Memoaide->document()->documentMargin()) - 4;
    const QRect text = QFontMetrics(Memoaide->font())
                           .boundingRect(QRect(0, 0, std::max(1, textWidth), 100000), Qt::TextWordWrap,
                                         Memoaide->toPlainText());
    // 24 px for the heading above the memo, then the text, both document margins and 8 px.
    const int wanted = 24 + text.height() + 2 * static_cast<int>(Memoaide->document()->documentMargin()) + 8;
    const int shortest = left_->height() - 136;
    // Never shorter than the upper pane's room (left height - 136, as Layout uses) and never past
    // 4 px above the panel's foot. The outer max keeps clamp's upper bound from falling below its
    // lower one when there is little room below.
    const int height =
        std::clamp(wanted, shortest, std::max(shortest, panel_->height() - PanelAide->y() - 4));
    PanelAide->resize(PanelAide->width(), height);
    // The memo starts under the heading at 24 and leaves 4 px on each side and at the bottom.
    Memoaide->setGeometry(4, 24, PanelAide->width() - 8, PanelAide->height() - 28);
}

void DetailedView::LabelCodeRetourMouseMove() {
    // Its own heading, whatever the panel showed before.
    LabelAidedetaille->setText(QStringLiteral(" Code retour"));
    Memoaide->setPlainText(QStringLiteral("Header renvoyé par la page."));
    // The code is read back from the label's text as CombolisteURLChange wrote it. An explanation
    // line is added only when ExplanationOf returns one.
    const std::string code = FromQString(LabelCodeRetour->text());
    const std::string explanation = ExplanationOf(code);
    if (!explanation.empty()) Memoaide->appendPlainText(ToQString(code + ": " + explanation));
    // Visibility is left as it was; only the contents and the height change.
    FitHelpPanel();
}

void DetailedView::SetUrls(const QStringList& urls) {
    CombolisteURL->clear();
    for (const QString& url : urls) {
        CombolisteURL->addItem(url);
        // Each item's tooltip holds its full address.
        CombolisteURL->setItemData(CombolisteURL->count() - 1, url, Qt::ToolTipRole);
    }
    // No page is selected, so nothing is filled until SelectUrl or ShowSelectedPage.
    CombolisteURL->setCurrentIndex(-1);
}

QStringList DetailedView::Urls() const {
    QStringList urls;
    for (int i = 0; i < CombolisteURL->count(); ++i) urls.append(CombolisteURL->itemText(i));
    return urls;
}

void DetailedView::SelectUrl(int index) {
    // A change made in code does not emit activated, so the figures stay as they are until
    // ShowSelectedPage is called.
    CombolisteURL->setCurrentIndex(index);
}

void DetailedView::ShowSelectedPage() {
    // Falls back to the first URL when none is chosen, then fills the view again.
    if (CombolisteURL->currentIndex() < 0 && CombolisteURL->count() > 0) CombolisteURL->setCurrentIndex(0);
    CombolisteURLChange();
}

void DetailedView::ShowKeyword(const QString& keyword) {
    LabelMC1->setText(keyword);
    // Resized to fit the new text.
    LabelMC1->adjustSize();
}
