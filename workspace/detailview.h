#pragma once

// The detailed results of one page: the result grid, the share and density bar charts, the
// pie of significant against ignored words, the four single figures and the help panel.

#include <QComboBox>
#include <QPlainTextEdit>

#include "platform/chartwidget.h"
#include "platform/gridwidget.h"
#include "platform/label.h"
#include "platform/panels.h"
#include "workspace/VariableText.h"
#include "workspace/analysisstate.h"
#include "workspace/resultformat.h"
#include "workspace/viewstyle.h"

class DetailedView {
public:
    // Builds the view's components on the panel and its two upper halves.
    DetailedView(QWidget* panel, QWidget* left, QWidget* right, AnalysisState& state,
                 const VariableText& texts);

    // Places the components after the panels were sized.
    void Layout();

    // The addresses of the run, none selected; a long address is read whole in its tooltip.
    void SetUrls(const QStringList& urls);
    // The list of the run's addresses, which the other views show too.
    const QComboBox& UrlList() const { return *CombolisteURL; }
    QStringList Urls() const;
    // Selects the address as the user does in the list.
    void SelectUrl(int index);
    // Fills the whole view for the selected address, the first when none is.
    void ShowSelectedPage();

    // The run's keyword over the figures.
    void ShowKeyword(const QString& keyword);
    // Help entry i (0 to 15) in the help panel; -1 hides the panel.
    void ShowHelpEntry(int entry);

private:
    // Fills the whole view for the selected address.
    void CombolisteURLChange();

    void AdvResultGetCellColor(int row, int column, CellStyle& style) const;

    // Pointer tracking.
    void Chart1MouseMove(QPoint at);
    void ChartsimpledensiteMouseMove(QPoint at);
    void AdvResultMouseMove(QPoint at);
    // The help of a header cell, under the pointer or current.
    void AdvResultCellDesignated(QPoint cell);
    void ChartREPARTITIONSIGNIFICATIFMouseMove();
    void LabelCodeRetourMouseMove();

    QComboBox* CombolisteURL;
    Label* labelnbrsignificatif;
    Label* Labelnbrignore;
    Label* labeltaille;
    Label* LabelCodeRetour;
    // Under the return code: why the page was not had whole (a failed fetch, a cut page).
    QLabel* LabelRaison;
    Label* LabelMC1;
    ChartWidget* ChartREPARTITIONSIGNIFICATIF;
    GridWidget* AdvResult;
    ChartWidget* Chart1;
    ChartWidget* Chartsimpledensite;
    Panel* PanelAide;
    QLabel* LabelAidedetaille;
    QPlainTextEdit* Memoaide;

    const PageResult* SelectedPage() const;
    void FitHelpPanel();

    QWidget* panel_;
    QWidget* left_;
    QWidget* right_;
    AnalysisState& state_;
    const VariableText& texts_;
};
