#pragma once

// A string grid: cell texts, fixed header rows and columns, column widths and row heights,
// colours decided per cell by a callback, and the cell under a point. It takes the keyboard
// focus, has a current cell that the arrow keys, Home, End, Page Up and Page Down move, and is
// read by screen readers as a table whose fixed row and column are the headers.

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

struct CellStyle {
    QColor background;
    QColor fontColour;
    bool bold = false;
};

class GridWidget : public QWidget {
    Q_OBJECT

public:
    explicit GridWidget(QWidget* parent = nullptr);

    void SetSize(int columns, int rows);
    void SetColCount(int columns) { SetSize(columns, rowCount_); }
    void SetRowCount(int rows) { SetSize(columnCount_, rows); }
    int ColCount() const { return columnCount_; }
    int RowCount() const { return rowCount_; }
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
    const QFont& CellFont() const { return cellFont_; }
    void SetFixedFont(const QFont& font);
    void SetGridLineColour(const QColor& colour);

    // Resizes the widget to hold every cell and its grid lines.
    void FitToCells();

    // Sizes every column (or row) to its widest (tallest) text plus the margin.
    void AutoSizeColumns(int margin);
    void AutoSizeRows(int margin);

    // The look of a cell before the callback: white data cells, grey fixed cells.
    CellStyle DefaultStyle(int column, int row) const;

    // Decides the look of each cell as painted, called with (row, column) and the default look.
    using CellStyler = std::function<void(int row, int column, CellStyle& style)>;
    void SetCellStyler(CellStyler styler);
    // The look of a cell as painted: the default look, then the styler's.
    CellStyle StyleOf(int column, int row) const;

    // Column and row of the cell at a point, or (-1, -1) outside every cell.
    QPoint CellAt(QPoint point) const;
    QRect CellRect(int column, int row) const;

    int FixedColCount() const { return fixedColumns_; }
    int FixedRowCount() const { return fixedRows_; }
    bool IsFixed(int column, int row) const { return column < fixedColumns_ || row < fixedRows_; }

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
    void paintEvent(QPaintEvent* event) override;
    // A cell that shows only part of its text shows it whole as the pointer's tooltip.
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool HasCell(int column, int row) const {
        return column >= 0 && row >= 0 && column < columnCount_ && row < rowCount_;
    }
    // Tells screen readers that the current cell has the focus, when the grid has it.
    void AnnounceCurrentCell();
    // Tells screen readers what changed of a cell, when one listens.
    void TellScreenReaders(QAccessible::Event type, int column, int row);
    const QFont& FontOf(int column, int row) const { return IsFixed(column, row) ? fixedFont_ : cellFont_; }

    int columnCount_ = 0;
    int rowCount_ = 0;
    int fixedColumns_ = 1;
    int fixedRows_ = 1;
    int defaultWidth_ = 64;
    int defaultHeight_ = 24;
    std::vector<int> widths_;
    std::vector<int> heights_;
    std::vector<std::vector<QString>> cells_;              // [row][column]
    std::map<std::pair<int, int>, QString> descriptions_;  // by (column, row)
    QFont cellFont_;
    QFont fixedFont_;
    QColor gridLine_{192, 192, 192};
    std::optional<QPoint> current_;
    CellStyler styler_;  // none until moved: the first cell out of the fixed ones
};
