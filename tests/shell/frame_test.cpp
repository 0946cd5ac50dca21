// The main window frame: skin, menu bars, help line, panel switching, window buttons.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPlainTextEdit>
#include <cmath>
#include <stdexcept>

#include "platform/windowplacement.h"
#include "tests/support/guitesting.h"
#include "tests/support/mainwindowrig.h"

namespace {

class Frame : public ::testing::Test {
protected:
    void SetUp() override { window = &rig.Open(&pages); }

    // Starts a run on pages that never come: the window waits with "Arrêter" at hand.
    void StartIdleRun() {
        Named<QLineEdit>(window, "PAGE")->setText(QStringLiteral("http://127.0.0.1:1/"));
        Named<QLineEdit>(window, "MC")->setText(QStringLiteral("hotel"));
        QTest::mouseClick(Named<ShapedButton>(window, "ButtonLancer"), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(window->Workspace().Run().Running());
    }

    // Middle of entry n of a bar's last drawing.
    static QPoint Middle(const std::vector<EntryRect>& rects, int n) { return rects.at(n - 1).Rect.center(); }

    IdleSource pages;
    MainWindowRig rig;
    TInterf* window = nullptr;
};

}  // namespace

TEST(FrameRules, WindowsVersionNames) {
    struct VersionCase {
        SystemVersion version;
        const char* name;
    };
    using P = SystemPlatform;
    const VersionCase cases[] = {
        {{3, 51, P::WindowsNT, ""}, "Windows NT 3.51"},
        {{4, 0, P::Windows9x, "A"}, "Windows 95 SP 1"},
        {{4, 0, P::Windows9x, "B"}, "Windows 95 SP 2"},
        {{4, 0, P::Windows9x, ""}, "Inconnue"},
        {{4, 0, P::WindowsNT, ""}, "2000"},
        {{4, 0, P::Other, ""}, "Inconnue"},
        {{4, 10, P::Windows9x, "A"}, "Windows 98 SP 1"},
        {{4, 10, P::Windows9x, "B"}, "Windows 98 SP 2"},
        {{4, 10, P::Windows9x, "C"}, "Inconnue"},
        {{4, 90, P::Windows9x, ""}, "Windows ME"},
        {{4, 3, P::Windows9x, ""}, "Inconnue"},
        {{5, 0, P::WindowsNT, ""}, "2000"},
        {{5, 1, P::WindowsNT, ""}, "Windows XP"},
        {{5, 2, P::WindowsNT, ""}, "Inconnue"},
        {{10, 0, P::WindowsNT, ""}, "Inconnue"},
        {CurrentSystemVersion(), "Inconnue"},  // this machine
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(WindowsVersionName(c.version), c.name) << c.version.major << "." << c.version.minor;
    }
}

TEST(FrameRules, SizesFromTheScreenAndTheClientWidth) {
    const QRect narrow(0, 0, 1050, 800);
    const QRect wide(0, 0, 1051, 800);
    EXPECT_EQ(MainWindowSizeFor(narrow, narrow), QSize(900, 675));
    EXPECT_EQ(MainWindowSizeFor(wide, wide), QSize(1000, 750));
    EXPECT_EQ(WebPubWidthFor(899), 468);
    EXPECT_EQ(WebPubWidthFor(900), 568);
    EXPECT_EQ(WebPubWidthFor(999), 568);
    EXPECT_EQ(WebPubWidthFor(1000), 600);
}

// The main window on screens of today: its size and place on the screen's available area, in
// the device-independent pixels Qt gives (a screen at 150 % or 200 % is smaller in them).
TEST(FrameRules, PlacementOnTheScreensOfToday) {
    struct ScreenCase {
        const char* name;
        QRect device;     // the screen in device pixels
        double scale;     // the system's scale
        QMargins panels;  // panels and task bars, in device pixels
        QSize size;
        QPoint position;
    };
    const ScreenCase cases[] = {
        {"1050 wide", {0, 0, 1050, 800}, 1, {}, {900, 675}, {74, 62}},
        {"1051 wide", {0, 0, 1051, 800}, 1, {}, {1000, 750}, {25, 24}},
        {"1280x720", {0, 0, 1280, 720}, 1, {}, {900, 675}, {189, 22}},
        {"1366x768, 728 available", {0, 0, 1366, 768}, 1, {0, 0, 0, 40}, {900, 675}, {232, 46}},
        {"1920x1080 at 150 %", {0, 0, 1920, 1080}, 1.5, {}, {900, 675}, {189, 22}},
        {"2560x1440 at 200 %", {0, 0, 2560, 1440}, 2, {}, {900, 675}, {189, 22}},
        // Wide and tall enough: exactly the size and place of a window centred on the screen.
        {"1920x1080, 1040 available", {0, 0, 1920, 1080}, 1, {0, 0, 0, 40}, {1000, 750}, {459, 164}},
        {"1920x1080, panel above", {0, 0, 1920, 1080}, 1, {0, 40, 0, 0}, {1000, 750}, {459, 164}},
        // Centred on the screen it would lie under the panel: centred on the area instead.
        {"1280x800, panel above", {0, 0, 1280, 800}, 1, {0, 32, 0, 0}, {1000, 750}, {139, 40}},
        {"second screen 1280x720", {1920, 0, 1280, 720}, 1, {}, {900, 675}, {1920 + 189, 22}},
        // Too small even for 900 by 675: the area's top left, the title strip on the screen.
        {"800x600", {0, 0, 800, 600}, 1, {}, {900, 675}, {0, 0}},
        {"1024x600, panel above", {0, 0, 1024, 600}, 1, {0, 24, 0, 0}, {900, 675}, {61, 24}},
    };
    for (const ScreenCase& c : cases) {
        const auto logical = [&c](const QRect& r) {
            return QRect(static_cast<int>(r.x() / c.scale), static_cast<int>(r.y() / c.scale),
                         static_cast<int>(r.width() / c.scale), static_cast<int>(r.height() / c.scale));
        };
        const QRect screen = logical(c.device);
        const QRect available = logical(c.device.marginsRemoved(c.panels));
        const QSize size = MainWindowSizeFor(screen, available);
        const QPoint position = MainWindowPositionFor(screen, available, size);
        EXPECT_EQ(size, c.size) << c.name;
        EXPECT_EQ(position, c.position) << c.name;
        // Whatever the screen, the title strip lies on the available area.
        EXPECT_TRUE(available.contains(QRect(position, QSize(size.width(), TInterf::DrawnStripHeight))) ||
                    size.width() > available.width())
            << c.name;
    }
}

// The launcher, the updater and the message form keep their places where they fit, and come
// back onto the available area where they do not.
TEST(FrameRules, BoxesStayOnTheAvailableArea) {
    const QRect area(0, 24, 1024, 576);
    EXPECT_EQ(KeptWithin(area, QRect(341, 52, 551, 410)), QPoint(341, 52));
    EXPECT_EQ(KeptWithin(area, QRect(341, 400, 551, 410)), QPoint(236, 106));
    EXPECT_EQ(KeptWithin(area, QRect(-40, -30, 650, 531)), QPoint(186, 46));
    EXPECT_EQ(KeptWithin(area, QRect(10, 10, 519, 700)), QPoint(252, 24));
}

// The main window and the launcher on the screen the test runs on: tests/CMakeLists.txt runs
// this on screens of today at their scale, QUENBY_EXPECTED_FRAME giving the main window's size
// and place there ("900x675+189+22").
TEST(FrameOnScreen, SizeAndPlace) {
    const char* expected = std::getenv("QUENBY_EXPECTED_FRAME");
    if (expected == nullptr) GTEST_SKIP() << "only on the screens of tests/CMakeLists.txt";
    MainWindowRig rig;
    TInterf& window = rig.Open();
    const QRect frame = window.frameGeometry();
    EXPECT_EQ(
        QStringLiteral("%1x%2+%3+%4").arg(frame.width()).arg(frame.height()).arg(frame.x()).arg(frame.y()),
        QString::fromLatin1(expected));
    const QRect area = window.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(frame)) << area.width() << "x" << area.height();
    TFormLaucher& launcher = rig.program.FormLaucher;
    EXPECT_TRUE(area.contains(launcher.frameGeometry()));

    // The drawn title strip and top bar have one picture pixel per screen pixel, as sharp as the
    // text the widgets draw themselves on a scaled screen.
    const qreal ratio = window.devicePixelRatioF();
    const auto pixelsFor = [ratio](QSize size) { return (QSizeF(size) * ratio).toSize(); };
    EXPECT_EQ(window.Background().devicePixelRatio(), ratio);
    EXPECT_EQ(window.Background().size(), pixelsFor(window.size()));
    const auto* topBar = Named<ImageView>(&window, "MenuHaut");
    EXPECT_EQ(topBar->Picture().devicePixelRatio(), ratio);
    EXPECT_EQ(topBar->Picture().size(), pixelsFor(topBar->size()));

    // The black outline of the window and the title strip's lower edge lie on the outermost
    // screen pixels, the right and lower ones too, whatever the scale: no screen pixel of the
    // strip or the background beyond them.
    const QImage shot = window.grab().toImage();
    const auto blackRun = [&shot](QPoint from, QPoint step, int count) {
        int black = 0;
        for (QPoint at = from; black < count && shot.pixelColor(at) == QColor(Qt::black); at += step) ++black;
        return black;
    };
    const int right = shot.width() - 1;
    const int stripBottom = static_cast<int>(std::ceil(TInterf::DrawnStripHeight * ratio)) - 1;
    EXPECT_EQ(blackRun({0, 0}, {1, 0}, shot.width()), shot.width()) << "top edge";
    EXPECT_EQ(blackRun({right, 0}, {0, 1}, shot.height()), shot.height()) << "right edge";
    EXPECT_EQ(blackRun({0, 0}, {0, 1}, stripBottom + 1), stripBottom + 1) << "left edge of the strip";
    EXPECT_EQ(blackRun({0, stripBottom}, {1, 0}, shot.width()), shot.width()) << "strip's lower edge";
}

// The URL list window beside the comparison, on the screen the test runs on (the screens of
// tests/CMakeLists.txt, some smaller than the main window): at its first place where that lies on
// the available area, else within the area, as near to it as the area allows.
TEST(FrameOnScreen, TheUrlListWindowStaysOnTheArea) {
    if (std::getenv("QUENBY_TEST_SCREEN") == nullptr)
        GTEST_SKIP() << "only on the screens of tests/CMakeLists.txt";
    MainWindowRig rig;
    rig.Open();
    TFormURL& urls = rig.formURL;
    urls.show();
    QApplication::processEvents();
    const QRect area = urls.screen()->availableGeometry();
    const QRect first(TFormURL::FirstPosition, urls.frameGeometry().size());
    EXPECT_TRUE(area.contains(urls.frameGeometry())) << area.width() << "x" << area.height();
    if (area.contains(first)) {
        EXPECT_EQ(urls.frameGeometry().topLeft(), TFormURL::FirstPosition);
    }
}

TEST_F(Frame, SkinAndLayout) {
    EXPECT_EQ(window->size(), QSize(900, 675));  // the offscreen screen is narrower than 1051
    // Wider than that screen: at its left edge, the title strip on it.
    const QRect area = window->screen()->availableGeometry();
    ASSERT_LT(area.width(), 900);
    ASSERT_GE(area.height(), 675);
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(area.left(), area.center().y() - 675 / 2));
    EXPECT_EQ(window->Status().CaptionStripHeight, 20);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(Named<ShapedButton>(window, "BARRECLOSE")->geometry(), QRect(900 - 10 - 17, 1, 17, 16));
    EXPECT_EQ(Named<ShapedButton>(window, "BARREAUGMENTER")->x(), 900 - 10 - 17 - 5 - 17);
    EXPECT_EQ(Named<ShapedButton>(window, "BARREDIMIN")->x(),
              Named<ShapedButton>(window, "BARREAUGMENTER")->x() - 5 - 17);
    EXPECT_EQ(Named<Panel>(window, "PanelTOP")->geometry(), QRect(1, 20, 898, 46));
    EXPECT_EQ(Named<Panel>(window, "PanelpUB")->geometry(), QRect(0, 675 - 89, 899, 89));
    EXPECT_EQ(Named<TransparentPanel>(window, "Panelanalyse1")->geometry(), QRect(5, 66, 890, 675 - 157));
    EXPECT_EQ(Named<HtmlView>(window, "WebPUB")->width(), 568);
    EXPECT_EQ(Named<ShapedButton>(window, "ButtonLancer")->x(),
              static_cast<int>(std::nearbyint((900 - 578 - 180) / 2.0)));
    EXPECT_EQ(Named<TransparentPanel>(window, "TPDTG")->height(),
              static_cast<int>(std::nearbyint((675 - 157) / 2.0)));
    EXPECT_EQ(window->Background().pixelColor(100, 5), QColor(82, 112, 167));  // the drawn strip
    EXPECT_EQ(window->Background().pixelColor(0, 300), QColor(Qt::black));     // the outline
    EXPECT_EQ(window->Status().CurrentState, WindowState::Start);
    EXPECT_EQ(window->Status().BarColour, QColor(255, 248, 235));
    EXPECT_TRUE(Named<TransparentPanel>(window, "Panelanalyse1")->isVisible());
    EXPECT_FALSE(Named<ImageView>(window, "ImageBas")->isVisible());  // no bottom entries in the start state
}

TEST_F(Frame, InformationViewWidthFollowsTheClientWidth) {
    for (const auto& [width, web] : {std::pair{899, 468}, {900, 568}, {999, 568}, {1000, 600}}) {
        window->setFixedSize(width, 675);
        QApplication::processEvents();
        EXPECT_EQ(window->Status().ClientW, width);
        EXPECT_EQ(Named<HtmlView>(window, "WebPUB")->width(), web) << width;
    }
}

TEST_F(Frame, HoveringTheTopEntriesShowsTheirHelp) {
    ASSERT_EQ(window->Status().TopEntryRects.size(), 3u);
    PointAt(Named<ImageView>(window, "MenuHaut"), Middle(window->Status().TopEntryRects, 1));
    EXPECT_EQ(Named<QLabel>(window, "Labelaide")->text(), "Lancer une analyse");
    EXPECT_EQ(window->Status().HoveredTopEntry, 1);
    PointAt(Named<ImageView>(window, "MenuHaut"), Middle(window->Status().TopEntryRects, 2));
    EXPECT_EQ(Named<QLabel>(window, "Labelaide")->text(), "Nous contacter");
    // An empty part of the bar clears the line.
    PointAt(Named<ImageView>(window, "MenuHaut"),
            QPoint(Named<ImageView>(window, "MenuHaut")->width() - 20, 10));
    EXPECT_EQ(Named<QLabel>(window, "Labelaide")->text(), "");
    EXPECT_EQ(window->Status().HoveredTopEntry, -1);
}

TEST_F(Frame, HitAreasAreStrict) {
    const QRect first = window->Status().TopEntryRects.at(0).Rect;
    const QRect second = window->Status().TopEntryRects.at(1).Rect;
    EXPECT_EQ(first.left() + first.width(), second.left());  // each area ends where the next begins
    PointAt(Named<ImageView>(window, "MenuHaut"), QPoint(first.left() + 1, 10));
    EXPECT_EQ(window->Status().HoveredTopEntry, 1);
    PointAt(Named<ImageView>(window, "MenuHaut"), QPoint(first.left(), 10));  // on the bound: outside
    EXPECT_EQ(window->Status().HoveredTopEntry, -1);
    PointAt(Named<ImageView>(window, "MenuHaut"),
            QPoint(second.left(), 10));  // the shared bound belongs to neither
    EXPECT_EQ(window->Status().HoveredTopEntry, -1);
    PointAt(Named<ImageView>(window, "MenuHaut"), QPoint(first.left() + 5, 2));
    EXPECT_EQ(window->Status().HoveredTopEntry, -1);
    PointAt(Named<ImageView>(window, "MenuHaut"), QPoint(first.left() + 5, 3));
    EXPECT_EQ(window->Status().HoveredTopEntry, 1);
}

TEST_F(Frame, BottomEntriesInEachState) {
    window->RunBegins();
    EXPECT_TRUE(window->Status().TopEntryRects.empty());  // no top entries while a run is in progress
    ASSERT_EQ(window->Status().BottomEntryRects.size(), 1u);
    EXPECT_EQ(window->Status().BottomEntryRects[0].Rect, QRect(10, 2, 117, 20));
    PointAt(Named<ImageView>(window, "ImageBas"), Middle(window->Status().BottomEntryRects, 1));
    EXPECT_EQ(Named<QLabel>(window, "Labelaide")->text(), "Arrêter la recherche en cours");
    PointAt(Named<ImageView>(window, "ImageBas"), QPoint(127, 12));  // the right bound of the entry
    EXPECT_EQ(Named<QLabel>(window, "Labelaide")->text(), "");

    window->RunEnded();
    PointAt(Named<ImageView>(window, "ImageBas"), Middle(window->Status().BottomEntryRects, 1));
    EXPECT_EQ(Named<QLabel>(window, "Labelaide")->text(), "Lancer une nouvelle recherche");
    // The end of the run leaves entry 1 hovered: its help shows once the pointer comes back.
    auto* menu = Named<ImageView>(window, "MenuHaut");
    PointAt(menu, Middle(window->Status().TopEntryRects, 2));
    EXPECT_EQ(Named<QLabel>(window, "Labelaide")->text(), "Comparer deux pages web");
    PointAt(menu, Middle(window->Status().TopEntryRects, 1));
    EXPECT_EQ(Named<QLabel>(window, "Labelaide")->text(), "Analyser en détail une page Web.");
}

TEST_F(Frame, ClicksSwitchPanelsAndHighlightTheEntry) {
    ClickAt(Named<ImageView>(window, "MenuHaut"), Middle(window->Status().TopEntryRects, 2));
    EXPECT_TRUE(Named<ContactPanel>(window, "PanelContact")->isVisible());
    EXPECT_FALSE(Named<TransparentPanel>(window, "Panelanalyse1")->isVisible());
    EXPECT_EQ(window->Status().SelectedTopEntry, 2);
    ClickAt(Named<ImageView>(window, "MenuHaut"), Middle(window->Status().TopEntryRects, 1));
    EXPECT_TRUE(Named<TransparentPanel>(window, "Panelanalyse1")->isVisible());
    EXPECT_FALSE(Named<ContactPanel>(window, "PanelContact")->isVisible());
    EXPECT_EQ(window->Status().SelectedTopEntry, 1);
    EXPECT_TRUE(window->isEnabled());

    window->RunEnded();
    ClickAt(Named<ImageView>(window, "MenuHaut"), Middle(window->Status().TopEntryRects, 1));
    EXPECT_TRUE(Named<TransparentPanel>(window, "PanelTableauSimple")->isVisible());
    ClickAt(Named<ImageView>(window, "MenuHaut"), Middle(window->Status().TopEntryRects, 2));
    EXPECT_TRUE(Named<TransparentPanel>(window, "panelcomparatif")->isVisible());
    EXPECT_FALSE(Named<TransparentPanel>(window, "PanelTableauSimple")->isVisible());
    EXPECT_EQ(window->Status().SelectedTopEntry, 2);

    // A click where no entry is does nothing.
    ClickAt(Named<ImageView>(window, "MenuHaut"),
            QPoint(Named<ImageView>(window, "MenuHaut")->width() - 20, 10));
    EXPECT_EQ(window->Status().SelectedTopEntry, 2);
}

TEST_F(Frame, NewAnalysisReturnsToTheStartState) {
    window->RunEnded();
    ClickAt(Named<ImageView>(window, "MenuHaut"), Middle(window->Status().TopEntryRects, 2));
    ASSERT_EQ(window->Status().SelectedTopEntry, 2);
    const int plays = window->Sound().PlayCount();
    ASSERT_TRUE(window->Sound().IsOpen());
    ClickAt(Named<ImageView>(window, "ImageBas"), Middle(window->Status().BottomEntryRects, 1));
    EXPECT_EQ(window->Status().CurrentState, WindowState::Start);
    EXPECT_EQ(window->Status().SelectedTopEntry, 0);
    EXPECT_TRUE(Named<TransparentPanel>(window, "Panelanalyse1")->isVisible());
    EXPECT_FALSE(Named<ImageView>(window, "ImageBas")->isVisible());
    EXPECT_EQ(window->Sound().PlayCount(), plays + 1);
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(Frame, StopIsOfferedWhileARunIsInProgress) {
    StartIdleRun();
    EXPECT_EQ(pages.starts, 1);
    ClickAt(Named<ImageView>(window, "ImageBas"), Middle(window->Status().BottomEntryRects, 1));
    EXPECT_EQ(pages.stops, 1);
    EXPECT_TRUE(window->Workspace().StopRequested());
    EXPECT_EQ(window->Status().CurrentState, WindowState::Running);
}

// Each state's entries, as the bars draw them, their help lines and what they do.
TEST(FrameStates, EachStateOffersItsEntries) {
    struct Expected {
        const char* caption;
        const char* help;
        EntryAction action;
    };
    const auto check = [](const std::vector<MenuEntry>& entries, const std::vector<Expected>& expected) {
        ASSERT_EQ(entries.size(), expected.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(expected[i].caption);
            EXPECT_EQ(entries[i].caption, QString::fromUtf8(expected[i].caption));
            EXPECT_EQ(entries[i].help, QString::fromUtf8(expected[i].help));
            EXPECT_EQ(entries[i].action, expected[i].action);
        }
    };
    const char* history = "Retrouver une analyse passée et voir ce qui a changé depuis";
    check(EntriesOf(WindowState::Start).top, {{"Lancer", "Lancer une analyse", EntryAction::ShowInput},
                                              {"Nous contacter", "Nous contacter", EntryAction::ShowContact},
                                              {"Historique", history, EntryAction::ShowHistory}});
    check(EntriesOf(WindowState::Start).bottom, {});
    check(EntriesOf(WindowState::Running).top, {});
    check(EntriesOf(WindowState::Running).bottom,
          {{"Arrêter", "Arrêter la recherche en cours", EntryAction::StopRun}});
    check(EntriesOf(WindowState::Finished).top,
          {{"Tableau detaillé", "Analyser en détail une page Web.", EntryAction::ShowDetail},
           {"Tableau comparatif", "Comparer deux pages web", EntryAction::ShowComparison},
           {"Mots fréquents", "Voir les mots fréquents et les contrôles d'une page web", EntryAction::ShowTerms},
           {"Page", "Voir ce qu'une page dit aux moteurs de recherche (titre, description, balises) et sa lisibilité",
            EntryAction::ShowPage},
           {"Texte analysé", "Voir le texte compté d'une page web, son contenu principal marqué",
            EntryAction::ShowText},
           {"Historique", history, EntryAction::ShowHistory}});
    check(EntriesOf(WindowState::Finished).bottom,
          {{"Nouvelle analyse", "Lancer une nouvelle recherche", EntryAction::NewAnalysis},
           {"Exporter", "Enregistrer les résultats (CSV, JSON) ou la vue (PNG)", EntryAction::Export}});
}

// The window follows the run: the running state on its start, the results at its end, the
// inputs again from "Nouvelle analyse" (and from no other entry); each state's entries are the
// ones drawn and named.
TEST_F(Frame, TheWindowGoesThroughItsStates) {
    const auto drawn = [this](bool top) {
        std::vector<QString> captions;
        const auto& rects = top ? window->Status().TopEntryRects : window->Status().BottomEntryRects;
        for (const EntryRect& r : rects) {
            const std::string name = (top ? "EntreeHaut" : "EntreeBas") + std::to_string(r.Entry);
            const auto* entry = Named<BarEntry>(window, name.c_str());
            captions.push_back(entry->text());
        }
        return captions;
    };
    const auto expected = [](const std::vector<MenuEntry>& entries) {
        std::vector<QString> captions;
        for (const MenuEntry& e : entries) captions.push_back(e.caption);
        return captions;
    };
    EXPECT_EQ(window->Status().CurrentState, WindowState::Start);
    window->RunBegins();
    EXPECT_EQ(window->Status().CurrentState, WindowState::Running);
    EXPECT_EQ(drawn(true), expected(EntriesOf(WindowState::Running).top));
    EXPECT_EQ(drawn(false), expected(EntriesOf(WindowState::Running).bottom));
    window->RunEnded();
    EXPECT_EQ(window->Status().CurrentState, WindowState::Finished);
    EXPECT_EQ(drawn(true), expected(EntriesOf(WindowState::Finished).top));
    EXPECT_EQ(drawn(false), expected(EntriesOf(WindowState::Finished).bottom));
    for (int entry = 1; entry <= 3; ++entry) {
        ClickAt(Named<ImageView>(window, "MenuHaut"), Middle(window->Status().TopEntryRects, entry));
        EXPECT_EQ(window->Status().CurrentState, WindowState::Finished) << entry;
    }
    ClickAt(Named<ImageView>(window, "ImageBas"), Middle(window->Status().BottomEntryRects, 1));
    EXPECT_EQ(window->Status().CurrentState, WindowState::Start);
    EXPECT_EQ(drawn(true), expected(EntriesOf(WindowState::Start).top));
    EXPECT_TRUE(drawn(false).empty());
    for (int entry = 1; entry <= 2; ++entry) {
        ClickAt(Named<ImageView>(window, "MenuHaut"), Middle(window->Status().TopEntryRects, entry));
        EXPECT_EQ(window->Status().CurrentState, WindowState::Start) << entry;
    }
}

// An error that no handler catches reaches the top of the event loop: it is written on standard
// error and shown in the program's message form, and the window goes on.
TEST_F(Frame, AnErrorReachingTheTopIsLoggedAndShown) {
    pages.failOnStop = true;
    StartIdleRun();
    QString shown;
    const auto watch = WhenModal([&](QWidget* modal) {
        if (auto* form = dynamic_cast<TMessForm*>(modal)) {
            if (const auto* text = form->findChild<QPlainTextEdit*>()) shown = text->toPlainText();
        }
        modal->close();
    });
    testing::internal::CaptureStderr();
    ClickAt(Named<ImageView>(window, "ImageBas"), Middle(window->Status().BottomEntryRects, 1));
    QTest::qWait(50);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("erreur non traitée"), std::string::npos) << logged;
    EXPECT_NE(logged.find("panne"), std::string::npos) << logged;
    EXPECT_TRUE(shown.contains(QStringLiteral("Une erreur inattendue"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("panne"))) << shown.toStdString();
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->isVisible());
}

TEST(FrameErrors, BeforeTheMainWindowErrorsAreReportedInABox) {
    Application::Instance()->OnException = Application::ShowExceptionBox;
    ClosedBox box;
    const auto watch = CloseNextBox(box);
    QTimer::singleShot(0, Guarded([] { throw std::runtime_error("Connexion impossible"); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box.title.isEmpty(); }));
    EXPECT_EQ(box.title, "Quenby Ardentis");
    EXPECT_EQ(box.text, "Connexion impossible");
}

TEST_F(Frame, MaximiseAndRestoreSwapTheWindowButtons) {
    window->move(120, 80);
    QApplication::processEvents();
    const QPoint before = window->pos();
    EXPECT_FALSE(Named<ShapedButton>(window, "BARRENORMAL")->isVisible());
    QTest::mouseClick(Named<ShapedButton>(window, "BARREAUGMENTER"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(Named<ShapedButton>(window, "BARRENORMAL")->isVisible());
    EXPECT_EQ(Named<ShapedButton>(window, "BARRENORMAL")->geometry(),
              Named<ShapedButton>(window, "BARREAUGMENTER")->geometry());
    QTest::mouseClick(Named<ShapedButton>(window, "BARRENORMAL"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(Named<ShapedButton>(window, "BARRENORMAL")->isVisible());
    EXPECT_EQ(window->size(), QSize(900, 675));
    EXPECT_EQ(window->pos(), before);  // back where it was
}

TEST_F(Frame, TheDrawnStripDragsTheWindow) {
    const QPoint before = window->pos();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
    QTest::mouseMove(window, QPoint(350, 40));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(350, 40));
    QApplication::processEvents();
    EXPECT_EQ(window->pos(), before + QPoint(50, 30));

    // Below the strip the window does not move.
    const QPoint after = window->pos();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QTest::mouseMove(window, QPoint(350, 340));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(350, 340));
    EXPECT_EQ(window->pos(), after);
}

TEST_F(Frame, ClosingEndsTheProgram) {
    QTest::mouseClick(Named<ShapedButton>(window, "BARRECLOSE"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(rig.terminated, 1);
    EXPECT_FALSE(window->isVisible());
}
