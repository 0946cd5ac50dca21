/*
 * Runs the "Texte analysé" screen: a page list, a bold line saying what was measured, and a
 * read-only browser showing the page's text as HTML built by AnalysedTextHtml. ShowPages fills the
 * list through OfferPages, which blocks the list's signals, then shows the panel and calls
 * CombolisteURLTexteChange itself. After that, each index change re-runs that handler, which reads
 * the page from state_.Store.Pages by the list index. WhenPageChosen forwards only the user's own
 * choices. Layout depends on the panel's current size, so it must run once the panel is sized.
 */
#include "workspace/textview.h"

#include <algorithm>

#include "platform/application.h"
#include "workspace/resultformat.h"
#include "workspace/viewstyle.h"

namespace {

// The text area starts below the page list, whose box spans y 6 to 27; kCaptionHeight is the band
// kept for LabelMesure, so the browser's top is 34 + 20 = 54.
constexpr int kTop = 34;
constexpr int kCaptionHeight = 20;

// The line of what was measured, for a page of the run.
QString MeasuredLine(const PageResult& page) {
    // An unanalysed page gets this fixed line instead of what MeasuredText would build for it.
    if (!page.Analysed) return QStringLiteral("Page non analysée : aucun texte compté.");
    return QString::fromStdString(MeasuredText(page));
}

}  // namespace

QString AnalysedTextHtml(const PageResult& page) {
    QString html;
    // An unanalysed page yields empty HTML, which clears the browser.
    if (!page.Analysed) return html;
    if (page.Text.empty()) {
        return QStringLiteral("<p><i>Aucun texte conservé pour cette page (analyse ouverte depuis l'historique, "
                              "ou page sans texte).</i></p>");
    }
    // When the run did not measure the main content, no markers are written and every block is
    // shown plain.
    const bool marked = page.MeasuredMainContent();
    bool first = true;
    bool counted = true;
    for (const PageTextBlock& block : page.Text) {
        // A marker opens the first block and every change of Counted; blocks counted, counted,
        // not, counted give three markers.
        if (marked && (first || block.Counted != counted)) {
            html += block.Counted
                        ? QStringLiteral("<p style=\"color:#006400\"><b>[Contenu principal : compté]</b></p>")
                        : QStringLiteral("<p style=\"color:#808080\"><b>[Hors du contenu principal : non "
                                         "compté]</b></p>");
        }
        first = false;
        counted = block.Counted;
        // Escaped so that the page's own text can never be read as markup.
        const QString text = QString::fromStdString(block.Text).toHtmlEscaped();
        html += block.Counted || !marked
                    ? QStringLiteral("<p>") + text + QStringLiteral("</p>")
                    : QStringLiteral("<p style=\"color:#909090\"><s>") + text + QStringLiteral("</s></p>");
    }
    return html;
}

AnalysedTextView::AnalysedTextView(QWidget* panel, AnalysisState& state) : panel_(panel), state_(state) {
    Label* pageCaption = CaptionAt(panel, Utf8(PageCaption), 150, 10);
    CombolisteURLTexte = new QComboBox(panel);
    CombolisteURLTexte->setObjectName(QStringLiteral("CombolisteURLTexte"));
    pageCaption->setBuddy(CombolisteURLTexte);
    CombolisteURLTexte->setAccessibleName(Utf8(PageCaption));
    CombolisteURLTexte->setGeometry(240, 6, 360, 21);
    QObject::connect(CombolisteURLTexte, &QComboBox::currentIndexChanged,
                     Guarded([this](int) { CombolisteURLTexteChange(); }));

    LabelMesure = CaptionAt(panel, {}, 0, kTop, true);
    LabelMesure->setObjectName(QStringLiteral("LabelMesure"));
    LabelMesure->setFont(ArialPixels(12, true));

    MemoTexte = new QTextBrowser(panel);
    MemoTexte->setObjectName(QStringLiteral("MemoTexte"));
    MemoTexte->setAccessibleName(QStringLiteral("Texte analysé"));
    MemoTexte->setFont(TahomaPixels(12));
    MemoTexte->setOpenLinks(false);
    // Reached by Tab, read and scrolled by the keys; Tab goes on to the next control.
    MemoTexte->setFocusPolicy(Qt::StrongFocus);
    MemoTexte->setTabChangesFocus(true);
    MemoTexte->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    LabelMesure->setBuddy(MemoTexte);
}

void AnalysedTextView::Layout() {
    const int w = panel_->width();
    const int h = panel_->height();
    LabelMesure->setGeometry(0, kTop, w, kCaptionHeight - 2);
    const int top = kTop + kCaptionHeight;
    // The browser keeps at least 40 pixels of height on a short panel; with h = 300 it gets 300 -
    // 54 - 2 = 244.
    MemoTexte->setGeometry(0, top, w, std::max(40, h - top - 2));
}

void AnalysedTextView::CombolisteURLTexteChange() {
    CombolisteURLTexte->setToolTip(CombolisteURLTexte->currentText());
    const int index = CombolisteURLTexte->currentIndex();
    const std::vector<PageResult>& pages = state_.Store.Pages;
    static const PageResult kNone;
    // An index of -1 (empty list) or one past the store's pages falls back to a
    // default-constructed PageResult.
    const PageResult& page = index >= 0 && index < static_cast<int>(pages.size()) ? pages[index] : kNone;
    const QString measured = MeasuredLine(page);
    LabelMesure->setText(measured);
    // The measured line is also given to screen readers as the browser's description.
    MemoTexte->setAccessibleDescription(measured);
    MemoTexte->setHtml(AnalysedTextHtml(page));
    // Each newly shown page opens at its top rather than at the previous scroll position.
    MemoTexte->moveCursor(QTextCursor::Start);
    Layout();
}

void AnalysedTextView::ShowPages(const QStringList& urls, int selected) {
    OfferPages(CombolisteURLTexte, urls, selected);
    panel_->show();
    // OfferPages blocked the list's signals, so the screen is filled here explicitly.
    CombolisteURLTexteChange();
}

void AnalysedTextView::WhenPageChosen(std::function<void(int index)> chosen) {
    // Connected to activated, which fires on a user's choice and not on the programmatic selection
    // made by ShowPages.
    QObject::connect(CombolisteURLTexte, &QComboBox::activated, Guarded(std::move(chosen)));
}
