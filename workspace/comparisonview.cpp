/*
 * Builds and fills the comparison side of the analysis. A list picks one of six measures, and
 * BuildComparison then fills the grid, the two-page bar chart with its legend, the chart of
 * significant and ignored words, and the mirrored chart of each element kind's share, all from the
 * pages in the shared AnalysisState's store. Pointer moves over the grid and the charts write the
 * highlighted page and row back into that state. The state's row signal makes the grid repaint, so
 * the detailed view's highlight and this one stay in step. Layout places the widgets and, while
 * the URL list window is docked in the left pane, docks it again below the return codes.
 */
#include "workspace/comparisonview.h"

#include <QPainter>
#include <algorithm>

#include "platform/application.h"
#include "workspace/detailview.h"
#include "workspace/resultformat.h"

namespace {

// Lowest top of the two-page chart's value axis. kMargin is added above the highest value, so an
// all-zero measure still gets an axis up to 15; kMargin also pads the grid's auto-sized columns.
constexpr int kAxisFloor = 10;
constexpr int kMargin = 5;

// The measures of the list, in the order of their captions: four per element kind, then two of
// the whole page.
enum Measure : int { kBlocks = 0, kWords = 1, kOccurrences = 2, kDensity = 3, kReadability = 4, kPageWords = 5 };
// The list adds the element captions first and then the page captions, so a list row is directly a
// Measure. These checks keep the enum and the two caption arrays the same length and order.
static_assert(MeasureCaptions.size() == kDensity + 1);
static_assert(MeasureCaptions.size() + PageMeasureCaptions.size() == kPageWords + 1);

// Readability and page words are measured once per page, not per element kind, so they take a
// two-row grid and a single bar per page.
bool IsPageMeasure(int measure) {
    return measure >= kReadability;
}

// The value of a measure other than the density for one element kind.
int32_t CountOf(const ElementStats& stats, int measure) {
    // Only blocks, words and occurrences reach here, because density is handled apart and page
    // measures never call this; the default case therefore stands for kOccurrences.
    switch (measure) {
        case kBlocks:
            return stats.Blocks;
        case kWords:
            return stats.Words;
        default:
            return stats.Occurrences;
    }
}

// Row 1 to DisplayRowCount of ElementRows; the label is held as Latin-1 text.
QString LabelOf(int row) {
    return QString::fromLatin1(ElementRows[row].Label);
}

// The legend of a chart: a square of each series' colour before its name. A screen reader reads
// it as its description.
class ChartLegend : public QWidget {
public:
    // The legend is a child of the chart, so it moves with it. It reads the series through the
    // reference on every paint, so later renames such as "URL 1 (rendue)" are drawn.
    ChartLegend(QWidget* parent, const ChartWidget& chart) : QWidget(parent), chart_(chart) {
        setObjectName(QStringLiteral("LegendCompare2page"));
        setAccessibleName(QStringLiteral("Légende"));
        setFont(ArialPixels(11));
        // Mouse events pass through to the chart below, so pointer tracking over bars hidden under
        // the legend keeps working.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QStringList parts;
        for (int s = 0; s < chart.SeriesCount(); ++s) {
            const ChartSeries& series = chart.Series(s);
            parts << series.name + QStringLiteral(" : ") + ColourName(series.colour);
        }
        // With the two series set up by the constructor this reads "URL 1 : bleu ; URL 2 :
        // orange".
        setAccessibleDescription(parts.join(QStringLiteral(" ; ")));
        resize(sizeHint());
    }

    // Width follows the paint layout: a padding, then for each series a square, a 4 px gap, the
    // name and another padding. Height is one text line plus padding above and below.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        int width = kPadding;
        for (int s = 0; s < chart_.SeriesCount(); ++s)
            width += kSquare + 4 + metrics.horizontalAdvance(chart_.Series(s).name) + kPadding;
        return {width, metrics.height() + 2 * kPadding};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(QColor(128, 128, 128));
        // Taking 1 off the right and bottom keeps the one-pixel frame inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        const QFontMetrics metrics(font());
        int x = kPadding;
        // y centres the squares vertically. Each name is drawn in a rectangle exactly as wide as
        // its text, so x advances by just what sizeHint added.
        const int y = (height() - kSquare) / 2;
        for (int s = 0; s < chart_.SeriesCount(); ++s) {
            const ChartSeries& series = chart_.Series(s);
            painter.fillRect(QRect(x, y, kSquare, kSquare), series.colour);
            painter.setPen(Qt::black);
            painter.drawRect(QRect(x, y, kSquare - 1, kSquare - 1));
            x += kSquare + 4;
            painter.drawText(QRect(x, 0, metrics.horizontalAdvance(series.name), height()), Qt::AlignVCenter,
                             series.name);
            x += metrics.horizontalAdvance(series.name) + kPadding;
        }
    }

private:
    static constexpr int kSquare = 10;
    static constexpr int kPadding = 6;

    // Spoken names for the two series colours set in the constructor; any other colour falls back
    // to its hex name.
    static QString ColourName(const QColor& colour) {
        if (colour == QColor(0, 0, 255)) return QStringLiteral("bleu");
        if (colour == QColor(255, 128, 64)) return QStringLiteral("orange");
        return colour.name();
    }

    // Not owned: the chart is the legend's parent, so it outlives the legend.
    const ChartWidget& chart_;
};

}  // namespace

// Widgets are placed at fixed offsets here and sized later by Layout. The list calls
// BuildComparison on each change of measure.
ComparisonView::ComparisonView(QWidget* panel, QWidget* left, QWidget* right, AnalysisState& state,
                               const QComboBox& urls, TFormURL& formURL)
    : panel_(panel), left_(left), right_(right), state_(state), urls_(urls), formURL_(formURL) {
    CaptionAt(left, Utf8(KeywordCaption), 220, 90);
    LabelMC2 = CaptionAt(left, {}, 220, 110, true);
    LabelMC2->setObjectName(QStringLiteral("LabelMC2"));

    LabelCodesRetour = new QLabel(left);
    LabelCodesRetour->setObjectName(QStringLiteral("LabelCodesRetour"));
    LabelCodesRetour->setAccessibleName(QStringLiteral("Code retour"));
    LabelCodesRetour->setFont(ArialPixels(11, true));
    LabelCodesRetour->setWordWrap(true);
    LabelCodesRetour->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette codes = LabelCodesRetour->palette();
    codes.setColor(QPalette::WindowText, QColor(0, 0, 128));
    LabelCodesRetour->setPalette(codes);

    Listcomparatif = new QListWidget(left);
    Listcomparatif->setObjectName(QStringLiteral("Listcomparatif"));
    Listcomparatif->setFlow(QListView::TopToBottom);
    Listcomparatif->setWrapping(true);
    Listcomparatif->setResizeMode(QListView::Adjust);
    Listcomparatif->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Listcomparatif->setFont(ArialPixels(12));
    Listcomparatif->setAccessibleName(QStringLiteral("Mesure comparée"));
    // Captions are added in Measure order, which BuildComparison relies on when it reads
    // currentRow as a Measure.
    for (const std::string_view caption : MeasureCaptions) {
        Listcomparatif->addItem(Utf8(caption));
    }
    for (const std::string_view caption : PageMeasureCaptions) {
        Listcomparatif->addItem(Utf8(caption));
    }
    QObject::connect(Listcomparatif, &QListWidget::currentRowChanged,
                     Guarded([this](int) { ListcomparatifClick(); }));

    AdvComparatif = ResultGrid(left, 3);
    AdvComparatif->setObjectName(QStringLiteral("AdvComparatif"));
    AdvComparatif->SetCellStyler(
        [this](int row, int column, CellStyle& style) { AdvComparatifGetCellColor(row, column, style); });
    AdvComparatif->setAccessibleName(QStringLiteral("Tableau Comparatif"));
    QObject::connect(AdvComparatif, &GridWidget::pointerMoved, AdvComparatif,
                     [this](QPoint at) { AdvComparatifMouseMove(at); });
    QObject::connect(AdvComparatif, &GridWidget::currentCellChanged, AdvComparatif,
                     [this](QPoint cell) { AdvComparatifCellDesignated(cell); });
    // The detailed view changes the same HighlightedRow, so a repaint here runs
    // AdvComparatifGetCellColor again with the new row.
    QObject::connect(&state_, &AnalysisState::HighlightedRowChanged, AdvComparatif,
                     [this] { AdvComparatif->repaint(); });

    Chartcomparatifsignificatif = new ChartWidget(right);
    Chartcomparatifsignificatif->setObjectName(QStringLiteral("Chartcomparatifsignificatif"));
    Chartcomparatifsignificatif->SetAxisLabelsVisible(false);
    Chartcomparatifsignificatif->SetValueAxisTitle(QStringLiteral("Nombre de mots"));
    Chartcomparatifsignificatif->setAccessibleName(QStringLiteral("Mots significatifs et ignorés"));
    Chartcomparatifsignificatif->AddSeries(SeriesKind::HorizontalBar).marks = MarkStyle::LabelValue;
    QObject::connect(Chartcomparatifsignificatif, &ChartWidget::pointerMoved, Chartcomparatifsignificatif,
                     [this](QPoint at) { ChartcomparatifsignificatifMouseMove(at); });

    ChartAdvcomparatif = new ChartWidget(panel);
    ChartAdvcomparatif->setObjectName(QStringLiteral("ChartAdvcomparatif"));
    ChartAdvcomparatif->SetTitle(QStringLiteral("Comparatif des répartitions de  balises"));
    ChartAdvcomparatif->SetStacked(true);
    ChartAdvcomparatif->SetAxisLabelsVisible(false);
    // Page 0 draws on the negative side. URL 1 bars therefore grow left and URL 2 bars grow right
    // from one axis, with one category per element kind.
    for (int page = 0; page < 2; ++page) {
        ChartSeries& series = ChartAdvcomparatif->AddSeries(SeriesKind::HorizontalBar);
        series.marks = MarkStyle::LabelValue;
        series.negativeSide = page == 0;  // URL 1 on the left
        series.name = QStringLiteral("URL %1").arg(page + 1);
        series.unit = QStringLiteral(" %");
    }
    QObject::connect(ChartAdvcomparatif, &ChartWidget::pointerMoved, ChartAdvcomparatif,
                     [this](QPoint at) { ChartAdvcomparatifMouseMove(at); });
    Labelcaption = new QLabel(QStringLiteral("   "), panel);
    Labelcaption->setObjectName(QStringLiteral("Labelcaption"));
    Labelcaption->setFont(ArialPixels(11, true));

    ChartCompare2page = new ChartWidget(panel);
    ChartCompare2page->setObjectName(QStringLiteral("ChartCompare2page"));
    ChartCompare2page->setAccessibleName(QStringLiteral("Comparatif des deux pages"));
    ChartSeries& first = ChartCompare2page->AddSeries(SeriesKind::VerticalBar);
    first.name = QStringLiteral("URL 1");
    first.colour = QColor(0, 0, 255);
    first.barWidthPercent = 85;
    first.marks = MarkStyle::None;
    ChartSeries& second = ChartCompare2page->AddSeries(SeriesKind::VerticalBar);
    second.name = QStringLiteral("URL 2");
    second.colour = QColor(255, 128, 64);
    second.barWidthPercent = 95;
    second.marks = MarkStyle::None;
    // Axis top before any comparison has been built.
    ChartCompare2page->SetValueAxisMaximum(kAxisFloor + kMargin);
    QObject::connect(ChartCompare2page, &ChartWidget::pointerMoved, ChartCompare2page,
                     [this](QPoint at) { ChartCompare2pageMouseMove(at); });
    // Layout places it at the chart's top right.
    LegendCompare2page = new ChartLegend(ChartCompare2page, *ChartCompare2page);

    LabelListeURL = CaptionAt(left, QStringLiteral("Liste des urls :"), 220, 134);
    LabelListeURL->setObjectName(QStringLiteral("LabelListeURL"));
    // Shown only while the URL list is docked here.
    LabelListeURL->hide();
}

void ComparisonView::DockUrlList() {
    // Below the return codes as their text really stands (one line, or more with the reasons of
    // the pages not had whole), the list in the room left.
    const int width = std::max(120, left_->width() - 228);
    // This is the height the wrapped text needs at its current width, with one 16 px line at
    // least. The caption sits 3 px under the text's bottom and the list 2 px under the caption.
    const int codesHeight = std::max(16, LabelCodesRetour->heightForWidth(LabelCodesRetour->width()));
    LabelCodesRetour->setGeometry(220, 132, LabelCodesRetour->width(), codesHeight);
    const int captionTop = LabelCodesRetour->geometry().bottom() + 3;
    LabelListeURL->move(220, captionTop);
    const int top = captionTop + LabelListeURL->height() + 2;
    // The docked list is at most as tall as its window's client area and at least 40 px even in a
    // cramped pane. For example, a pane 300 px high with the list starting at 200 gives 96 px, if
    // ClientHeight is larger.
    const QRect place(220, top, width, std::min(TFormURL::ClientHeight, std::max(40, left_->height() - top - 4)));
    formURL_.DockInto(left_, place);
    LabelListeURL->show();
}

void ComparisonView::UndockUrlList() {
    formURL_.Undock();
    LabelListeURL->hide();
    // The return codes have the room below them again.
    LabelCodesRetour->setGeometry(220, 132, left_->width() - 228, std::max(16, left_->height() - 136));
}

void ComparisonView::Layout() {
    // The left pane's height is the height of the upper half. The lower charts take the rest of
    // the panel, split in two across its width.
    const int half = left_->height();
    const int width = panel_->width();
    AdvComparatif->move(8, 36);
    // Three rows: the six measures stand in two columns.
    const int rows = 3 * Listcomparatif->sizeHintForRow(0) + 2 * Listcomparatif->frameWidth() + 2;
    Listcomparatif->setGeometry(220, 36, left_->width() - 228, rows);
    LabelCodesRetour->setGeometry(220, 132, left_->width() - 228, std::max(16, half - 136));
    Chartcomparatifsignificatif->setGeometry(0, 0, right_->width(), half);
    const int lower = panel_->height() - half;
    // 20 px is left under the mirrored chart for Labelcaption.
    ChartAdvcomparatif->setGeometry(0, half, width / 2, lower - 20);
    Labelcaption->setGeometry(8, panel_->height() - 19, width / 2 - 8, 18);
    ChartCompare2page->setGeometry(width / 2, half, width - width / 2, lower);
    // The legend sits 12 px in from the chart's right edge and 4 px down.
    LegendCompare2page->move(ChartCompare2page->width() - LegendCompare2page->width() - 12, 4);
    // Docks again only when the list is docked in this pane, since the sizes just changed.
    if (formURL_.Docked() && formURL_.parentWidget() == left_) DockUrlList();
}

void ComparisonView::BuildComparison() {
    const int urlCount = urls_.count();
    int axisTop = kAxisFloor;
    // With no measure chosen yet, row 0 (blocks) is picked with signals blocked, so
    // currentRowChanged does not call this method again.
    if (Listcomparatif->currentRow() < 0) {
        const QSignalBlocker quiet(Listcomparatif);
        Listcomparatif->setCurrentRow(0);
    }
    const int measure = Listcomparatif->currentRow();
    ChartCompare2page->SetValueAxisTitle(Listcomparatif->item(measure)->text());

    // Column 0 holds the row labels. Column n holds URL n, with its full address as the cell
    // description.
    AdvComparatif->SetColCount(urlCount + 1);
    QStringList addresses;
    for (int url = 0; url < urlCount; ++url) {
        AdvComparatif->SetCell(url + 1, 0, QStringLiteral("URL %1").arg(url + 1));
        AdvComparatif->SetCellDescription(url + 1, 0, urls_.itemText(url));
        addresses.append(urls_.itemText(url));
    }
    formURL_.ShowUrls(addresses);

    // Only URLs that also have a stored result count. Columns of URLs beyond that keep their
    // headers but get no figures.
    const auto pages = std::min<int>(urlCount, static_cast<int>(state_.Store.Pages.size()));
    QString codes = Utf8(ReturnCodeCaption);
    QString notes;
    for (int page = 0; page < pages; ++page) {
        const PageResult& result = state_.Store.Pages[page];
        // The first code follows the caption after a space and later ones after " ; ", as in " URL
        // 1 : 200 ; URL 2 : 404".
        codes += QStringLiteral("%1URL %2 : %3").arg(page == 0 ? " " : " ; ").arg(page + 1).arg(result.Figures.Summary.StatusCode);
        const std::string note = PageNoteText(result);
        if (!note.empty()) notes += QStringLiteral("\nURL %1 : ").arg(page + 1) + QString::fromStdString(note);
        // Which page is the rendered one, when the same address is analysed both ways.
        const std::string render = RenderNoteText(result);
        if (!render.empty()) notes += QStringLiteral("\nURL %1 (rendue) : ").arg(page + 1) + QString::fromStdString(render);
        // A rendered page's column and bar series are renamed so the two can be told apart when
        // both fetch the same address.
        const QString name = result.Rendered ? QStringLiteral("URL %1 (rendue)").arg(page + 1)
                                             : QStringLiteral("URL %1").arg(page + 1);
        AdvComparatif->SetCell(page + 1, 0, name);
        if (page < ChartCompare2page->SeriesCount()) ChartCompare2page->Series(page).name = name;
        if (state_.Store.MainContentOnly && result.Analysed)
            notes += QStringLiteral("\nURL %1 : ").arg(page + 1) + QString::fromStdString(MeasuredText(result));
    }
    LabelCodesRetour->setText(codes + notes);
    // The codes text may now wrap over more or fewer lines, so the docked list is moved to stay
    // below it.
    if (formURL_.Docked() && formURL_.parentWidget() == left_) DockUrlList();
    // Bars are rebuilt from nothing for the chosen measure.
    for (int page = 0; page < ChartCompare2page->SeriesCount(); ++page)
        ChartCompare2page->Series(page).Clear();
    // A measure of the whole page has one row; the others one per element kind.
    const int gridRows = IsPageMeasure(measure) ? 2 : DisplayRowCount + 1;
    // Row labels are rewritten only when the row count changes, that is when switching between a
    // page measure and an element measure.
    if (AdvComparatif->RowCount() != gridRows) {
        AdvComparatif->SetRowCount(gridRows);
        for (int row = 1; row < gridRows; ++row)
            AdvComparatif->SetCell(0, row, IsPageMeasure(measure) ? QStringLiteral("Page") : LabelOf(row));
    }
    if (IsPageMeasure(measure)) {
        // 0 for readability and 1 for page words; this indexes PageMeasureCaptions and the
        // PageMeasure helpers.
        const auto which = static_cast<size_t>(measure - kReadability);
        for (int page = 0; page < pages && page < ChartCompare2page->SeriesCount(); ++page) {
            const PageResult& result = state_.Store.Pages[page];
            AdvComparatif->SetCell(page + 1, 1, QString::fromStdString(PageMeasureText(result, which)));
            // The band of a score for screen readers and the pointer.
            AdvComparatif->SetCellDescription(page + 1, 1, QString::fromStdString(PageMeasureDescription(result, which)));
            // A score may fall below zero: its bar then stays at zero, the grid gives the figure.
            const double value = std::max(0.0, PageMeasureValue(result, which).value_or(0.0));
            ChartSeries& series = ChartCompare2page->Series(page);
            series.unit = QString();
            series.Add(value, Utf8(PageMeasureCaptions[which]), series.colour);
            // Rounds to the nearest whole number: 62.4 keeps the axis at 62 and 62.6 lifts it to
            // 63, before kMargin is added.
            axisTop = std::max(axisTop, static_cast<int>(value + 0.5));
        }
        // A score reads against its scale of 0 to 100.
        if (measure == kReadability) axisTop = std::max(axisTop, 100);
    }
    if (!IsPageMeasure(measure)) {
        // Clears the score bands a page measure may have left in column 1.
        for (int page = 0; page < pages; ++page) AdvComparatif->SetCellDescription(page + 1, 1, QString());
    }
    for (int row = 1; row <= DisplayRowCount && !IsPageMeasure(measure); ++row) {
        for (int page = 0; page < pages && page < ChartCompare2page->SeriesCount(); ++page) {
            const ElementStats& stats = state_.Store.Pages[page].Figures.Rows[row];
            ChartSeries& series = ChartCompare2page->Series(page);
            series.unit = measure == kDensity ? QStringLiteral(" %") : QString();
            if (measure == kDensity) {
                AdvComparatif->SetCell(page + 1, row, QString::fromStdString(DensityText(stats.Density)));
                // A density of -1 stands for none. DensityText renders the cell, the bar is drawn
                // at zero, and the axis ignores it.
                series.Add(stats.Density == -1 ? 0 : stats.Density, LabelOf(row), series.colour);
                if (stats.Density != -1) axisTop = std::max(axisTop, stats.Density);
            } else {
                const int32_t count = CountOf(stats, measure);
                axisTop = std::max(axisTop, count);
                AdvComparatif->SetCell(page + 1, row, QString::number(count));
                series.Add(count, LabelOf(row), series.colour);
            }
        }
    }
    // Counts peaking at 42 give an axis top of 47; all values below 10 give 15.
    ChartCompare2page->SetValueAxisMaximum(axisTop + kMargin);
    // Columns are sized to their contents with kMargin of padding, then the grid widget is fitted
    // to its cells.
    AdvComparatif->AutoSizeColumns(kMargin);
    AdvComparatif->FitToCells();

    ChartSeries& words = Chartcomparatifsignificatif->Series(0);
    words.Clear();
    // Each page adds two bars, significant then ignored, so bar index i belongs to page i / 2 + 1.
    for (int page = 0; page < pages; ++page) {
        const PageSummary& summary = state_.Store.Pages[page].Figures.Summary;
        words.Add(summary.SignificantWords, QStringLiteral("Significatifs URL %1").arg(page + 1), ClGreen);
        words.Add(summary.IgnoredWords, QStringLiteral("Ignorés URL %1").arg(page + 1), ClRed);
    }

    for (int page = 0; page < 2; ++page) ChartAdvcomparatif->Series(page).Clear();
    // Rows run from DisplayRowCount down to 1, so bar index 0 is the last element kind;
    // ShareCaption undoes this with DisplayRowCount - bar.
    for (int row = DisplayRowCount; row >= 1; --row) {
        for (int page = 0; page < 2 && page < pages; ++page) {
            const PageFigures& figures = state_.Store.Pages[page].Figures;
            const int32_t significant = figures.Summary.SignificantWords;
            const int32_t elementWords = figures.Rows[row].Words;
            // This is the share of the page's significant words found in that element kind: 30 of
            // 120 gives 25, drawn as -25 for URL 1. A page with no significant words gets 0
            // instead of a division by zero.
            const double share =
                significant == 0 ? 0.0 : static_cast<double>(elementWords) / significant * 100;
            const int colour = ShareColourIndex(elementWords, significant);
            ChartAdvcomparatif->Series(page).Add(page == 0 ? -share : share, LabelOf(row),
                                                 ToColour(ColourScale[colour]));
        }
    }
    for (ChartWidget* chart : {Chartcomparatifsignificatif, ChartAdvcomparatif, ChartCompare2page})
        chart->Refresh();
    AdvComparatif->update();
}

void ComparisonView::AdvComparatifGetCellColor(int row, int column, CellStyle& style) const {
    // Headers, a hidden panel, a run without URLs and columns past the stored pages all keep the
    // grid's default style.
    if (!panel_->isVisible() || state_.Store.UrlCount() == 0 || row == 0 || column == 0) return;
    if (column - 1 >= static_cast<int>(state_.Store.Pages.size())) return;
    style.background = Qt::white;
    // A measure of the whole page has no density to colour it.
    if (IsPageMeasure(Listcomparatif->currentRow())) return;
    // The highlighted row is always bold. Its highlight background shows only where there is no
    // density, because the density colour below replaces it.
    style.bold = row == state_.HighlightedRow;
    if (style.bold) style.background = HighlightColour;
    // Column n shows stored page n - 1.
    const int32_t density = state_.Store.Pages[column - 1].Figures.Rows[row].Density;
    if (density == -1) return;
    const int colour = DensityColourIndex(density);
    style.fontColour = WhiteTextOn(colour) ? Qt::white : Qt::black;
    style.background = ToColour(ColourScale[colour]);
}

QString ComparisonView::ShareCaption(int series, int bar) const {
    // Bars were added in reverse row order, so bar 0 of a series is row DisplayRowCount.
    const int row = DisplayRowCount - bar;
    const PageFigures& figures = state_.Store.Pages[series].Figures;
    return QString::fromStdString(ShareText(figures.Rows[row].Words, figures.Summary.SignificantWords)) +
           QStringLiteral("% des mots significatifs se trouvent dans la balise ") + LabelOf(row) +
           QStringLiteral(" pour l'URL ") + QString::number(series + 1);
}

void ComparisonView::AdvComparatifMouseMove(QPoint at) {
    // The cell under the pointer takes the same path as the grid's current cell.
    AdvComparatifCellDesignated(AdvComparatif->CellAt(at));
}

void ComparisonView::AdvComparatifCellDesignated(QPoint cell) {
    // Only columns 1 and 2 map to a page. The row header column and any column past the second
    // clear the page highlight.
    state_.SetHighlightedUrl(cell.x() >= 1 && cell.x() <= 2 ? cell.x() : 0);
}

void ComparisonView::ChartcomparatifsignificatifMouseMove(QPoint at) {
    const auto hit = Chartcomparatifsignificatif->PointAt(at);
    // Leaving the bars clears the page highlight. Index 3, the ignored words of URL 2, gives page
    // 2.
    state_.SetHighlightedUrl(hit ? hit->index / 2 + 1 : 0);
}

void ComparisonView::ChartAdvcomparatifMouseMove(QPoint at) {
    const auto hit = ChartAdvcomparatif->PointAt(at);
    // Unlike the two-page chart's row, leaving these bars keeps the last page highlight and
    // caption.
    if (!hit) return;
    state_.SetHighlightedUrl(hit->series + 1);
    Labelcaption->setText(ShareCaption(hit->series, hit->index));
}

void ComparisonView::ChartCompare2pageMouseMove(QPoint at) {
    const auto hit = ChartCompare2page->PointAt(at);
    if (!hit) return;
    state_.SetHighlightedUrl(hit->series + 1);
    // The points of each series follow rows 1 upward, so index + 1 is the row. A page measure has
    // a single bar per page and no row to highlight.
    if (!IsPageMeasure(Listcomparatif->currentRow())) state_.SetHighlightedRow(hit->index + 1);
}

void ComparisonView::ShowKeyword(const QString& keyword) {
    LabelMC2->setText(keyword);
    // Resized to fit the new text.
    LabelMC2->adjustSize();
}
