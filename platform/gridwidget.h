#pragma once

// A string grid: cell texts, fixed header rows and columns, column widths and row heights,
// colours decided per cell by a callback, and the cell under a point; a table view of a
// GridModel painted by a GridDelegate, that shows all its cells without scrolling. It takes the
// keyboard focus, has a current cell that the arrow keys, Home, End, Page Up and Page Down move,
// and is read by screen readers as a table whose fixed row and column are the headers.

#include <QAbstractItemDelegate>
#include <QAbstractTableModel>
#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QTableView>
#include <functional>
#include <map>
#include <optional>
#include <vector>

struct CellStyle {
    QColor background;
    QColor fontColour;
    bool bold = false;
};
Q_DECLARE_METATYPE(CellStyle)

// The cells of a grid: their texts and descriptions, which rows and columns are fixed, their
// fonts, and the look of each cell (CellStyleRole, and the usual background, foreground and
// font roles), decided per cell by a callback.
class GridModel : public QAbstractTableModel {
public:
    static constexpr int CellStyleRole = Qt::UserRole;

    explicit GridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) { fixedFont_.setBold(true); }

    // Gives the grid that many columns and rows, keeping the texts of the cells that stay;
    // false when it had them already.
    bool Resize(int columns, int rows);
    void SetFixed(int columns, int rows);
    int FixedColCount() const { return fixedColumns_; }
    int FixedRowCount() const { return fixedRows_; }
    bool IsFixed(int column, int row) const { return column < fixedColumns_ || row < fixedRows_; }
    bool HasCell(int column, int row) const {
        return column >= 0 && row >= 0 && column < columnCount_ && row < rowCount_;
    }

    // False when the cell does not exist or had that text (description) already.
    bool SetText(int column, int row, const QString& text);
    QString Text(int column, int row) const;
    bool SetDescription(int column, int row, const QString& description);
    QString Description(int column, int row) const;

    void SetCellFont(const QFont& font) { cellFont_ = font; }
    const QFont& CellFont() const { return cellFont_; }
    void SetFixedFont(const QFont& font) { fixedFont_ = font; }
    const QFont& FontOf(int column, int row) const { return IsFixed(column, row) ? fixedFont_ : cellFont_; }

    // The look of a cell before the callback: white data cells, grey fixed cells.
    CellStyle DefaultStyle(int column, int row) const;
    using CellStyler = std::function<void(int row, int column, CellStyle& style)>;
    void SetCellStyler(CellStyler styler) { styler_ = std::move(styler); }
    // The default look, then the styler's.
    CellStyle StyleOf(int column, int row) const;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rowCount_; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : columnCount_;
    }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int columnCount_ = 0;
    int rowCount_ = 0;
    int fixedColumns_ = 1;
    int fixedRows_ = 1;
    std::vector<std::vector<QString>> cells_;              // [row][column]
    std::map<std::pair<int, int>, QString> descriptions_;  // by (column, row)
    QFont cellFont_;
    QFont fixedFont_;
    CellStyler styler_;
};

// Paints a cell of a grid as its model's CellStyleRole says: the background, the text on the
// left, the grid lines on its right and bottom edges, and a black and white frame on the
// current cell while the grid has the focus. Its rectangle holds the cell and those lines.
class GridDelegate : public QAbstractItemDelegate {
public:
    explicit GridDelegate(QObject* parent = nullptr) : QAbstractItemDelegate(parent) {}

    void SetGridLineColour(const QColor& colour) { gridLine_ = colour; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The grid sizes its columns and rows itself.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {}; }

    static constexpr int TextPadding = 3;

private:
    QColor gridLine_{192, 192, 192};
};

class GridWidget : public QTableView {
    Q_OBJECT

public:
    explicit GridWidget(QWidget* parent = nullptr);

    void SetSize(int columns, int rows);
    void SetColCount(int columns) { SetSize(columns, RowCount()); }
    void SetRowCount(int rows) { SetSize(ColCount(), rows); }
    int ColCount() const { return model_->columnCount(); }
    int RowCount() const { return model_->rowCount(); }
    void SetFixed(int columns, int rows);

    void SetCell(int column, int row, const QString& text);
    QString Cell(int column, int row) const;
    // What screen readers say of a cell after its text (a header's meaning, a page's address).
    void SetCellDescription(int column, int row, const QString& description);
    QString CellDescription(int column, int row) const;

    void SetColWidth(int column, int width);
    int ColWidth(int column) const { return widths_[column]; }
    void SetRowHeight(int row, int height);
    void SetDefaultRowHeight(int height);

    void SetCellFont(const QFont& font);
    const QFont& CellFont() const { return model_->CellFont(); }
    void SetFixedFont(const QFont& font);
    void SetGridLineColour(const QColor& colour);

    // Resizes the widget to hold every cell and its grid lines.
    void FitToCells();

    // Sizes every column (or row) to its widest (tallest) text plus the margin.
    void AutoSizeColumns(int margin);
    void AutoSizeRows(int margin);

    // The look of a cell before the callback: white data cells, grey fixed cells.
    CellStyle DefaultStyle(int column, int row) const { return model_->DefaultStyle(column, row); }

    // Decides the look of each cell as painted, called with (row, column) and the default look.
    using CellStyler = GridModel::CellStyler;
    void SetCellStyler(CellStyler styler);
    // The look of a cell as painted (its model's CellStyleRole): the default look, then the styler's.
    CellStyle StyleOf(int column, int row) const;

    // Column and row of the cell at a point, or (-1, -1) outside every cell.
    QPoint CellAt(QPoint point) const;
    QRect CellRect(int column, int row) const;

    int FixedColCount() const { return model_->FixedColCount(); }
    int FixedRowCount() const { return model_->FixedRowCount(); }
    bool IsFixed(int column, int row) const { return model_->IsFixed(column, row); }

    // The current cell (column, row): the first cell out of the fixed ones until the keys move
    // it, (-1, -1) in a grid without cells. The keys reach the fixed cells too.
    QPoint CurrentCell() const;
    void SetCurrentCell(int column, int row);

    static constexpr int GridLineWidth = 1;

signals:
    // The pointer moved over the grid, to this position in it.
    void pointerMoved(QPoint at);
    // The keys, a click or SetCurrentCell moved the current cell to this one (column, row).
    void currentCellChanged(QPoint cell);

protected:
    // A cell that shows only part of its text shows it whole as the pointer's tooltip.
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = {}) override;

public:
    // Every cell shows: nothing to scroll to.
    void scrollTo(const QModelIndex&, ScrollHint = EnsureVisible) override {}

private:
    bool HasCell(int column, int row) const { return model_->HasCell(column, row); }
    // Gives the view's columns and rows the widths and heights of the cells and their lines.
    void ApplySizes();
    // Makes the view's current index the current cell, quietly.
    void SyncCurrentIndex();
    // Tells screen readers that the current cell has the focus, when the grid has it.
    void AnnounceCurrentCell();
    // Tells screen readers what changed of a cell, when one listens.
    void TellScreenReaders(QAccessible::Event type, int column, int row);
    const QFont& FontOf(int column, int row) const { return model_->FontOf(column, row); }

    GridModel* model_;
    GridDelegate* delegate_;
    int defaultWidth_ = 64;
    int defaultHeight_ = 24;
    std::vector<int> widths_;
    std::vector<int> heights_;
    std::optional<QPoint> current_;  // none until moved: the first cell out of the fixed ones
    bool syncing_ = false;           // the view's current index follows current_
};
