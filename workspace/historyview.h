#pragma once

// The "Historique" screen: the past runs, newest first, filtered by address and keyword as the
// user types; one opened again in the result views (nothing fetched again), or two of the same
// address compared, measure by measure and row by row, coloured as the grids are. Also how long
// runs are kept, and "Effacer l'historique".

#include <QAbstractTableModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <vector>

#include "workspace/historystore.h"

// The runs of the list: number, date, keyword, URL 1, URL 2.
class HistoryListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetEntries(std::vector<HistoryEntry> entries);
    const HistoryEntry& Entry(int row) const { return entries_[static_cast<size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<HistoryEntry> entries_;
};

// The changes from one run to another: page, measure, row, before, after; the values coloured
// by the density of their row as the grids colour them, the checks and terms by what happened.
class HistoryChangesModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetChanges(std::vector<HistoryChange> changes);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<HistoryChange> changes_;
};

class HistoryView {
public:
    HistoryView(QWidget* panel, HistoryStore* history);

    void Layout();

    // Lists the runs again (with the filters typed) and says what happened to the history file.
    void Refresh();

    // A run opened from the list.
    void WhenRunOpened(std::function<void(const HistoryRun&)> opened) { opened_ = std::move(opened); }
    // Asks before the history is cleared; tests answer it themselves.
    void SetConfirm(std::function<bool(const QString& question)> confirm) { confirm_ = std::move(confirm); }

    // The control the keyboard starts from.
    QWidget* FirstControl() const;

private:
    void OpenSelected();
    void CompareSelected();
    void ClearHistory();
    void KeepDaysChosen();
    // The columns share the width of their table: the addresses take what the others leave.
    void SizeColumns();
    std::vector<int64_t> SelectedNumbers() const;

    QLabel* LabelAvis;
    QLineEdit* FiltreAdresse;
    QLineEdit* FiltreMotCle;
    QTableView* ListeHistorique;
    HistoryListModel* ModelHistorique;
    QPushButton* BoutonOuvrir;
    QLabel* LabelConservation;
    QComboBox* ComboConservation;
    QPushButton* BoutonEffacer;
    QLabel* LabelChangements;
    QTableView* TableChangements;
    HistoryChangesModel* ModelChangements;

    QWidget* panel_;
    HistoryStore* history_;
    std::function<void(const HistoryRun&)> opened_;
    std::function<bool(const QString&)> confirm_;
};
