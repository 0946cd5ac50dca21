// The main window by the keyboard alone, and as a screen reader hears it.

#include <gtest/gtest.h>

#include <mutex>

#include "tests/support/accessibility.h"
#include "tests/support/guitesting.h"
#include "tests/support/mainwindowrig.h"
#include "tests/support/testserver.h"

namespace {

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        const auto page = [](std::string body) {
            return [body](const httplib::Request&, httplib::Response& res) {
                res.set_content(body, "text/html");
            };
        };
        server.Http().Get("/un", page("<TITLE>Hotel de la plage</TITLE><H1>Hotel calme</H1><P>Un hotel<BR>"));
        server.Http().Get("/deux", page("<TITLE>Autre page</TITLE><P>Rien ici<BR>"));
        server.Http().Post("/Liaison/ZVQEL/message.php",
                           [this](const httplib::Request& req, httplib::Response& res) {
                               std::lock_guard<std::mutex> lock(mutex);
                               bodies.push_back(req.body);
                               res.set_content("OK", "text/plain");
                           });
        server.Stall("/silent");
        server.Start();
        rig.program.requests.SetRoots(server.Address("/"));
        window = &rig.Open();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // A key on the control with the focus in the main window, which takes the keys again if
    // another window (the URL list beside the comparison) took them.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        if (!window->isActiveWindow()) {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        }
        QWidget* focus = window->focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
        // A run the key started is waited for.
        AwaitRun(window);
    }

    // Tab (Shift+Tab backwards) until the control of that name has the focus, at most round
    // the window once.
    bool TabTo(const QString& name, bool forward = true) {
        for (int i = 0; i < 40 && Focused().name != name; ++i)
            Press(Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        return Focused().name == name;
    }

    // Replaces the text of the focused field by typing.
    void Type(const QString& text) {
        Press(Qt::Key_A, Qt::ControlModifier);
        TypeText(window->focusWidget(), text);
    }

    // From URL 1 with the focus: both addresses and the keyword typed, then Return runs.
    void RunFromTheFields() {
        Type(QString::fromStdString(server.Address("/un")));
        Press(Qt::Key_Tab);
        Type(QString::fromStdString(server.Address("/deux")));
        Press(Qt::Key_Tab);
        Type("hotel");
        Press(Qt::Key_Return);
    }

    // The names and roles of one round of Tab from the focused control.
    std::vector<std::pair<QString, QAccessible::Role>> TabRound() {
        std::vector<std::pair<QString, QAccessible::Role>> round;
        const QWidget* first = window->focusWidget();
        do {
            const Heard heard = Focused();
            round.emplace_back(heard.name, heard.role);
            Press(Qt::Key_Tab);
        } while (window->focusWidget() != first && round.size() < 40);
        return round;
    }

    // What a screen reader says of the control with the focus in the main window.
    Heard Focused() const { return HeardOf(window->focusWidget()); }

    QString HelpLine() const { return Named<QLabel>(window, "Labelaide")->text(); }
    bool Shows(const char* panel) const { return Named<QWidget>(window, panel)->isVisible(); }

    TestServer server;
    MainWindowRig rig;
    TInterf* window = nullptr;
    std::mutex mutex;
    std::vector<std::string> bodies;
};

using Role = QAccessible::Role;

}  // namespace

TEST_F(Keyboard, TheStartPanelInReadingOrderAsAScreenReaderHearsIt) {
    ASSERT_TRUE(TabTo("Lancer"));
    const std::vector<std::pair<QString, Role>> expected = {
        {"Lancer", Role::Button},
        {"Nous contacter", Role::Button},
        {"Historique", Role::Button},
        {"URL 1", Role::EditableText},
        {"URL 2", Role::EditableText},
        {"Mot(s) clé(s)", Role::EditableText},
        {"Supprimer accent", Role::CheckBox},
        {"Couper aux apostrophes, guillemets et tirets typographiques", Role::CheckBox},
        {"Rendu JavaScript de l'URL 1", Role::CheckBox},
        {"Rendu JavaScript de l'URL 2", Role::CheckBox},
        {"Contenu principal seulement", Role::CheckBox},
        {"Formes du mot", Role::CheckBox},
        {"Autoriser le rendu sans bac à sable (risqué)", Role::CheckBox},
        {"Lancer l'analyse", Role::Button},
        {"Informations", Role::StaticText},
    };
    EXPECT_EQ(TabRound(), expected);

    // Drawn buttons and bar entries are buttons with a press action; an entry says its help.
    for (const char* name : {"Lancer", "Nous contacter", "Lancer l'analyse"}) {
        QAccessibleInterface* button = ShownControl(window, QString::fromUtf8(name), Role::Button);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(HeardOf(button).actions.contains(QAccessibleActionInterface::pressAction())) << name;
    }
    EXPECT_EQ(HeardOf(ShownControl(window, "Nous contacter", Role::Button)).description, "Nous contacter");
    EXPECT_EQ(HeardOf(ShownControl(window, "Lancer", Role::Button)).description, "Lancer une analyse");
    // The window's own buttons stay out of the Tab round but are named buttons.
    for (const auto& [object, name] :
         {std::pair{"BARREDIMIN", "Réduire"}, {"BARREAUGMENTER", "Agrandir"}, {"BARRECLOSE", "Fermer"}}) {
        const Heard heard = HeardOf(Named<ShapedButton>(window, object));
        EXPECT_EQ(heard.name, QString::fromUtf8(name));
        EXPECT_EQ(heard.role, Role::Button);
        EXPECT_TRUE(heard.actions.contains(QAccessibleActionInterface::pressAction())) << name;
    }

    // Pressed by a screen reader, an entry switches the screen as a click does.
    ShownControl(window, "Nous contacter", Role::Button)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([this] { return Shows("PanelContact"); }));
    EXPECT_EQ(window->Status().SelectedTopEntry, 2);
}

TEST_F(Keyboard, TheHelpLineFollowsTheFocus) {
    auto* line = Named<QLabel>(window, "Labelaide");
    ASSERT_TRUE(TabTo("Nous contacter", false));
    const AccessibleEvents heard;
    EXPECT_EQ(HelpLine(), "Nous contacter");
    EXPECT_EQ(window->Status().HoveredTopEntry, 2);
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(HelpLine(), "Lancer une analyse");
    EXPECT_EQ(window->Status().HoveredTopEntry, 1);
    // The screen reader is told the line changed, and reads its new text.
    const std::vector<HeardEvent> changes = heard.Of(line, QAccessible::NameChanged);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().name, "Lancer une analyse");
    // The entry with the focus is framed; the others are not.
    const auto framed = [this](const char* entry) {
        auto* control = Named<QWidget>(window, entry);
        const QImage shot =
            window->grab(QRect(control->mapTo(window, QPoint(0, 0)), control->size())).toImage();
        int marks = 0;
        for (int x = 0; x < shot.width(); ++x) marks += shot.pixelColor(x, 0) == QColor(82, 112, 167) ? 1 : 0;
        return marks > 0;
    };
    EXPECT_TRUE(framed("EntreeHaut1"));
    EXPECT_FALSE(framed("EntreeHaut2"));
    // Leaving the bar is as the pointer leaving it.
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(HelpLine(), "");
    EXPECT_EQ(window->Status().HoveredTopEntry, -1);
}

TEST_F(Keyboard, AWholeSessionByKeysAlone) {
    // The start: URL 1 has the focus; "Lancer" comes before it.
    EXPECT_EQ(Focused().name, "URL 1");
    ASSERT_TRUE(TabTo("Lancer", false));
    EXPECT_EQ(HelpLine(), "Lancer une analyse");
    Press(Qt::Key_Return);
    EXPECT_TRUE(Shows("Panelanalyse1"));
    EXPECT_EQ(Focused().name, "URL 1");
    Type(QString::fromStdString(server.Address("/un")));
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused().name, "URL 2");
    Type(QString::fromStdString(server.Address("/deux")));
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused().name, "Mot(s) clé(s)");
    Type("hotel");
    ASSERT_TRUE(TabTo("Lancer l'analyse"));
    Press(Qt::Key_Space);

    // After the run the focus is on the first entry of the top bar, the detailed view on show.
    ASSERT_EQ(window->Status().CurrentState, WindowState::Finished);
    EXPECT_TRUE(Shows("PanelTableauSimple"));
    EXPECT_EQ(window->Workspace().State().Store.Pages.size(), 2u);
    const Heard first = Focused();
    EXPECT_EQ(first.name, "Tableau detaillé");
    EXPECT_EQ(first.role, Role::Button);
    EXPECT_EQ(HelpLine(), "Analyser en détail une page Web.");

    // The comparison, and back to the detailed view.
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused().name, "Tableau comparatif");
    Press(Qt::Key_Return);
    EXPECT_TRUE(Shows("panelcomparatif"));
    EXPECT_EQ(window->Status().SelectedTopEntry, 2);
    EXPECT_EQ(Focused().name, "Tableau comparatif");  // the focus stays on the entry
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    Press(Qt::Key_Space);
    EXPECT_TRUE(Shows("PanelTableauSimple"));
    EXPECT_FALSE(Shows("panelcomparatif"));

    // A new analysis from the bottom bar, past the view's controls.
    ASSERT_TRUE(TabTo("Nouvelle analyse"));
    EXPECT_EQ(HelpLine(), "Lancer une nouvelle recherche");
    Press(Qt::Key_Return);
    EXPECT_EQ(window->Status().CurrentState, WindowState::Start);
    EXPECT_TRUE(Shows("Panelanalyse1"));
    EXPECT_EQ(Focused().name, "URL 1");

    // A message to the maker: the address asked for, then the thanks, both answered by keys.
    ASSERT_TRUE(TabTo("Nous contacter", false));
    Press(Qt::Key_Return);
    EXPECT_TRUE(Shows("PanelContact"));
    ASSERT_TRUE(TabTo("Votre message"));
    TypeText(window->focusWidget(), "Bonjour");
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused().name, "Envoyer");
    EXPECT_EQ(Focused().role, Role::Button);
    QStringList said;
    ModalScript script({[&said](QWidget* form) {
                            said << form->accessibleDescription();
                            TypeText(form->focusWidget(), "marie@x.fr");
                            QTest::keyClick(form->focusWidget(), Qt::Key_Return);
                        },
                        [&said](QWidget* form) {
                            said << form->accessibleDescription();
                            QTest::keyClick(form->focusWidget(), Qt::Key_Return);
                        }});
    Press(Qt::Key_Return);
    EXPECT_EQ(script.Done(), 2);
    EXPECT_EQ(Focused().name, "Envoyer");
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(bodies, std::vector<std::string>{"Usr=marie%40x%2Efr&Msg=%0D%0ABonjour"});
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said[0], "Pour que nous puissions vous répondre, indiquez votre adresse électronique :");
    EXPECT_TRUE(said[1].startsWith("L'équipe Quenby vous remercie"));
}

// Every control that Tab reaches looks otherwise with the focus than without it, on every screen.
TEST_F(Keyboard, EveryControlOfTheRoundShowsItHasTheFocus) {
    // The names of the controls of one round of Tab that look the same with the focus as without.
    const auto unmarked = [this] {
        QStringList found;
        const QWidget* first = window->focusWidget();
        for (int i = 0; i < 40; ++i) {
            QWidget* control = window->focusWidget();
            const QRect around(control->mapTo(window, QPoint(0, 0)) - QPoint(2, 2),
                               control->size() + QSize(4, 4));
            const QImage focused = window->grab(around).toImage();
            control->clearFocus();
            const QImage unfocused = window->grab(around).toImage();
            control->setFocus(Qt::TabFocusReason);
            if (focused == unfocused) found << Focused().name;
            Press(Qt::Key_Tab);
            if (window->focusWidget() == first) break;
        }
        return found.join(", ").toStdString();
    };
    EXPECT_EQ(unmarked(), "") << "start";
    ASSERT_TRUE(TabTo("Nous contacter"));
    Press(Qt::Key_Return);
    EXPECT_EQ(unmarked(), "") << "contact";
    ASSERT_TRUE(TabTo("Lancer"));
    Press(Qt::Key_Return);
    RunFromTheFields();
    ASSERT_EQ(window->Status().CurrentState, WindowState::Finished);
    for (const char* screen :
         {"Tableau detaillé", "Tableau comparatif", "Mots fréquents", "Texte analysé", "Historique"}) {
        ASSERT_TRUE(TabTo(QString::fromUtf8(screen)));
        Press(Qt::Key_Return);
        EXPECT_EQ(unmarked(), "") << screen;
    }
}

// The explanation a header of the detailed grid shows is no stop of its own: Tab goes from the
// grid to the next control, and a screen reader finds the explanation named.
TEST_F(Keyboard, TabLeavesTheGridPastTheExplanationOfAHeader) {
    ASSERT_TRUE(TabTo("URL 1"));
    RunFromTheFields();
    ASSERT_EQ(window->Status().CurrentState, WindowState::Finished);
    for (int i = 0; i < 10 && Focused().role != Role::Table; ++i) Press(Qt::Key_Tab);
    ASSERT_EQ(Focused().name, "Tableau detaillé");  // the grid
    Press(Qt::Key_Up);                              // "Nbr de blocs"
    auto* explanation = Named<QWidget>(window, "PanelAide");
    ASSERT_TRUE(explanation->isVisible());
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused().name, "Informations");
    int texts = 0;
    for (QAccessibleInterface* control : ShownControls(explanation->window())) {
        const auto* widget = qobject_cast<QWidget*>(control->object());
        if (!explanation->isAncestorOf(widget) ||
            (control->role() != Role::EditableText && control->role() != Role::StaticText))
            continue;
        ++texts;
        EXPECT_FALSE(control->text(QAccessible::Name).isEmpty()) << widget->objectName().toStdString();
    }
    EXPECT_EQ(texts, 2);  // the header's name and its explanation
}

TEST_F(Keyboard, StopIsAtHandDuringARun) {
    Named<QLineEdit>(window, "PAGE")->setText(QString::fromStdString(server.Address("/silent")));
    Named<QLineEdit>(window, "MC")->setText(QStringLiteral("hotel"));
    QTest::mouseClick(Named<ShapedButton>(window, "ButtonLancer"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(window->Workspace().Run().Running());
    EXPECT_EQ(Focused().name, "Arrêter");
    EXPECT_EQ(HelpLine(), "Arrêter la recherche en cours");
    Press(Qt::Key_Return);
    EXPECT_TRUE(window->Workspace().StopRequested());
    AwaitRun(window);
    EXPECT_EQ(window->Status().CurrentState, WindowState::Finished);
}
