#pragma once

// The two pages of the last run side by side, one measure at a time: the grid, the bars of
// both pages, their significant and ignored words, and the mirrored shares per element kind.

#include <QComboBox>
#include <QListWidget>

#include "platform/chartwidget.h"
#include "platform/gridwidget.h"
#include "platform/label.h"
#include "workspace/UlisteURL.h"
#include "workspace/analysisstate.h"

class ComparisonView {
public:
    ComparisonView(QWidget* panel, QWidget* left, QWidget* right, AnalysisState& state, const QComboBox& urls,
                   TFormURL& formURL);

    void Layout();

    // Fills the whole view and the URL list window's grid for the measure selected.
    void BuildComparison();

    // The run's keyword over the figures.
    void ShowKeyword(const QString& keyword);

    // The URL list inside the view, under the keyword, clear of the measures and the charts; or
    // back in its own window.
    void DockUrlList();
    void UndockUrlList();
    QSize UrlListFrameSize() const { return formURL_.OuterSize(); }

private:
    void ListcomparatifClick() { BuildComparison(); }

    void AdvComparatifGetCellColor(int row, int column, CellStyle& style) const;

    // Pointer tracking.
    void AdvComparatifMouseMove(QPoint at);
    // The page of a column, under the pointer or current, highlighted in the URL list window.
    void AdvComparatifCellDesignated(QPoint cell);
    void ChartcomparatifsignificatifMouseMove(QPoint at);
    void ChartAdvcomparatifMouseMove(QPoint at);
    void ChartCompare2pageMouseMove(QPoint at);

    // The caption under the mirrored chart for a bar of the series of a page.
    QString ShareCaption(int series, int bar) const;

    QListWidget* Listcomparatif;
    GridWidget* AdvComparatif;
    Label* LabelMC2;
    ChartWidget* Chartcomparatifsignificatif;
    ChartWidget* ChartAdvcomparatif;
    QLabel* Labelcaption;
    // The return code of each page, with why a page was not had whole.
    QLabel* LabelCodesRetour;
    ChartWidget* ChartCompare2page;
    QWidget* LegendCompare2page;  // names URL 1 and URL 2 with their colours
    QLabel* LabelListeURL;        // the caption of the URL list when it is docked here

    QWidget* panel_;
    QWidget* left_;
    QWidget* right_;
    AnalysisState& state_;
    const QComboBox& urls_;
    TFormURL& formURL_;
};
