// The main content in the main window: the box of the input panel and its keeping, what the
// detailed view and the comparison say was measured, and the "Texte analysé" screen, by mouse,
// keyboard and screen reader.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <fstream>

#include "shell/settingsstore.h"
#include "tests/support/accessibility.h"
#include "tests/support/guitesting.h"
#include "tests/support/mainwindowrig.h"

namespace {

// An article among a menu, a cookie banner and a footer of links.
const char* const kArticle =
    "<html><head><meta charset=\"utf-8\"><title>Hôtel de la Plage</title></head><body>\n"
    "<nav><ul><li><a href=/>Accueil plage</a></li><li><a href=/chambres>Chambres plage</a></li>"
    "<li><a href=/tarifs>Tarifs plage</a></li><li><a href=/contact>Contact plage</a></li></ul></nav>\n"
    "<div class=\"cookie-banner\">Ce site utilise des cookies de mesure d'audience.</div>\n<article>"
    "<h2>Une semaine au bord de la mer</h2>\n"
    "<p>Nous avons passé une semaine merveilleuse dans cet hôtel familial, face à la plage, avec une "
    "chambre lumineuse, un petit déjeuner copieux et un accueil chaleureux de toute l'équipe.</p>\n"
    "<p>Le village, à deux pas, compte des boulangeries, un marché le jeudi et plusieurs restaurants "
    "de poissons, où les prix restent raisonnables, même au mois d'août.</p>\n"
    "<p>La piscine chauffée, ouverte de mai à septembre, plaît aux enfants, tandis que les parents "
    "profitent du jardin, des transats et de la vue sur la baie.</p>\n"
    "<p>Pour venir, la gare la plus proche est à dix minutes en taxi, et le parking de l'hôtel, "
    "gratuit, se réserve à l'avance par téléphone ou par courriel.</p>\n</article>"
    "<footer><p>Plage privée, mentions légales et plan du site.</p></footer></body></html>\n";

// A home page of links: no main content.
const char* const kLinks =
    "<html><head><title>Plages</title></head><body><ul><li><a href=/1>Plage nord</a></li>"
    "<li><a href=/2>Plage sud</a></li><li><a href=/3>Plage est</a></li></ul></body></html>\n";

class MainContentScreens : public ::testing::Test {
protected:
    void SetUp() override {
        // Writes both pages in binary mode so the UTF-8 bytes of the literals reach disk
        // unchanged, as article.html and liens.html in a scratch directory that goes away with the
        // fixture.
        for (const auto& [name, bytes] : {std::pair{"article.html", kArticle}, std::pair{"liens.html", kLinks}})
            std::ofstream(scratch.filePath(name).toStdString(), std::ios::binary) << bytes;
        // The window is owned by the rig. The pointer stays valid only while the fixture lives.
        window = &rig.Open();
    }

    // Looks the box up by object name on every call instead of keeping a pointer, so each test
    // reads the widget the window holds at that moment.
    QCheckBox* Box() { return Named<QCheckBox>(window, "CheckContenu"); }

    // Drives one whole analysis the way a user would. It opens the input panel if it is hidden,
    // sets the box to mainContent, fills the two page fields and the keyword, starts, and waits
    // for the run to end. It can be called again in the same test to run with the other box state.
    void Run(bool mainContent) {
        if (!Named<TransparentPanel>(window, "Panelanalyse1")->isVisible()) {
            ClickAt(Named<ImageView>(window, "ImageBas"),
                    window->Status().BottomEntryRects.at(0).Rect.center());  // "Nouvelle analyse"
        }
        // A click toggles the box, so it is clicked only when its state differs from the one
        // wanted. The click lands 6 pixels from the left edge at half the box height.
        if (Box()->isChecked() != mainContent) QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(6, Box()->height() / 2));
        ASSERT_EQ(Box()->isChecked(), mainContent);
        // The first page field gets the article and the second the link list, so the results come
        // back with the article at index 0 and the links at index 1.
        TypeInto(Named<QLineEdit>(window, "PAGE"), scratch.filePath("article.html"));
        TypeInto(Named<QLineEdit>(window, "PAGE2"), scratch.filePath("liens.html"));
        TypeInto(Named<QLineEdit>(window, "MC"), QStringLiteral("plage"));
        QTest::mouseClick(Named<ShapedButton>(window, "ButtonLancer"), Qt::LeftButton);
        AwaitRun(window);
        // Lets the views finish the updates queued by the end of the run before the test reads
        // their labels.
        QApplication::processEvents();
    }

    // Clicks the top entry of that caption.
    void OpenEntry(const QString& caption) {
        // Takes the captions of the top menu as the finished state shows them. Entry i of this
        // list is clicked through rectangle i of TopEntryRects, so both lists must share one
        // order. at() throws if the rectangle list is shorter.
        const auto& entries = EntriesOf(WindowState::Finished).top;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].caption == caption) {
                ClickAt(Named<ImageView>(window, "MenuHaut"), window->Status().TopEntryRects.at(i).Rect.center());
                return;
            }
        }
        // Reached only when no caption matches. The failure message is the caption that was
        // sought, and FAIL ends this helper.
        FAIL() << caption.toStdString();
    }

    QTemporaryDir scratch;
    MainWindowRig rig;
    TInterf* window = nullptr;
};

}  // namespace

TEST_F(MainContentScreens, TheBoxIsOffAtFirstAndKeptForTheNextStart) {
    EXPECT_FALSE(Box()->isChecked());
    EXPECT_EQ(Box()->text(), "Contenu principal seulement");
    // On its own row under the other boxes, above the start button.
    const auto* typo = Named<QCheckBox>(window, "CheckTypo");
    // The box's top must lie below the typo box's bottom, with 4 pixels of leeway, so it sits on a
    // row of its own.
    EXPECT_GT(Box()->y(), typo->y() + typo->height() - 4);
    EXPECT_LE(Box()->geometry().bottom(), Named<ShapedButton>(window, "ButtonLancer")->y());
    Run(true);
    // Starting a run stores the box state at once under ContenuPrincipal as "1" or "0", and copies
    // it into the run store.
    EXPECT_EQ(ReadSetting(rig.registry, "ContenuPrincipal"), "1");
    EXPECT_TRUE(window->Workspace().State().Store.MainContentOnly);
    Run(false);
    EXPECT_EQ(ReadSetting(rig.registry, "ContenuPrincipal"), "0");
    // The program restores it at its next start.
    window->Workspace().RestoreMainContentOnly("1");
    EXPECT_TRUE(Box()->isChecked());
    window->Workspace().RestoreMainContentOnly("");
    EXPECT_FALSE(Box()->isChecked());
}

TEST_F(MainContentScreens, TheViewsSayWhatWasMeasured) {
    Run(true);
    // Index 0 is the article from the first field and index 1 is the link list from the second
    // field.
    const std::vector<PageResult>& pages = window->Workspace().State().Store.Pages;
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_TRUE(pages[0].MeasuredMainContent());
    EXPECT_FALSE(pages[1].MainContentFound);
    // The percentage is taken from the result itself, so the test checks the wording and its
    // placement without fixing how many words were kept.
    const QString kept = QStringLiteral("Mesuré sur le contenu principal (%1 % des mots de la page)").arg(pages[0].KeptPercent());
    OpenEntry(QStringLiteral("Tableau detaillé"));
    EXPECT_EQ(Named<QLabel>(window, "LabelRaison")->text(), kept);
    OpenEntry(QStringLiteral("Tableau comparatif"));
    const QString codes = Named<QLabel>(window, "LabelCodesRetour")->text();
    // The comparison label holds one line per address, each prefixed with "URL n : ". The whole
    // label is printed when the check fails.
    EXPECT_TRUE(codes.contains(QStringLiteral("URL 1 : ") + kept)) << codes.toStdString();
    EXPECT_TRUE(codes.contains(QStringLiteral("URL 2 : Contenu principal introuvable : page entière analysée")))
        << codes.toStdString();
    // Without the box, the views stay as they were.
    Run(false);
    OpenEntry(QStringLiteral("Tableau detaillé"));
    EXPECT_EQ(Named<QLabel>(window, "LabelRaison")->text(), "");
    OpenEntry(QStringLiteral("Tableau comparatif"));
    EXPECT_FALSE(Named<QLabel>(window, "LabelCodesRetour")->text().contains(QStringLiteral("Mesuré")));
}

TEST_F(MainContentScreens, TheAnalysedTextMarksTheMainContentForTheEyeAndTheEar) {
    Run(true);
    OpenEntry(QStringLiteral("Texte analysé"));
    ASSERT_TRUE(Named<TransparentPanel>(window, "PanelTexte")->isVisible());
    auto* text = Named<QTextBrowser>(window, "MemoTexte");
    const QString plain = text->toPlainText();
    // Everything the page holds is there, what is outside the main content under its marker.
    const qsizetype outside = plain.indexOf(QStringLiteral("[Hors du contenu principal : non compté]"));
    const qsizetype inside = plain.indexOf(QStringLiteral("[Contenu principal : compté]"));
    ASSERT_GE(outside, 0) << plain.toStdString();
    ASSERT_GT(inside, outside);
    EXPECT_GT(plain.indexOf(QStringLiteral("Accueil plage")), outside);
    EXPECT_LT(plain.indexOf(QStringLiteral("Accueil plage")), inside);
    EXPECT_GT(plain.indexOf(QStringLiteral("merveilleuse")), inside);
    EXPECT_GT(plain.lastIndexOf(QStringLiteral("[Hors du contenu principal")),
              plain.indexOf(QStringLiteral("courriel")));
    // Besides the marker text, the outside parts are struck through in the HTML.
    EXPECT_TRUE(text->toHtml().contains(QStringLiteral("line-through")));

    // A screen reader hears the view by name, what was measured, and its text.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(text);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->text(QAccessible::Name), "Texte analysé");
    // The accessible description opens with the same measure sentence the detailed view shows.
    EXPECT_TRUE(heard->text(QAccessible::Description).startsWith(QStringLiteral("Mesuré sur le contenu principal")));
    ASSERT_NE(heard->textInterface(), nullptr);
    // Reads the whole text through the accessible text interface, from 0 to characterCount, as a
    // screen reader would.
    EXPECT_TRUE(heard->textInterface()->text(0, heard->textInterface()->characterCount()).contains(
        QStringLiteral("[Hors du contenu principal : non compté]")));

    // Tab reaches it from the page list; the keys scroll it.
    auto* list = Named<QComboBox>(window, "CombolisteURLTexte");
    list->setFocus(Qt::TabFocusReason);
    // Tab from the page list must land on the text view, which proves the tab order between them.
    QTest::keyClick(list, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), text);
    EXPECT_TRUE(text->hasFocus());
    // At a height of 60 pixels the article text overflows, so the vertical scroll bar gets a
    // nonzero maximum.
    text->resize(text->width(), 60);  // short enough to scroll
    QApplication::processEvents();
    QScrollBar* bar = text->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    const int atEnd = bar->value();
    // Ctrl+End must scroll past half the range, and Ctrl+Home must come back below half of that
    // position.
    EXPECT_GT(atEnd, bar->maximum() / 2);
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_LT(bar->value(), atEnd / 2);

    // The second page, chosen as in the detailed view: no main content, its whole text counted.
    list->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(Named<QLabel>(window, "LabelMesure")->text(), "Contenu principal introuvable : page entière analysée");
    EXPECT_FALSE(text->toPlainText().contains(QStringLiteral("[Hors du contenu principal")));
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Plage sud")));
}
