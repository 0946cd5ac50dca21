#pragma once

// The "Texte analysé" screen: for the page chosen, the text the figures counted, block after
// block; when the run measured the main content, what lies outside it is shown greyed and
// struck through under a marker that says it was not counted, so that the eye and a screen
// reader both tell the two apart.

#include <QComboBox>
#include <QLabel>
#include <QString>
#include <QTextBrowser>
#include <functional>

#include "workspace/analysisstate.h"

// The page's text as the screen shows it, in HTML: a line of what was measured, then the blocks.
QString AnalysedTextHtml(const PageResult& page);

class AnalysedTextView {
public:
    AnalysedTextView(QWidget* panel, AnalysisState& state);

    // Places the components after the panel was sized.
    void Layout();

    // Offers the pages of the run, selects page selected (the first when none) and fills the
    // screen for it.
    void ShowPages(const QStringList& urls, int selected);

    // The user chose page index in the list.
    void WhenPageChosen(std::function<void(int index)> chosen);

private:
    // Fills the screen for the page selected in CombolisteURLTexte.
    void CombolisteURLTexteChange();

    QComboBox* CombolisteURLTexte;
    QLabel* LabelMesure;  // what the figures measured
    QTextBrowser* MemoTexte;

    QWidget* panel_;
    AnalysisState& state_;
};
