#pragma once

// The "Page" screen: for the page chosen, what it tells search engines before its text (title,
// description, H1, language, canonical address, robots, alternates, Open Graph, structured data)
// and how easy its text is to read, one line each in a table a screen reader goes through.

#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <functional>

#include "workspace/analysisstate.h"
#include "workspace/termstable.h"

class TextTableModel;

// Rubrique, Valeur: the lines of PageInfoRows, or one line saying why the page has none.
TextTable PageInfoTable(const PageResult& page);

class PageView {
public:
    PageView(QWidget* panel, AnalysisState& state);

    // Places the components after the panel was sized.
    void Layout();

    // Offers the pages of the run, selects page selected (the first when none) and fills the
    // screen for it.
    void ShowPages(const QStringList& urls, int selected);

    // The user chose page index in the list.
    void WhenPageChosen(std::function<void(int index)> chosen);

private:
    void CombolistePageChange();

    QComboBox* CombolistePage;
    QLabel* LabelPage;
    QTableView* TablePage;
    TextTableModel* ModelPage;

    QWidget* panel_;
    AnalysisState& state_;
};
