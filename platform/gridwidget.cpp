/*
 * Implements a string grid on a QTableView: GridModel holds texts as rows of columns and
 * descriptions in a map, GridDelegate paints each cell from the model's CellStyleRole, and
 * GridWidget keeps its own widths, heights and current cell and sets the view's sections from
 * them. The widget's current_ leads; SyncCurrentIndex pushes it into the view's selection model
 * with syncing_ set so currentChanged does not feed back, while keys and clicks come in through
 * SetCurrentCell. For screen readers, a factory installed by the first GridWidget builds a
 * GridAccessible whose children are GridCellAccessible objects, made on demand and kept by
 * (column, row). Children are numbered row * ColCount() + column, the same numbering
 * TellScreenReaders uses.
 */
#include "platform/gridwidget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <algorithm>
#include <map>
#include <utility>

#include "platform/application.h"

namespace {

// One cell of a grid for screen readers: a header cell of the fixed row or column, or a data
// cell with its headers. It lives as long as its grid's table interface.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // Holds the grid through a QPointer, so after the grid is destroyed every query sees null and
    // answers invalid or empty.
    GridCellAccessible(GridWidget* grid, int column, int row) : grid_(grid), column_(column), row_(row) {}

    // A cell past the grid's size after the grid shrank reports invalid.
    bool isValid() const override { return grid_ && column_ < grid_->ColCount() && row_ < grid_->RowCount(); }
    // No QObject of its own: the cell is a plain interface registered with QAccessible.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Table() ? Table()->window() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return Table(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // Name is the cell's text and Description the text set by SetCellDescription; every other text
    // kind is empty.
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return grid_->Cell(column_, row_);
        if (t == QAccessible::Description) return grid_->CellDescription(column_, row_);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    // CellRect is in widget coordinates and leaves out the grid lines; it is moved to screen
    // coordinates here.
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect cell = grid_->CellRect(column_, row_);
        return {grid_->mapToGlobal(cell.topLeft()), cell.size()};
    }

    // Fixed rows are checked before fixed columns, so with one fixed row and column the corner
    // cell (0, 0) is a column header.
    QAccessible::Role role() const override {
        if (grid_ && row_ < grid_->FixedRowCount()) return QAccessible::ColumnHeader;
        if (grid_ && column_ < grid_->FixedColCount()) return QAccessible::RowHeader;
        return QAccessible::Cell;
    }

    // Focused only when this is the current cell and the grid itself has the keyboard focus.
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        state.selected = isSelected();
        state.focused = state.selected && grid_->hasFocus();
        state.invisible = !grid_->isVisible();
        state.readOnly = true;
        return state;
    }

    // Only data cells expose the table-cell interface; header cells answer null, so they offer no
    // header lists or indexes.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface && role() == QAccessible::Cell)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // The current cell is the selected one.
    bool isSelected() const override { return grid_ && grid_->CurrentCell() == QPoint(column_, row_); }

    // Headers come from the table's children by the row-by-row index r * ColCount() + column, so
    // they are the same registered objects the table hands out. Example: in a 4-column grid with
    // one fixed row, column 2 gets child 2.
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QList<QAccessibleInterface*> headers;
        if (Table() == nullptr) return headers;
        for (int r = 0; r < grid_->FixedRowCount() && r < grid_->RowCount(); ++r)
            headers.append(Table()->child(r * grid_->ColCount() + column_));
        return headers;
    }
    // Same numbering across the fixed columns: row 3 of a 4-column grid with one fixed column gets
    // child 12.
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        QList<QAccessibleInterface*> headers;
        if (Table() == nullptr) return headers;
        for (int c = 0; c < grid_->FixedColCount() && c < grid_->ColCount(); ++c)
            headers.append(Table()->child(row_ * grid_->ColCount() + c));
        return headers;
    }
    // Indexes count only the cells past the fixed ones, matching the table's rowCount and
    // columnCount: column 1 with one fixed column is table column 0.
    int columnIndex() const override { return grid_ ? column_ - grid_->FixedColCount() : -1; }
    int rowIndex() const override { return grid_ ? row_ - grid_->FixedRowCount() : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return Table(); }

private:
    // The grid's interface comes from QAccessible, which builds it through GridAccessibleFactory.
    QAccessibleInterface* Table() const {
        return grid_ ? QAccessible::queryAccessibleInterface(grid_) : nullptr;
    }

    QPointer<GridWidget> grid_;
    int column_;
    int row_;
};

// A grid for screen readers: a table whose children are its cells, row by row, the fixed ones
// included; the table's own rows and columns are those out of the fixed ones.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // Made by GridAccessibleFactory for one GridWidget, with the Table role.
    explicit GridAccessible(GridWidget* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    // Deletes every cell interface it registered, so none outlives the table.
    ~GridAccessible() override {
        for (const auto& [cell, id] : cells_) QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Every cell is a child, fixed ones included: a 4 by 3 grid has 12 children.
    int childCount() const override { return Grid()->ColCount() * Grid()->RowCount(); }
    // Index to cell by the row-by-row numbering: index 6 in a 4-column grid is column 2, row 1.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        return CellOf(index % Grid()->ColCount(), index / Grid()->ColCount());
    }
    // Searches only the cells made so far; a cell not yet made, or one left invalid after the grid
    // shrank, gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [cell, id] : cells_) {
            if (QAccessible::accessibleInterface(id) == child && child->isValid())
                return cell.second * Grid()->ColCount() + cell.first;
        }
        return -1;
    }
    // x and y are screen coordinates; CellAt answers (-1, -1) outside every cell.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint cell = Grid()->CellAt(Grid()->mapFromGlobal(QPoint(x, y)));
        return cell.x() < 0 ? nullptr : CellOf(cell.x(), cell.y());
    }
    // No focus child while the grid lacks the keyboard focus or has no cells.
    QAccessibleInterface* focusChild() const override {
        const QPoint current = Grid()->CurrentCell();
        if (!Grid()->hasFocus() || current.x() < 0) return nullptr;
        return CellOf(current.x(), current.y());
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Table rows and columns start at the first cell past the fixed ones, so they are shifted by
    // the fixed counts before CellOf.
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return nullptr;
        return CellOf(column + Grid()->FixedColCount(), row + Grid()->FixedRowCount());
    }
    int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
    // The current cell is the whole selection, and only when it is a data cell; a current header
    // cell selects nothing.
    QList<QAccessibleInterface*> selectedCells() const override {
        const QPoint current = Grid()->CurrentCell();
        if (current.x() < 0 || Grid()->IsFixed(current.x(), current.y())) return {};
        return {CellOf(current.x(), current.y())};
    }
    // The texts of the fixed rows over that table column, joined by spaces; empty without fixed
    // rows.
    QString columnDescription(int column) const override {
        QStringList headers;
        for (int r = 0; r < Grid()->FixedRowCount(); ++r)
            headers.append(Grid()->Cell(column + Grid()->FixedColCount(), r));
        return headers.join(QLatin1Char(' '));
    }
    // The texts of the fixed columns beside that table row, joined by spaces; empty without fixed
    // columns.
    QString rowDescription(int row) const override {
        QStringList headers;
        for (int c = 0; c < Grid()->FixedColCount(); ++c)
            headers.append(Grid()->Cell(c, row + Grid()->FixedRowCount()));
        return headers.join(QLatin1Char(' '));
    }
    // Whole rows and columns are never selected and cannot be selected or unselected.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return std::max(0, Grid()->ColCount() - Grid()->FixedColCount()); }
    int rowCount() const override { return std::max(0, Grid()->RowCount() - Grid()->FixedRowCount()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    // The cells that the grid lost are forgotten.
    void modelChange(QAccessibleTableModelChangeEvent*) override {
        // Keeps a cell while both coordinates lie within the grid's size; the others are
        // unregistered and dropped from the map, so CellOf builds new ones if the grid grows back.
        for (auto it = cells_.begin(); it != cells_.end();) {
            if (it->first.first < Grid()->ColCount() && it->first.second < Grid()->RowCount()) {
                ++it;
            } else {
                QAccessible::deleteAccessibleInterface(it->second);
                it = cells_.erase(it);
            }
        }
    }

private:
    // The widget is a GridWidget because the factory makes this interface for GridWidget objects
    // alone.
    GridWidget* Grid() const { return static_cast<GridWidget*>(widget()); }

    // Makes a cell interface on first use and registers it, so later calls for the same (column,
    // row) give the same object and the same Id.
    QAccessibleInterface* CellOf(int column, int row) const {
        const auto found = cells_.find({column, row});
        if (found != cells_.end()) return QAccessible::accessibleInterface(found->second);
        auto* cell = new GridCellAccessible(Grid(), column, row);
        cells_.emplace(std::pair(column, row), QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    // mutable because the const accessors create cells lazily.
    mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;  // by (column, row)
};

// Hands a tooltip asked of the grid itself to its viewport, which covers the whole grid: the
// same point in both.
class TooltipToViewport : public QObject {
public:
    using QObject::QObject;
    // Only tooltip events are taken; each is sent on to the viewport unchanged and then swallowed
    // here so the grid does not handle it too. The filter is installed on a GridWidget by its
    // constructor, which the cast relies on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        auto* grid = static_cast<GridWidget*>(watched);
        QCoreApplication::sendEvent(grid->viewport(), event);
        return true;
    }
};

// For any object that is not a GridWidget it returns null, leaving it to other factories.
QAccessibleInterface* GridAccessibleFactory(const QString&, QObject* object) {
    if (auto* grid = dynamic_cast<GridWidget*>(object)) return new GridAccessible(grid);
    return nullptr;
}

}  // namespace

// Negative sizes become zero. A real change resets the model, so views drop their indexes; each
// row vector is resized in place, so texts of cells that remain keep their place. Growing 2 by 2
// to 3 by 3 keeps the four old texts and adds empty ones.
bool GridModel::Resize(int columns, int rows) {
    columns = std::max(0, columns);
    rows = std::max(0, rows);
    if (columns == columnCount_ && rows == rowCount_) return false;
    beginResetModel();
    columnCount_ = columns;
    rowCount_ = rows;
    cells_.resize(rowCount_);
    for (auto& row : cells_) row.resize(columnCount_);
    endResetModel();
    return true;
}

// Only records the counts; no model signal is sent, so GridWidget::SetFixed repaints and resyncs
// the current cell itself.
void GridModel::SetFixed(int columns, int rows) {
    fixedColumns_ = columns;
    fixedRows_ = rows;
}

// dataChanged is emitted only for a real change of an existing cell, and the result tells SetCell
// whether to tell screen readers.
bool GridModel::SetText(int column, int row, const QString& text) {
    if (!HasCell(column, row) || cells_[row][column] == text) return false;
    cells_[row][column] = text;
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell);
    return true;
}

QString GridModel::Text(int column, int row) const {
    return HasCell(column, row) ? cells_[row][column] : QString();
}

// Setting an empty description over a set one stores the empty string rather than erasing the
// entry; it reads the same as a cell that never had one.
bool GridModel::SetDescription(int column, int row, const QString& description) {
    if (!HasCell(column, row) || Description(column, row) == description) return false;
    descriptions_[{column, row}] = description;
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::AccessibleDescriptionRole});
    return true;
}

QString GridModel::Description(int column, int row) const {
    if (!HasCell(column, row)) return {};
    const auto found = descriptions_.find({column, row});
    return found == descriptions_.end() ? QString() : found->second;
}

// Fixed cells are light grey and bold when the fixed font is bold, which the model's constructor
// makes it; data cells are white; text is black on both.
CellStyle GridModel::DefaultStyle(int column, int row) const {
    return {IsFixed(column, row) ? QColor(240, 240, 240) : QColor(Qt::white), QColor(Qt::black),
            IsFixed(column, row) && fixedFont_.bold()};
}

// The styler gets (row, column) in that order and edits the default style in place; it runs inside
// RunGuarded and never for a cell outside the grid.
CellStyle GridModel::StyleOf(int column, int row) const {
    CellStyle style = DefaultStyle(column, row);
    if (styler_ && HasCell(column, row)) RunGuarded([&] { styler_(row, column, style); });
    return style;
}

// Nothing is cached: each style role asked runs StyleOf, and so the styler, again.
QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !HasCell(index.column(), index.row())) return {};
    const int column = index.column();
    const int row = index.row();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return cells_[row][column];
        case Qt::AccessibleDescriptionRole:
            return Description(column, row);
        case CellStyleRole:
            return QVariant::fromValue(StyleOf(column, row));
        case Qt::BackgroundRole:
            return QBrush(StyleOf(column, row).background);
        case Qt::ForegroundRole:
            return QBrush(StyleOf(column, row).fontColour);
        // The fixed or data font, with bold taken from the style, so a styler can make any cell
        // bold or not.
        case Qt::FontRole: {
            QFont font = FontOf(column, row);
            font.setBold(StyleOf(column, row).bold);
            return font;
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

// Every valid cell is enabled and selectable, though the view's NoSelection mode keeps anything
// from being selected; the current index still moves.
Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// option.rect is the whole section, one grid line wider and taller than the cell; the cell is that
// less GridLineWidth each way and the lines are drawn just outside it. Example: a 64-wide column
// has a 65-pixel section, a 64-pixel cell and its line at x = left + 64.
void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The style comes whole from CellStyleRole; the font's own bold is replaced by the style's.
    const auto style = index.data(GridModel::CellStyleRole).value<CellStyle>();
    QFont font = index.data(Qt::FontRole).value<QFont>();
    font.setBold(style.bold);
    const QRect cell(option.rect.topLeft(), option.rect.size() - QSize(GridWidget::GridLineWidth,
                                                                       GridWidget::GridLineWidth));
    painter->save();
    painter->fillRect(cell, style.background);
    painter->setFont(font);
    painter->setPen(style.fontColour);
    // The text is inset by TextPadding on each side, the same padding AutoSizeColumns counts
    // twice.
    painter->drawText(cell.adjusted(TextPadding, 0, -TextPadding, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->setPen(gridLine_);
    painter->drawLine(cell.right() + 1, cell.top(), cell.right() + 1, cell.bottom() + 1);
    painter->drawLine(cell.left(), cell.bottom() + 1, cell.right() + 1, cell.bottom() + 1);
    // The focus: a black frame with a white one inside, seen on every cell colour.
    if (option.state & QStyle::State_HasFocus) {
        // No brush, so the frames stay hollow over the filled background.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::black, 2));
        // The 2-pixel black pen runs along a rectangle one pixel inside the cell, and the 1-pixel
        // white frame sits just inside it.
        painter->drawRect(cell.adjusted(1, 1, -1, -1));
        painter->setPen(QPen(Qt::white, 1));
        painter->drawRect(cell.adjusted(2, 2, -3, -3));
    }
    painter->restore();
}

GridWidget::GridWidget(QWidget* parent)
    : QTableView(parent), model_(new GridModel(this)), delegate_(new GridDelegate(this)) {
    // A function-local static runs the lambda once per program, so the first grid made installs
    // the factory and later grids do not install it again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(GridAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setModel(model_);
    setItemDelegate(delegate_);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setShowGrid(false);  // the delegate draws the lines, on the right and bottom of each cell
    // NoSelection: the current cell alone marks the user's place, shown by the delegate's focus
    // frame.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);  // Tab leaves the grid for the next control
    // Auto-scroll is off, as scrollTo is, because the grid is sized to show every cell.
    setAutoScroll(false);
    setCornerButtonEnabled(false);
    // Headers are hidden and their sections fixed, so only ApplySizes and the setters decide
    // sizes, down to zero.
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->hide();
        header->setMinimumSectionSize(0);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    // Sections are one pixel wider and taller than the cell for the grid line the delegate draws.
    horizontalHeader()->setDefaultSectionSize(defaultWidth_ + GridLineWidth);
    verticalHeader()->setDefaultSectionSize(defaultHeight_ + GridLineWidth);
    viewport()->setBackgroundRole(QPalette::Window);
    // Mouse tracking on both the viewport and the view, so mouseMoveEvent reports the pointer
    // without a button held.
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The filter is a child of the grid and dies with it.
    installEventFilter(new TooltipToViewport(this));
}

// widths_ and heights_ follow the model's size even when it did not change, new entries getting
// the default size; the current index is resynced only after a real resize, whose model reset
// cleared the view's index.
void GridWidget::SetSize(int columns, int rows) {
    const bool resized = model_->Resize(columns, rows);
    widths_.resize(ColCount(), defaultWidth_);
    heights_.resize(RowCount(), defaultHeight_);
    ApplySizes();
    if (resized) SyncCurrentIndex();
    viewport()->update();
}

// Each view section is the stored size plus GridLineWidth; this must follow any bulk change of
// widths_ or heights_.
void GridWidget::ApplySizes() {
    for (int c = 0; c < ColCount(); ++c) setColumnWidth(c, widths_[c] + GridLineWidth);
    for (int r = 0; r < RowCount(); ++r) setRowHeight(r, heights_[r] + GridLineWidth);
}

// The fixed counts decide the default current cell, so the view's index is resynced.
void GridWidget::SetFixed(int columns, int rows) {
    model_->SetFixed(columns, rows);
    SyncCurrentIndex();
    viewport()->update();
}

// Only a real change of an existing cell is announced.
void GridWidget::SetCell(int column, int row, const QString& text) {
    if (model_->SetText(column, row, text)) TellScreenReaders(QAccessible::NameChanged, column, row);
}

QString GridWidget::Cell(int column, int row) const {
    return model_->Text(column, row);
}

void GridWidget::SetCellDescription(int column, int row, const QString& description) {
    if (model_->SetDescription(column, row, description))
        TellScreenReaders(QAccessible::DescriptionChanged, column, row);
}

QString GridWidget::CellDescription(int column, int row) const {
    return model_->Description(column, row);
}

// Out-of-range columns are ignored; the width is the cell's, without its line.
void GridWidget::SetColWidth(int column, int width) {
    if (column < 0 || column >= ColCount()) return;
    widths_[column] = width;
    setColumnWidth(column, width + GridLineWidth);
}

void GridWidget::SetRowHeight(int row, int height) {
    if (row < 0 || row >= RowCount()) return;
    heights_[row] = height;
    QTableView::setRowHeight(row, height + GridLineWidth);
}

// Replaces every row's height, including ones set by SetRowHeight, and the height rows added by
// SetSize get.
void GridWidget::SetDefaultRowHeight(int height) {
    defaultHeight_ = height;
    std::fill(heights_.begin(), heights_.end(), height);
    verticalHeader()->setDefaultSectionSize(height + GridLineWidth);
    ApplySizes();
}

// Fonts change no sizes; AutoSizeColumns or AutoSizeRows refit them.
void GridWidget::SetCellFont(const QFont& font) {
    model_->SetCellFont(font);
    viewport()->update();
}

void GridWidget::SetFixedFont(const QFont& font) {
    model_->SetFixedFont(font);
    viewport()->update();
}

void GridWidget::SetGridLineColour(const QColor& colour) {
    delegate_->SetGridLineColour(colour);
    viewport()->update();
}

// Measured with each cell's own font, fixed or data; padding counts on both sides. Example: widest
// text 50 pixels and margin 4 give 50 + 6 + 4 = 60. A column with no rows gets the padding and
// margin alone.
void GridWidget::AutoSizeColumns(int margin) {
    for (int c = 0; c < ColCount(); ++c) {
        int widest = 0;
        for (int r = 0; r < RowCount(); ++r)
            widest = std::max(widest, QFontMetrics(FontOf(c, r)).horizontalAdvance(Cell(c, r)));
        widths_[c] = widest + 2 * GridDelegate::TextPadding + margin;
    }
    ApplySizes();
}

// Heights come from the font's line height, not the texts, so empty cells count too; a row with no
// columns gets the margin alone.
void GridWidget::AutoSizeRows(int margin) {
    for (int r = 0; r < RowCount(); ++r) {
        int tallest = 0;
        for (int c = 0; c < ColCount(); ++c) tallest = std::max(tallest, QFontMetrics(FontOf(c, r)).height());
        heights_[r] = tallest + margin;
    }
    ApplySizes();
}

// Each cell adds its own right and bottom line, and one more GridLineWidth is added at the end:
// two 64-wide columns make 64 + 1 + 64 + 1 + 1 = 131.
void GridWidget::FitToCells() {
    int w = 0;
    for (const int width : widths_) w += width + GridLineWidth;
    int h = 0;
    for (const int height : heights_) h += height + GridLineWidth;
    resize(w + GridLineWidth, h + GridLineWidth);
}

void GridWidget::SetCellStyler(CellStyler styler) {
    model_->SetCellStyler(std::move(styler));
    viewport()->update();
}

// Outside the grid, the default style alone; inside, the model's CellStyleRole, so the answer
// matches what the delegate paints.
CellStyle GridWidget::StyleOf(int column, int row) const {
    if (!HasCell(column, row)) return DefaultStyle(column, row);
    return model_->index(row, column).data(GridModel::CellStyleRole).value<CellStyle>();
}

// Sums the cells and lines before this one; the rect leaves out the cell's own lines. The column
// and row must exist, as widths_ and heights_ are indexed unchecked.
QRect GridWidget::CellRect(int column, int row) const {
    int x = 0;
    for (int c = 0; c < column; ++c) x += widths_[c] + GridLineWidth;
    int y = 0;
    for (int r = 0; r < row; ++r) y += heights_[r] + GridLineWidth;
    return {x, y, widths_[column], heights_[row]};
}

// A point on a cell's right or bottom line belongs to that cell: with 64-wide columns x = 64 is
// still column 0 and x = 65 is column 1. Points left of or above the grid, or past the last line,
// give (-1, -1).
QPoint GridWidget::CellAt(QPoint point) const {
    int column = -1;
    for (int c = 0, x = 0; c < ColCount(); x += widths_[c] + GridLineWidth, ++c) {
        if (point.x() >= x && point.x() < x + widths_[c] + GridLineWidth) column = c;
    }
    int row = -1;
    for (int r = 0, y = 0; r < RowCount(); y += heights_[r] + GridLineWidth, ++r) {
        if (point.y() >= y && point.y() < y + heights_[r] + GridLineWidth) row = r;
    }
    if (column < 0 || row < 0 || point.x() < 0 || point.y() < 0) return {-1, -1};
    return {column, row};
}

bool GridWidget::viewportEvent(QEvent* event) {
    // Every other viewport event goes to QTableView.
    if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QPoint cell = CellAt(help->pos());
    QString text;
    if (cell.x() >= 0) {
        text = Cell(cell.x(), cell.y());
        const QRect rect = CellRect(cell.x(), cell.y()).intersected(viewport()->rect());
        // The tooltip shows only when the text plus 4 pixels is wider than the part of the cell
        // inside the viewport; otherwise any shown tooltip is hidden and the event ignored, though
        // it counts as handled either way.
        if (QFontMetrics(FontOf(cell.x(), cell.y())).horizontalAdvance(text) + 4 <= rect.width())
            text.clear();
    }
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
}

// Before any move the default is the first cell past the fixed ones; stored or default, it is
// clamped into the grid. Example: one fixed row and column in a 1 by 1 grid give (0, 0).
QPoint GridWidget::CurrentCell() const {
    if (ColCount() == 0 || RowCount() == 0) return {-1, -1};
    const QPoint cell = current_.value_or(QPoint(FixedColCount(), FixedRowCount()));
    return {std::clamp(cell.x(), 0, ColCount() - 1), std::clamp(cell.y(), 0, RowCount() - 1)};
}

// The target is clamped, so moves past an edge stop there and an unchanged cell sends nothing.
// Otherwise the view's index follows, the viewport repaints, screen readers hear of the focus and
// currentCellChanged is emitted, in that order.
void GridWidget::SetCurrentCell(int column, int row) {
    if (ColCount() == 0 || RowCount() == 0) return;
    const QPoint before = CurrentCell();
    current_ = QPoint(std::clamp(column, 0, ColCount() - 1), std::clamp(row, 0, RowCount() - 1));
    if (CurrentCell() == before) return;
    SyncCurrentIndex();
    viewport()->update();
    AnnounceCurrentCell();
    RunGuarded([&] { emit currentCellChanged(CurrentCell()); });
}

// syncing_ keeps currentChanged from calling SetCurrentCell back while the view's index is set;
// NoUpdate leaves the selection alone.
void GridWidget::SyncCurrentIndex() {
    const QPoint current = CurrentCell();
    const QModelIndex index = current.x() < 0 ? QModelIndex() : model_->index(current.y(), current.x());
    if (index == currentIndex()) return;
    syncing_ = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    syncing_ = false;
}

void GridWidget::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Repaints both cells; the grid tells screen readers of the move itself, in its numbering of
    // the cells.
    QAbstractItemView::currentChanged(current, previous);
    // Moves the view makes of its own become the grid's current cell; those made by
    // SyncCurrentIndex are skipped.
    if (!syncing_ && current.isValid()) SetCurrentCell(current.column(), current.row());
}

void GridWidget::dataChanged(const QModelIndex&, const QModelIndex&, const QList<int>&) {
    // A cell's text can change the look of others: all are painted again. Screen readers hear
    // of the cell from SetCell.
    viewport()->update();
}

void GridWidget::AnnounceCurrentCell() {
    const QPoint current = CurrentCell();
    if (hasFocus() && current.x() >= 0) TellScreenReaders(QAccessible::Focus, current.x(), current.y());
}

void GridWidget::TellScreenReaders(QAccessible::Event type, int column, int row) {
    // No event is built while no assistive technology is active.
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(this, type);
    event.setChild(row * ColCount() + column);  // the cells are the children, row by row
    QAccessible::updateAccessibility(&event);
}

// Moves start from the current cell and SetCurrentCell clamps them, so Left on column 0 stays put
// and sends nothing. Home and End move within the row, or with Control to the grid's first or last
// cell; Page Up and Page Down go to the top or bottom row of the same column. Without cells
// nothing moves, but the key is still accepted.
void GridWidget::keyPressEvent(QKeyEvent* event) {
    const QPoint at = CurrentCell();
    const bool control = event->modifiers() & Qt::ControlModifier;
    QPoint to = at;
    switch (event->key()) {
        case Qt::Key_Left:
            to.rx() -= 1;
            break;
        case Qt::Key_Right:
            to.rx() += 1;
            break;
        case Qt::Key_Up:
            to.ry() -= 1;
            break;
        case Qt::Key_Down:
            to.ry() += 1;
            break;
        case Qt::Key_Home:
            to = control ? QPoint(0, 0) : QPoint(0, at.y());
            break;
        case Qt::Key_End:
            to = control ? QPoint(ColCount() - 1, RowCount() - 1) : QPoint(ColCount() - 1, at.y());
            break;
        case Qt::Key_PageUp:
            to.setY(0);
            break;
        case Qt::Key_PageDown:
            to.setY(RowCount() - 1);
            break;
        default:
            // No search by typing, no copying: the other keys go on to the window.
            QWidget::keyPressEvent(event);
            return;
    }
    if (at.x() >= 0) SetCurrentCell(to.x(), to.y());
    event->accept();
}

void GridWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint cell = CellAt(event->position().toPoint());
    // The current cell comes straight from the point; QWidget's handler follows, so QTableView's
    // own press handling never runs.
    if (cell.x() >= 0) SetCurrentCell(cell.x(), cell.y());
    QWidget::mousePressEvent(event);
}

void GridWidget::wheelEvent(QWheelEvent* event) {
    QWidget::wheelEvent(event);  // nothing to scroll: the window may
}

void GridWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The repaint lets the delegate draw the focus frame, and screen readers hear which cell has
    // the focus.
    viewport()->update();
    AnnounceCurrentCell();
}

void GridWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // The repaint drops the focus frame.
    viewport()->update();
}

void GridWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // The position is in the grid's coordinates; the signal is emitted inside RunGuarded.
    RunGuarded([&] { emit pointerMoved(at); });
}
