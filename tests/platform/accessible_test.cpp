// The drawn grid and chart as the keyboard and screen readers reach them: the grid a table with
// its headers and a current cell moved by the keys, the chart a text of its figures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "platform/chartwidget.h"
#include "platform/gridwidget.h"
#include "tests/support/accessibility.h"

namespace {

// A window with a field then a grid of 3 columns and 4 rows, the first row and column fixed:
// "r,c" in each data cell.
class GridReading : public ::testing::Test {
protected:
    // The field comes before the grid in the layout so that a Tab from the field moves the focus
    // into the grid. SetSize, SetCell and CellRect take the column first, then the row.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        grid = new GridWidget(&window);
        layout->addWidget(field);
        layout->addWidget(grid);
        grid->SetSize(3, 4);
        grid->SetFixed(1, 1);
        for (int c = 1; c < 3; ++c) grid->SetCell(c, 0, QStringLiteral("Mesure %1").arg(c));
        for (int r = 1; r < 4; ++r) {
            grid->SetCell(0, r, QStringLiteral("Balise %1").arg(r));
            for (int c = 1; c < 3; ++c) grid->SetCell(c, r, QStringLiteral("%1,%2").arg(r).arg(c));
        }
        grid->FitToCells();
        // The grid is held at the size that fits its cells so the layout cannot shrink it, which
        // keeps the screen positions checked below on the cells.
        grid->setMinimumSize(grid->size());
        grid->setAccessibleName(QStringLiteral("Grille"));
        // Each cell announced by currentCellChanged is recorded; the key test clears the list
        // before each key.
        QObject::connect(grid, &GridWidget::currentCellChanged,
                         [this](QPoint cell) { told.push_back(cell); });
        window.show();
        window.activateWindow();
        // The window must be active before anything runs, or the focus and key events the tests
        // rely on would not arrive.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QAccessibleInterface* Table() const { return QAccessible::queryAccessibleInterface(grid); }

    QWidget window;
    QLineEdit* field = nullptr;
    GridWidget* grid = nullptr;
    std::vector<QPoint> told;
};

QStringList Names(const QList<QAccessibleInterface*>& cells) {
    QStringList names;
    for (QAccessibleInterface* cell : cells) names << cell->text(QAccessible::Name);
    return names;
}

}  // namespace

// The accessible table counts only data cells and numbers them from 0: table cell (r, c) is grid
// cell (c + 1, r + 1), so cellAt(0, 1) reads "1,2", and row 3 lies outside the three data rows and
// gives null.
TEST_F(GridReading, ATableOfItsDataCellsWithTheirHeaders) {
    QAccessibleInterface* table = Table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), "Grille");
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 3);
    EXPECT_EQ(cells->columnCount(), 2);
    EXPECT_EQ(cells->columnDescription(1), "Mesure 2");
    EXPECT_EQ(cells->rowDescription(0), "Balise 1");
    EXPECT_EQ(cells->cellAt(3, 0), nullptr);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 2; ++c) {
            QAccessibleInterface* cell = cells->cellAt(r, c);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->role(), QAccessible::Cell);
            EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("%1,%2").arg(r + 1).arg(c + 1));
            EXPECT_EQ(cell->parent(), table);
            EXPECT_EQ(cell->rect().center(), grid->mapToGlobal(grid->CellRect(c + 1, r + 1).center()));
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            ASSERT_NE(place, nullptr);
            EXPECT_EQ(place->rowIndex(), r);
            EXPECT_EQ(place->columnIndex(), c);
            EXPECT_EQ(Names(place->columnHeaderCells()), QStringList{QStringLiteral("Mesure %1").arg(c + 1)});
            EXPECT_EQ(Names(place->rowHeaderCells()), QStringList{QStringLiteral("Balise %1").arg(r + 1)});
            // The same cell as a child of the table, and at its place on the screen.
            EXPECT_EQ(table->child(table->indexOfChild(cell)), cell);
            EXPECT_EQ(table->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
        }
    }
    // The fixed cells are the headers, children before the rows.
    EXPECT_EQ(table->childCount(), 12);
    EXPECT_EQ(table->child(1)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(table->child(1)->text(QAccessible::Name), "Mesure 1");
    EXPECT_EQ(table->child(3)->role(), QAccessible::RowHeader);
    EXPECT_EQ(table->child(3)->text(QAccessible::Name), "Balise 1");
    // Column 0, row 1 is child 3; the description set on it stays on that cell, and child 4 keeps
    // an empty one.
    grid->SetCellDescription(0, 1, QStringLiteral("La première balise"));
    EXPECT_EQ(table->child(3)->text(QAccessible::Description), "La première balise");
    EXPECT_EQ(table->child(4)->text(QAccessible::Description), "");

    // Cells that go with a smaller grid are let go; new texts are read at once.
    const QAccessible::Id last = QAccessible::uniqueId(cells->cellAt(2, 1));
    {
        AccessibleEvents events;
        grid->SetRowCount(3);
        grid->SetCell(1, 1, QStringLiteral("neuf"));
        EXPECT_EQ(events.Of(grid, QAccessible::TableModelChanged).size(), 1u);
        ASSERT_EQ(events.Of(grid, QAccessible::NameChanged).size(), 1u);
        EXPECT_EQ(events.Of(grid, QAccessible::NameChanged)[0].name, "neuf");
    }
    EXPECT_EQ(QAccessible::accessibleInterface(last), nullptr);
    EXPECT_EQ(cells->rowCount(), 2);
    EXPECT_EQ(cells->cellAt(0, 0)->text(QAccessible::Name), "neuf");
}

// A Tab from the field lands on (1, 1), the first data cell. In the moves, Right at the last
// column, Left at column 0 and Down at the last row leave the cell where it is; Home and End go to
// columns 0 and 2 of the same row, PageDown and PageUp to rows 3 and 0, and with Control to the
// corners (0, 0) and (2, 3).
TEST_F(GridReading, TabThenKeysMoveTheCurrentCellAndTellIt) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->CurrentCell(), QPoint(1, 1));

    struct Move {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QPoint cell;
    };
    const Move moves[] = {
        {Qt::Key_Right, Qt::NoModifier, {2, 1}},     {Qt::Key_Right, Qt::NoModifier, {2, 1}},
        {Qt::Key_Down, Qt::NoModifier, {2, 2}},      {Qt::Key_Home, Qt::NoModifier, {0, 2}},
        {Qt::Key_Left, Qt::NoModifier, {0, 2}},      {Qt::Key_End, Qt::NoModifier, {2, 2}},
        {Qt::Key_PageDown, Qt::NoModifier, {2, 3}},  {Qt::Key_Down, Qt::NoModifier, {2, 3}},
        {Qt::Key_PageUp, Qt::NoModifier, {2, 0}},    {Qt::Key_Up, Qt::NoModifier, {2, 0}},
        {Qt::Key_Home, Qt::ControlModifier, {0, 0}}, {Qt::Key_End, Qt::ControlModifier, {2, 3}},
        {Qt::Key_Up, Qt::NoModifier, {2, 2}},
    };
    // The previous cell tells whether a key moved: a key that leaves the cell in place must send
    // neither the signal nor a focus event.
    QPoint before = grid->CurrentCell();
    for (const Move& move : moves) {
        AccessibleEvents events;
        told.clear();
        QTest::keyClick(grid, move.key, move.modifiers);
        EXPECT_EQ(grid->CurrentCell(), move.cell) << move.key;
        const bool moved = move.cell != before;
        before = move.cell;
        // A move tells the view and screen readers: the focus is on the new cell.
        EXPECT_EQ(told.size(), moved ? 1u : 0u) << move.key;
        const auto focus = events.Of(grid, QAccessible::Focus);
        ASSERT_EQ(focus.size(), moved ? 1u : 0u) << move.key;
        const QString text = grid->Cell(move.cell.x(), move.cell.y());
        if (moved) {
            // The focus event names the child by the grid's index row * 3 + column: moving to (2,
            // 2) gives child 8.
            EXPECT_EQ(focus[0].child, move.cell.y() * 3 + move.cell.x());
            EXPECT_EQ(focus[0].name, text);
        }
        // Whether or not the key moved, the table's focused child is the current cell, with its
        // text and a focused state.
        QAccessibleInterface* focused = Table()->focusChild();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->text(QAccessible::Name), text);
        EXPECT_TRUE(focused->state().focused);
    }
    // Tab goes on out of the grid.
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), grid);
}

// The frame is drawn only while the grid has the focus: pixels one inside the top and left edges
// of cell (1, 1) change, the centre of (2, 2) does not, and losing the focus gives back the exact
// first image.
TEST_F(GridReading, TheCurrentCellIsFramedWhileTheGridHasTheFocus) {
    field->setFocus();
    const QImage unfocused = grid->grab().toImage();
    grid->setFocus();
    QApplication::processEvents();
    const QImage focused = grid->grab().toImage();
    const QRect current = grid->CellRect(1, 1);
    const auto differs = [&](QPoint at) { return focused.pixel(at) != unfocused.pixel(at); };
    // The frame runs along the cell's edges; the other cells look the same.
    EXPECT_TRUE(differs(QPoint(current.center().x(), current.top() + 1)));
    EXPECT_TRUE(differs(QPoint(current.left() + 1, current.center().y())));
    EXPECT_FALSE(differs(grid->CellRect(2, 2).center()));
    field->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(grid->grab().toImage(), unfocused);
}

// The name is the accessible name if set, else the chart title, else the value axis title. Figures
// read "label : value (percent)" joined by "; ": 3 of 4 gives 75 %, 21 of 25 gives 84 %, with the
// label's final full stop dropped. Named series each start with their name and are joined by ". ",
// the first one's -12.5 being read as 12,5 with its unit.
TEST(ChartReading, NamedByItsTitleAndDescribedByItsFigures) {
    struct Case {
        const char* name;
        std::function<void(ChartWidget&)> build;
        QString title;
        QString figures;
    };
    const Case cases[] = {
        {"shares",
         [](ChartWidget& chart) {
             chart.SetTitle(QStringLiteral("Répartition par balise"));
             ChartSeries& s = chart.AddSeries(SeriesKind::HorizontalBar);
             s.marks = MarkStyle::LabelPercent;
             s.Add(3, QStringLiteral("TITLE"), Qt::red);
             s.Add(1, QStringLiteral("H1"), Qt::red);
         },
         QStringLiteral("Répartition par balise"), QStringLiteral("TITLE : 3 (75 %); H1 : 1 (25 %)")},
        {"named mirrored series",
         [](ChartWidget& chart) {
             chart.setAccessibleName(QStringLiteral("Comparatif"));
             for (int page = 0; page < 2; ++page) {
                 ChartSeries& s = chart.AddSeries(SeriesKind::HorizontalBar);
                 s.name = QStringLiteral("URL %1").arg(page + 1);
                 s.unit = QStringLiteral(" %");
                 s.Add(page == 0 ? -12.5 : 40, QStringLiteral("BODY"), Qt::red);
             }
         },
         QStringLiteral("Comparatif"), QStringLiteral("URL 1 : BODY : 12,5 %. URL 2 : BODY : 40 %")},
        {"pie without title",
         [](ChartWidget& chart) {
             chart.SetValueAxisTitle(QStringLiteral("Nombre de mots"));
             ChartSeries& s = chart.AddSeries(SeriesKind::Pie);
             s.marks = MarkStyle::Percent;
             s.Add(21, QStringLiteral("Mots clés significatifs."), Qt::green);
             s.Add(4, QStringLiteral("Mots clés ignorés."), Qt::red);
         },
         QStringLiteral("Nombre de mots"),
         QStringLiteral("Mots clés significatifs : 21 (84 %); Mots clés ignorés : 4 (16 %)")},
    };
    for (const Case& c : cases) {
        ChartWidget chart;
        c.build(chart);
        QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(&chart);
        ASSERT_NE(reading, nullptr) << c.name;
        EXPECT_EQ(reading->role(), QAccessible::Chart) << c.name;
        EXPECT_EQ(reading->text(QAccessible::Name), c.title) << c.name;
        EXPECT_EQ(reading->text(QAccessible::Description), c.figures) << c.name;
    }

    // New figures are told.
    ChartWidget chart;
    chart.AddSeries(SeriesKind::VerticalBar).Add(2, QStringLiteral("A"), Qt::blue);
    AccessibleEvents events;
    // Changing a point's value in place is told only by Refresh, which sends one
    // DescriptionChanged with the new figures.
    chart.Series(0).points[0].value = 5;
    chart.Refresh();
    ASSERT_EQ(events.Of(&chart, QAccessible::DescriptionChanged).size(), 1u);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&chart)->text(QAccessible::Description), "A : 5");
}
