/*
 * Draws a chart inside a widget: bars, vertical or horizontal, side by side or stacked (with
 * mirrored series putting zero in the middle), or a single pie, each with optional marks, axes and
 * titles. Every paint and every hit test recomputes the geometry from the stored series through
 * PlotArea, ValueRange and BarRect. PointAt therefore answers for the same bars and slices that
 * PaintBars and PaintPie drew. Setters store their value and call update(), while Refresh also
 * tells screen readers that the figures changed. An installed accessibility factory gives the
 * chart a name and a description built from its figures.
 */
#include "platform/chartwidget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/application.h"

namespace {

// Pixel sizes of the title band, the outer margin, and the room kept for an axis title and for a
// row of axis labels.
constexpr int kTitleHeight = 22;
constexpr int kMargin = 8;
constexpr int kAxisTitle = 16;
constexpr int kAxisLabels = 16;

// Sizes are set in pixels, so the layout constants above keep matching the text whatever point
// size the application font has.
QFont SmallFont(int pixels, bool bold = false) {
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A step of 1, 2 or 5 times a power of ten that gives about five ticks.
double TickStep(double span) {
    // The step is the first of 1, 2, 5 or 10 times the power of ten below span/5 that reaches
    // span/5. For span 37, raw is 7.4 and power 1, so the step is 10. For span 0.9, raw is 0.18
    // and power 0.1, so the step is 0.2.
    if (span <= 0) return 1;
    const double raw = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (raw <= m * power) return m * power;
    }
    return 10 * power;
}

QString Number(double v) {
    return QString::number(v, 'g', 6);
}

bool IsWhole(double v) {
    return std::abs(v - std::round(v)) < 1e-9;
}

// A mark's number: whole numbers whole, others with three significant digits, never in
// exponent form.
QString MarkNumber(double v) {
    // Large values are rounded because three significant digits would turn 1234.5 into exponent
    // form; here it shows as "1235", while 2.456 shows as "2.46".
    if (IsWhole(v) || std::abs(v) >= 1000) return QString::number(std::llround(v));
    return QString::number(v, 'g', 3);
}

// A mark: its text in a pale box.
void DrawMark(QPainter& painter, const QRectF& box, const QString& text) {
    painter.setPen(QColor(160, 160, 160));
    painter.setBrush(QColor(255, 255, 225));
    painter.drawRect(box);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, text);
}

// A figure read out: whole numbers whole, others with one decimal, in French.
QString SpokenNumber(double v) {
    // French separators apply, so 2.5 reads "2,5".
    const QLocale french(QLocale::French, QLocale::France);
    if (IsWhole(v)) return french.toString(std::llround(v));
    return french.toString(v, 'f', 1);
}

// A chart for screen readers: its name is the chart's title (or the name the program gave it),
// its description the figures it shows.
class ChartAccessible : public QAccessibleWidget {
public:
    // The Chart role lets screen readers announce the widget as a chart rather than a plain
    // widget.
    explicit ChartAccessible(ChartWidget* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}

    QString text(QAccessible::Text t) const override {
        const auto* chart = static_cast<const ChartWidget*>(widget());
        // These answers are used only as fallbacks: a name or description the program set on the
        // widget wins over them.
        if (t == QAccessible::Name && chart->accessibleName().isEmpty()) {
            return chart->Title().isEmpty() ? chart->ValueAxisTitle() : chart->Title();
        }
        if (t == QAccessible::Description && chart->accessibleDescription().isEmpty())
            return chart->FiguresText();
        return QAccessibleWidget::text(t);
    }
};

// Returning nullptr for every other object leaves those objects to Qt's other factories.
QAccessibleInterface* ChartAccessibleFactory(const QString&, QObject* object) {
    if (auto* chart = dynamic_cast<ChartWidget*>(object)) return new ChartAccessible(chart);
    return nullptr;
}

}  // namespace

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
    // The static is initialised once per process, so the factory is installed once however many
    // charts are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(ChartAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    // Mouse tracking makes moves without a pressed button reach mouseMoveEvent, so pointerMoved
    // follows the pointer for hovering.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

// The returned reference points into series_. It stays valid only until the next AddSeries,
// because the vector may then grow and move its elements.
ChartSeries& ChartWidget::AddSeries(SeriesKind kind) {
    series_.push_back({});
    series_.back().kind = kind;
    update();
    return series_.back();
}

void ChartWidget::SetTitle(const QString& title) {
    title_ = title;
    update();
}

void ChartWidget::SetValueAxisTitle(const QString& title) {
    valueTitle_ = title;
    update();
}

void ChartWidget::SetCategoryAxisTitle(const QString& title) {
    categoryTitle_ = title;
    update();
}

void ChartWidget::SetValueAxisMaximum(double maximum) {
    fixedMaximum_ = maximum;
    update();
}

void ChartWidget::SetAxisLabelsVisible(bool visible) {
    axisLabels_ = visible;
    update();
}

void ChartWidget::SetStacked(bool stacked) {
    stacked_ = stacked;
    update();
}

// The slot count is the length of the longest series; shorter series leave their later slots
// empty.
int ChartWidget::SlotCount() const {
    size_t slotTotal = 0;
    for (const ChartSeries& s : series_) slotTotal = std::max(slotTotal, s.points.size());
    return static_cast<int>(slotTotal);
}

ChartWidget::Range ChartWidget::ValueRange() const {
    // A fixed maximum gives exactly 0 to that maximum with no padding. Values outside it are
    // clamped in BarRect.
    if (fixedMaximum_) return {0, *fixedMaximum_};
    double low = 0;
    double high = 0;
    for (const ChartSeries& s : series_) {
        for (const ChartPoint& p : s.points) {
            low = std::min(low, p.value);
            high = std::max(high, p.value);
        }
    }
    const bool mirrored =
        std::any_of(series_.begin(), series_.end(), [](const ChartSeries& s) { return s.negativeSide; });
    // Since low starts at 0 and high at 0, this case is all values zero (or no points). Raising
    // high to 1 keeps the span nonzero for the divisions in BarRect and PaintAxes.
    if (high - low <= 0) high = low + 1;
    // Stacked with negatives or mirrored series, the range is made symmetric: low -30 and high 20
    // become -30 and 30, then the padding gives -37.2 to 37.2. Unstacked, the same data gives -36
    // to 26.
    if (stacked_ && (low < 0 || mirrored)) {  // mirrored bars: zero in the middle
        high = std::max(high, -low);
        low = -high;
    }
    const double pad = (high - low) * 0.12;  // room for the marks
    return {low < 0 ? low - pad : 0, high > 0 ? high + pad : 0};
}

// The plot area is the widget minus its margins, the title band, the label rows and the axis
// titles. Horizontal bars put category labels on the left and values at the bottom; vertical bars
// do the reverse.
QRectF ChartWidget::PlotArea() const {
    QRectF area(kMargin, kMargin, width() - 2 * kMargin, height() - 2 * kMargin);
    if (!title_.isEmpty()) area.setTop(area.top() + kTitleHeight);
    if (IsPie()) return area;
    const QFontMetrics labels(SmallFont(10));
    if (IsHorizontal()) {
        if (axisLabels_) {
            int widest = 0;
            for (const ChartSeries& s : series_) {
                for (const ChartPoint& p : s.points)
                    widest = std::max(widest, labels.horizontalAdvance(p.label));
            }
            area.setLeft(area.left() + widest + 6);
            area.setBottom(area.bottom() - kAxisLabels);
        }
        if (!categoryTitle_.isEmpty()) area.setLeft(area.left() + kAxisTitle);
        if (!valueTitle_.isEmpty()) area.setBottom(area.bottom() - kAxisTitle);
    } else {
        if (axisLabels_) {
            // The value labels' width is measured from the text of the range's high end, which is
            // taken as the widest label.
            area.setLeft(area.left() + labels.horizontalAdvance(Number(ValueRange().high)) + 6);
            area.setBottom(area.bottom() - kAxisLabels);
        }
        if (!valueTitle_.isEmpty()) area.setLeft(area.left() + kAxisTitle);
        if (!categoryTitle_.isEmpty()) area.setBottom(area.bottom() - kAxisTitle);
    }
    return area;
}

QRectF ChartWidget::BarRect(int seriesIndex, int index) const {
    // An empty rectangle answers for a pie and for any series or point index out of range, so
    // callers may ask freely.
    if (IsPie() || seriesIndex < 0 || seriesIndex >= SeriesCount()) return {};
    const ChartSeries& series = series_[seriesIndex];
    if (index < 0 || index >= static_cast<int>(series.points.size())) return {};
    const QRectF area = PlotArea();
    const int slotTotal = std::max(1, SlotCount());
    // Side by side, each series gets its own lane within a slot. Stacked, all series share one
    // lane and differ only in their base.
    const int lanes = stacked_ ? 1 : SeriesCount();
    const int lane = stacked_ ? 0 : seriesIndex;
    const Range range = ValueRange();

    double base = 0;  // stacked: the bars of earlier series with the same sign lie beneath
    const double value = series.points[index].value;
    if (stacked_) {
        for (int s = 0; s < seriesIndex; ++s) {
            if (index < static_cast<int>(series_[s].points.size())) {
                const double v = series_[s].points[index].value;
                // Only earlier values of the same sign add to the base, so positives pile up from
                // zero and negatives pile down. With values 3, -2 and 4 at one index, the third
                // bar runs from 3 to 7, and the second from 0 to -2.
                if ((v < 0) == (value < 0)) base += v;
            }
        }
    }
    // Clamping to the range keeps bars inside the plot when a fixed maximum is lower than the
    // data.
    const double from = std::clamp(base, range.low, range.high);
    const double to = std::clamp(base + value, range.low, range.high);
    const double span = range.high - range.low;

    if (IsHorizontal()) {
        // Example: a plot 200 high with 4 slots gives slots of 50. Two lanes give 25 each, and 80
        // % bar width gives a thickness of 20. Point 0 of lane 1 then starts at bottom - 50 + 25 +
        // 2.5.
        const double slot = area.height() / slotTotal;
        const double laneHeight = slot / lanes;
        const double thickness = laneHeight * series.barWidthPercent / 100.0;
        // Point 0 stands at the bottom.
        const double top =
            area.bottom() - (index + 1) * slot + lane * laneHeight + (laneHeight - thickness) / 2;
        const double x0 = area.left() + (std::min(from, to) - range.low) / span * area.width();
        const double x1 = area.left() + (std::max(from, to) - range.low) / span * area.width();
        return {x0, top, x1 - x0, thickness};
    }
    const double slot = area.width() / slotTotal;
    const double laneWidth = slot / lanes;
    const double thickness = laneWidth * series.barWidthPercent / 100.0;
    const double left = area.left() + index * slot + lane * laneWidth + (laneWidth - thickness) / 2;
    // Screen y grows downward, so the larger end of the bar gives the top edge y0.
    const double y0 = area.bottom() - (std::max(from, to) - range.low) / span * area.height();
    const double y1 = area.bottom() - (std::min(from, to) - range.low) / span * area.height();
    return {left, y0, thickness, y1 - y0};
}

bool ChartWidget::WholeValues() const {
    for (const ChartSeries& s : series_) {
        for (const ChartPoint& p : s.points) {
            if (!IsWhole(p.value)) return false;
        }
    }
    return true;
}

QRectF ChartWidget::PieRect() const {
    const QRectF area = PlotArea();
    // The pie is the largest square 24 pixels smaller than the plot's shorter side, centred: a 300
    // by 200 plot gives a side of 176.
    const double side = std::min(area.width(), area.height()) - 24;
    return {area.center().x() - side / 2, area.center().y() - side / 2, side, side};
}

std::optional<ChartWidget::Hit> ChartWidget::PointAt(QPoint point) const {
    if (IsPie()) {
        // Like PaintPie, only the first series makes the pie. Negative values count as empty
        // slices, both in the total and in the sweeps.
        const ChartSeries& pie = series_[0];
        double total = 0;
        for (const ChartPoint& p : pie.points) total += std::max(0.0, p.value);
        const QRectF circle = PieRect();
        const QPointF d = QPointF(point) - circle.center();
        if (total <= 0 || std::hypot(d.x(), d.y()) > circle.width() / 2) return std::nullopt;
        // Angles counted clockwise from the top, as the slices are drawn.
        double angle = std::atan2(d.x(), -d.y()) * 180 / std::numbers::pi;
        if (angle < 0) angle += 360;
        double start = 0;
        for (int i = 0; i < static_cast<int>(pie.points.size()); ++i) {
            const double sweep = std::max(0.0, pie.points[i].value) / total * 360;
            if (sweep > 0 && angle >= start && angle < start + sweep) return Hit{0, i};
            start += sweep;
        }
        return std::nullopt;
    }
    // Series are tried from last to first, the reverse of PaintBars' drawing order, so the bar
    // drawn on top answers first.
    for (int s = SeriesCount() - 1; s >= 0; --s) {
        for (int i = 0; i < static_cast<int>(series_[s].points.size()); ++i) {
            QRectF bar = BarRect(s, i);
            // A bar of no length still answers along its base line.
            if (IsHorizontal() && bar.width() < 3) bar.adjust(-2, 0, 2, 0);
            if (!IsHorizontal() && bar.height() < 3) bar.adjust(0, -2, 0, 2);
            // Adding half a pixel tests the centre of the pixel under the pointer rather than its
            // corner.
            if (bar.contains(QPointF(point) + QPointF(0.5, 0.5))) return Hit{s, i};
        }
    }
    return std::nullopt;
}

// A repaint alone leaves screen readers with the old figures; the event makes them read the
// description again.
void ChartWidget::Refresh() {
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// The description joins, per series, "label : value" pairs with "; " and joins the series with ".
// ". For example, "Oui : 3 (75 %); Non : 1 (25 %)". Trailing dots are cut from labels so they do
// not run into the separators. Values are read as magnitudes, so mirrored negatives sound like
// their positive side.
QString ChartWidget::FiguresText() const {
    QStringList parts;
    for (const ChartSeries& series : series_) {
        if (series.points.empty()) continue;
        double total = 0;
        for (const ChartPoint& p : series.points) total += std::abs(p.value);
        const bool percent = series.marks == MarkStyle::Percent || series.marks == MarkStyle::LabelPercent;
        QStringList points;
        for (const ChartPoint& p : series.points) {
            QString label = p.label.trimmed();
            while (label.endsWith(QLatin1Char('.'))) label.chop(1);
            QString point = label + QStringLiteral(" : ") + SpokenNumber(std::abs(p.value)) + series.unit;
            if (percent) {
                point += QStringLiteral(" (") +
                         QString::number(total > 0 ? std::abs(p.value) / total * 100 : 0, 'f', 0) +
                         QStringLiteral(" %)");
            }
            points.append(point);
        }
        const QString figures = points.join(QStringLiteral("; "));
        parts.append(series.name.isEmpty() ? figures : series.name + QStringLiteral(" : ") + figures);
    }
    return parts.join(QStringLiteral(". "));
}

// Percentages are shares of the sum of magnitudes: values 3 and -1 give a total of 4, hence 75 %
// and 25 %. They are rounded to whole numbers.
QString ChartWidget::MarkText(const ChartSeries& series, int index) const {
    const ChartPoint& p = series.points[index];
    double total = 0;
    for (const ChartPoint& q : series.points) total += std::abs(q.value);
    const QString percent = QString::number(total > 0 ? std::abs(p.value) / total * 100 : 0, 'f', 0) + " %";
    switch (series.marks) {
        case MarkStyle::None:
            return {};
        case MarkStyle::Value:
            return MarkNumber(std::abs(p.value));
        case MarkStyle::Percent:
            return percent;
        case MarkStyle::Label:
            return p.label;
        case MarkStyle::LabelPercent:
            return p.label + " " + percent;
        case MarkStyle::LabelValue:
            return p.label + " " + MarkNumber(std::abs(p.value));
    }
    return {};
}

void ChartWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The title spans the whole widget width in the band that PlotArea keeps free above the plot.
    if (!title_.isEmpty()) {
        painter.setFont(SmallFont(12, true));
        painter.setPen(QColor(0, 0, 128));
        painter.drawText(QRect(0, kMargin / 2, width(), kTitleHeight), Qt::AlignCenter, title_);
    }
    // A pie has no axes, so it returns before PaintAxes.
    if (IsPie()) {
        PaintPie(painter);
        return;
    }
    PaintAxes(painter);
    PaintBars(painter);
}

void ChartWidget::PaintAxes(QPainter& painter) const {
    const QRectF area = PlotArea();
    const Range range = ValueRange();
    const bool horizontal = IsHorizontal();
    painter.setFont(SmallFont(10));
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(area);

    // Value grid and labels.
    for (const double v : AxisTicks()) {
        // t is the tick's fraction of the range, from 0 at low to 1 at high.
        const double t = (v - range.low) / (range.high - range.low);
        painter.setPen(QColor(224, 224, 224));
        if (horizontal) {
            const double x = area.left() + t * area.width();
            painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
            if (axisLabels_) {
                painter.setPen(Qt::black);
                painter.drawText(QRectF(x - 30, area.bottom() + 2, 60, kAxisLabels),
                                 Qt::AlignHCenter | Qt::AlignTop, Number(std::abs(v)));
            }
        } else {
            const double y = area.bottom() - t * area.height();
            painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            if (axisLabels_) {
                painter.setPen(Qt::black);
                painter.drawText(QRectF(0, y - 8, area.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                                 Number(v));
            }
        }
    }

    // Category labels.
    if (axisLabels_ && !series_.empty()) {
        painter.setPen(Qt::black);
        const auto& points = series_[0].points;
        const int slotTotal = std::max(1, SlotCount());
        for (int i = 0; i < static_cast<int>(points.size()); ++i) {
            if (horizontal) {
                const double slot = area.height() / slotTotal;
                const QRectF cell(0, area.bottom() - (i + 1) * slot, area.left() - 4, slot);
                painter.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, points[i].label);
            } else {
                const double slot = area.width() / slotTotal;
                const QRectF cell(area.left() + i * slot - 4, area.bottom() + 2, slot + 8, kAxisLabels);
                painter.save();
                // Slots narrower than 48 pixels get an 8-pixel font so neighbouring labels crowd
                // less.
                painter.setFont(SmallFont(slot < 48 ? 8 : 10));
                painter.drawText(cell, Qt::AlignHCenter | Qt::AlignTop, points[i].label);
                painter.restore();
            }
        }
    }

    // Axis titles.
    painter.setFont(SmallFont(11));
    painter.setPen(Qt::black);
    const QString& bottomTitle = horizontal ? valueTitle_ : categoryTitle_;
    const QString& leftTitle = horizontal ? categoryTitle_ : valueTitle_;
    if (!bottomTitle.isEmpty()) {
        painter.drawText(QRectF(area.left(), height() - kMargin - kAxisTitle, area.width(), kAxisTitle),
                         Qt::AlignCenter, bottomTitle);
    }
    if (!leftTitle.isEmpty()) {
        painter.save();
        // After moving the origin to the left margin at the plot's middle and turning by -90
        // degrees, the text reads bottom to top. The rectangle centred on the origin centres the
        // title along the plot.
        painter.translate(kMargin, area.center().y());
        painter.rotate(-90);
        painter.drawText(QRectF(-area.height() / 2, 0, area.height(), kAxisTitle), Qt::AlignCenter,
                         leftTitle);
        painter.restore();
    }
}

// A vertical bar's mark sits centred above the bar. It is pushed down inside the plot when the bar
// reaches the top.
ChartWidget::Mark ChartWidget::BarMark(int seriesIndex, int index) const {
    const ChartSeries& series = series_[seriesIndex];
    Mark mark{{}, MarkText(series, index)};
    if (mark.text.isEmpty()) return mark;
    const QRectF bar = BarRect(seriesIndex, index);
    const QFontMetrics fm(SmallFont(10));
    const double w = fm.horizontalAdvance(mark.text) + 6;
    const double h = fm.height() + 2;
    const QRectF area = PlotArea();
    if (!IsHorizontal()) {
        mark.box = QRectF(bar.center().x() - w / 2, bar.top() - h - 2, w, h);
        if (mark.box.top() < area.top()) mark.box.moveTop(area.top() + 2);
        return mark;
    }
    // Each side of mirrored bars keeps its marks, inside the plot; a mark too long for its
    // side is cut.
    const bool left = series.negativeSide || series.points[index].value < 0;
    const Range range = ValueRange();
    const double zero = area.left() + (0 - range.low) / (range.high - range.low) * area.width();
    const double sideLeft = left || range.low >= 0 ? area.left() + 2 : zero + 1;
    const double sideRight = left && range.low < 0 ? zero - 1 : area.right() - 2;
    const double room = std::max(0.0, sideRight - sideLeft);
    double width = w;
    if (width > room) {
        // The text is elided to the room less the 6 pixels of the box's padding, and the box takes
        // exactly the room.
        mark.text = fm.elidedText(mark.text, Qt::ElideRight, static_cast<int>(std::max(0.0, room - 6)));
        width = room;
    }
    mark.box = QRectF(left ? bar.left() - width - 3 : bar.right() + 3, bar.center().y() - h / 2, width, h);
    // A mark that would leave its side comes back over its bar.
    if (mark.box.right() > sideRight) mark.box.moveRight(sideRight);
    if (mark.box.left() < sideLeft) mark.box.moveLeft(sideLeft);
    return mark;
}

// Ticks start at the first multiple of the step at or above low; the small allowance keeps a tick
// at high despite rounding. For -37.2 to 37.2, the step is 20 and the ticks are -20, 0 and 20.
std::vector<double> ChartWidget::AxisTicks() const {
    const Range range = ValueRange();
    double step = TickStep(range.high - range.low);
    // With whole values, a step such as 0.2 rounds to 0 and is raised to 1, so counts never get
    // fractional ticks.
    if (WholeValues()) step = std::max(1.0, std::round(step));  // counts get whole steps
    std::vector<double> ticks;
    for (double v = std::ceil(range.low / step) * step; v <= range.high + 1e-9; v += step) ticks.push_back(v);
    return ticks;
}

// Series are painted in order, so later ones cover earlier ones. Each bar's mark is drawn right
// after its bar, so a later bar can hide an earlier mark. A point's own valid colour overrides its
// series' colour.
void ChartWidget::PaintBars(QPainter& painter) const {
    painter.setFont(SmallFont(10));
    for (int s = 0; s < SeriesCount(); ++s) {
        const ChartSeries& series = series_[s];
        for (int i = 0; i < static_cast<int>(series.points.size()); ++i) {
            const QRectF bar = BarRect(s, i);
            const ChartPoint& p = series.points[i];
            const QColor colour = p.colour.isValid() ? p.colour : series.colour;
            painter.fillRect(bar, colour);
            painter.setPen(colour.darker(130));
            painter.drawRect(bar);
            const Mark mark = BarMark(s, i);
            if (!mark.text.isEmpty()) DrawMark(painter, mark.box, mark.text);
        }
    }
}

void ChartWidget::PaintPie(QPainter& painter) const {
    const ChartSeries& pie = series_[0];
    const QRectF circle = PieRect();
    double total = 0;
    for (const ChartPoint& p : pie.points) total += std::max(0.0, p.value);
    painter.setPen(QColor(96, 96, 96));
    // With nothing positive to share out, only the pie's outline is drawn.
    if (total <= 0) {
        painter.drawEllipse(circle);
        return;
    }
    painter.setFont(SmallFont(10));
    const QFontMetrics fm(painter.font());
    // Marks are collected and drawn after every slice so no later slice paints over them.
    std::vector<std::pair<QRectF, QString>> marks;  // drawn over all the slices
    double start = 0;
    for (int i = 0; i < static_cast<int>(pie.points.size()); ++i) {
        const double sweep = std::max(0.0, pie.points[i].value) / total * 360;
        if (sweep <= 0) continue;
        painter.setPen(QColor(96, 96, 96));
        painter.setBrush(pie.points[i].colour.isValid() ? pie.points[i].colour : pie.colour);
        // Qt counts angles anticlockwise from three o'clock, in sixteenths of a degree. A slice
        // that is the whole pie has no edge to draw.
        if (sweep >= 360 - 1e-9) {
            painter.drawEllipse(circle);
        } else {
            // Start angle 90 - start turns "clockwise from the top" into Qt's angle, and the
            // negative span sweeps clockwise.
            painter.drawPie(circle, static_cast<int>((90 - start) * 16), static_cast<int>(-sweep * 16));
        }
        const double middle = (start + sweep / 2) * std::numbers::pi / 180;
        // Each mark is centred at 62 % of the radius along its slice's middle angle.
        const double r = circle.width() / 2 * 0.62;
        const QPointF at(circle.center().x() + r * std::sin(middle),
                         circle.center().y() - r * std::cos(middle));
        const QString mark = MarkText(pie, i);
        const double w = fm.horizontalAdvance(mark) + 6;
        if (!mark.isEmpty())
            marks.push_back(
                {QRectF(at.x() - w / 2, at.y() - fm.height() / 2.0 - 1, w, fm.height() + 2), mark});
        start += sweep;
    }
    for (const auto& [box, mark] : marks) DrawMark(painter, box, mark);
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
    // The position is rounded to whole pixels, in the widget's own coordinates, before
    // pointerMoved is emitted through RunGuarded.
    const QPoint at = event->position().toPoint();
    RunGuarded([&] { emit pointerMoved(at); });
}
