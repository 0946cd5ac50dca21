#pragma once

// The "Mots fréquents" screen: for the page chosen, its frequent terms with their counts per
// element kind and density, the terms the other page uses more, and its checks, in tables
// whose columns sort by a click on their header.

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <functional>

#include "workspace/analysisstate.h"
#include "workspace/termstable.h"

// A TextTable shown by a view; sorting goes through SortTable.
class TextTableModel : public QAbstractTableModel {
public:
    explicit TextTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetTable(TextTable table);
    const TextTable& Table() const { return table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    TextTable table_;
};

class TermsView {
public:
    TermsView(QWidget* panel, AnalysisState& state);

    // Places the components after the panel was sized.
    void Layout();

    // Offers the pages of the run, selects page selected (the first when none) and fills the
    // screen for it.
    void ShowPages(const QStringList& urls, int selected);

    // The user chose page index in the list.
    void WhenPageChosen(std::function<void(int index)> chosen);

private:
    // Fills the screen for the page selected in CombolisteURLMots.
    void CombolisteURLMotsChange();

    QComboBox* CombolisteURLMots;
    QCheckBox* CheckRegrouper;  // "regrouper les formes"
    QTableView* TableMots;
    QTableView* TableEcart;
    QTableView* TableControles;
    TextTableModel* ModelMots;
    TextTableModel* ModelEcart;
    TextTableModel* ModelControles;
    QLabel* LabelMots;
    QLabel* LabelEcart;
    QLabel* LabelControles;

    QWidget* panel_;
    AnalysisState& state_;
    FrenchStemmer stemmer_;
};
