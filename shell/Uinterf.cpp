/*
 * The main window's frame. It builds the skin, two menu bars drawn as pictures, a help line, the
 * content panels and an information view that reloads on a timer. The constructor makes every
 * child and ends in FormCreate, which runs ApplySkin, then PaintFrame, LayoutFrame and DrawMenus.
 * DrawMenus calls DrawBottomBar and DrawTopBar, which record the entry rectangles in status_ and
 * lay BarEntry controls over them through PlaceEntries. Pointer moves and focus set the hovered
 * entry in status_, and a click performs the hovered entry's action. The workspace's runStarted
 * and runFinished signals move the window between the Start, Running and Finished states, whose
 * entries come from EntriesOf.
 */
#include "shell/Uinterf.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "engine/UnitTrelvoHTMLanalyse.h"
#include "engine/procedureanalyse.h"
#include "platform/application.h"
#include "platform/disabledwhile.h"
#include "platform/qtextconvert.h"
#include "platform/windowplacement.h"
#include "shell/UnitShowMess.h"
#include "shell/productinfo.h"
#include "shell/settingsstore.h"
#include "workspace/viewstyle.h"

namespace {

// The window's grey, used for the palette, the painted background and the workspace's and contact
// panel's look.
constexpr QColor kGrey246{246, 246, 246};
constexpr QColor kStripBlue{82, 112, 167};
constexpr QColor kBarBeige{255, 248, 235};
// Horizontal gap between the two columns of bottom entries; kBottomRowStep below is the vertical
// step between their rows.
constexpr int kBottomColumnGap = 20;
constexpr int kBottomRowStep = 25;
// Margin inside the bottom bar's border around the information view and the bottom menu;
// kWebHeight is the height both of them get.
constexpr int kBottomMargin = 5;
constexpr int kWebHeight = 77;

// Pictures come from the Qt resources under ":/pictures/"; a missing one gives a null QImage,
// which PaintFrame checks for the background tile.
QImage Picture(const char* name) {
    return QImage(QStringLiteral(":/pictures/") + QString::fromLatin1(name));
}

// Returns the number of the first rectangle that strictly holds the point, or -1 when none does,
// so a point on a shared edge between two top entries hovers neither.
int HitEntry(const std::vector<EntryRect>& rects, QPoint at) {
    for (const EntryRect& r : rects) {
        if (StrictlyInside(r.Rect, at)) return r.Entry;
    }
    return -1;
}

}  // namespace

// All three statics are initialised together on the first call, because each declaration comes
// before the switch; history and historyHelp only feed that first initialisation. An entry's
// number is its 1-based position in these vectors. Start has no bottom entries, so DrawBottomBar
// hides the bottom menu. Running has no top entries and one bottom entry.
const StateEntries& EntriesOf(WindowState state) {
    const QString history = QStringLiteral("Historique");
    const QString historyHelp = QStringLiteral("Retrouver une analyse passée et voir ce qui a changé depuis");
    static const StateEntries start{
        {{QStringLiteral("Lancer"), QStringLiteral("Lancer une analyse"), EntryAction::ShowInput},
         {QStringLiteral("Nous contacter"), QStringLiteral("Nous contacter"), EntryAction::ShowContact},
         {history, historyHelp, EntryAction::ShowHistory}},
        {}};
    static const StateEntries running{
        {}, {{QStringLiteral("Arrêter"), QStringLiteral("Arrêter la recherche en cours"), EntryAction::StopRun}}};
    static const StateEntries finished{
        {{QStringLiteral("Tableau detaillé"), QStringLiteral("Analyser en détail une page Web."),
          EntryAction::ShowDetail},
         {QStringLiteral("Tableau comparatif"), QStringLiteral("Comparer deux pages web"),
          EntryAction::ShowComparison},
         {QStringLiteral("Mots fréquents"), QStringLiteral("Voir les mots fréquents et les contrôles d'une page web"),
          EntryAction::ShowTerms},
         {QStringLiteral("Page"),
          QStringLiteral("Voir ce qu'une page dit aux moteurs de recherche (titre, description, balises) et sa lisibilité"),
          EntryAction::ShowPage},
         {QStringLiteral("Texte analysé"),
          QStringLiteral("Voir le texte compté d'une page web, son contenu principal marqué"), EntryAction::ShowText},
         {history, historyHelp, EntryAction::ShowHistory}},
        {{QStringLiteral("Nouvelle analyse"), QStringLiteral("Lancer une nouvelle recherche"),
          EntryAction::NewAnalysis},
         {QStringLiteral("Exporter"), QStringLiteral("Enregistrer les résultats (CSV, JSON) ou la vue (PNG)"),
          EntryAction::Export}}};
    // Finished breaks out and reaches the final return, which also serves any value the cases do
    // not name.
    switch (state) {
        case WindowState::Start:
            return start;
        case WindowState::Running:
            return running;
        case WindowState::Finished:
            break;
    }
    return finished;
}

// servicePack picks by the first letter of the service pack string: 'A' gives the first name, 'B'
// the second, anything else "Inconnue". Example: major 4, minor 10 and service pack "B" give
// "Windows 98 SP 2". Both 4.0 on the NT platform and 5.0 give "2000", the only name ApplySkin
// tests for. Major 6 and above give "Inconnue".
std::string WindowsVersionName(const SystemVersion& v) {
    const char sp = v.servicePack.empty() ? '\0' : v.servicePack[0];
    const auto servicePack = [sp](const char* first, const char* second) {
        return std::string(sp == 'A' ? first : sp == 'B' ? second : "Inconnue");
    };
    if (v.major == 3) return "Windows NT 3.51";
    if (v.major == 4) {
        if (v.minor == 0) {
            if (v.platform == SystemPlatform::Windows9x)
                return servicePack("Windows 95 SP 1", "Windows 95 SP 2");
            if (v.platform == SystemPlatform::WindowsNT) return "2000";
            return "Inconnue";
        }
        if (v.minor == 10) return servicePack("Windows 98 SP 1", "Windows 98 SP 2");
        if (v.minor == 90) return "Windows ME";
        return "Inconnue";
    }
    if (v.major == 5) {
        if (v.minor == 0) return "2000";
        if (v.minor == 1) return "Windows XP";
    }
    return "Inconnue";
}

// Example: a 1280 × 1024 screen with a 1280 × 984 available area asks FittingSize for 1000 × 750.
// A 1024-wide screen gets 900 × 675 whatever its available area.
QSize MainWindowSizeFor(const QRect& screenArea, const QRect& availableArea) {
    const QSize small(900, 675);
    return screenArea.width() >= 1051 ? FittingSize(availableArea, QSize(1000, 750), small) : small;
}

QPoint MainWindowPositionFor(const QRect& screenArea, const QRect& availableArea, QSize size) {
    // Centred on the whole screen as long as that keeps it off the panels and task bars.
    return KeptWithin(availableArea, QRect(CentredOn(screenArea, size), size));
}

// Example: a client width of 1000 gives 600, a width of 900 to 999 gives 568, and anything below
// 900 gives 468.
int WebPubWidthFor(int clientWidth) {
    if (clientWidth > 999) return 600;
    if (clientWidth > 899) return 568;
    return 468;
}

// Example: QRect(10, 2, 30, 23) holds x from 11 to 39 and y from 3 to 24, so a point on its left
// or top edge is outside.
bool StrictlyInside(const QRect& area, QPoint p) {
    // The rectangle's bounds are its left, top, right + 1 and bottom + 1 edges.
    return p.x() > area.left() && p.x() < area.left() + area.width() && p.y() > area.top() &&
           p.y() < area.top() + area.height();
}

// The order matters. Every child, and analysis_ in particular, must exist before ContentPanels and
// FormCreate run at the end. The selected entry font and the measuring font are both bold, so a
// top entry's measured width still fits its caption when it is drawn bold.
TInterf::TInterf(const AnalysisParts& parts, const ShellParts& shell, TMessForm* messForm,
                 SystemVersion system)
    : QWidget(nullptr), engine_(parts.engine), requests_(shell.requests), system_(std::move(system)) {
    selectedEntryFont_ = ArialPixels(11, true);
    hoveredEntryFont_ = ArialPixels(11, false);
    entryFont_ = ArialPixels(11, false);
    entryMeasureFont_ = ArialPixels(11, true);
    bottomEntryFont_ = ArialPixels(11, false);
    backgroundTile_ = Picture("fond.png");
    topDecoration_ = Picture("decoration-haut.png");
    bottomEntryMark_ = Picture("menu-bas.png");
    buttonFace_ = Picture("bouton-fond.png");
    logo_ = Picture("logo.png");

    // Each window button is a child of the window with no focus policy, so TabChain, which keeps
    // only widgets that take Tab focus, never includes it.
    const auto windowButton = [this](const char* glyph) {
        auto* button = new ShapedButton(this);
        button->resize(WindowButtonWidth, WindowButtonHeight);
        button->SetGlyph(Picture(glyph));
        button->SetCornerRadius(3);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    minimiseButton_ = windowButton("barre-reduire.png");
    minimiseButton_->setObjectName(QStringLiteral("BARREDIMIN"));
    maximiseButton_ = windowButton("barre-agrandir.png");
    maximiseButton_->setObjectName(QStringLiteral("BARREAUGMENTER"));
    restoreButton_ = windowButton("barre-restaurer.png");
    restoreButton_->setObjectName(QStringLiteral("BARRENORMAL"));
    closeButton_ = windowButton("barre-fermer.png");
    closeButton_->setObjectName(QStringLiteral("BARRECLOSE"));
    minimiseButton_->setAccessibleName(QStringLiteral("Réduire"));
    maximiseButton_->setAccessibleName(QStringLiteral("Agrandir"));
    restoreButton_->setAccessibleName(QStringLiteral("Restaurer"));
    closeButton_->setAccessibleName(QStringLiteral("Fermer"));
    // The restore button stays hidden until the window is maximised. PaintFrame puts it at the
    // maximise button's position, where it covers that button.
    restoreButton_->hide();
    connect(minimiseButton_, &ShapedButton::clicked, this, [this] { BARREDIMINClick(); });
    connect(maximiseButton_, &ShapedButton::clicked, this, [this] { BARREAUGMENTERClick(); });
    connect(restoreButton_, &ShapedButton::clicked, this, [this] { BARRENORMALClick(); });
    connect(closeButton_, &ShapedButton::clicked, this, [this] { BARRECLOSEClick(); });

    // The top bar holds the drawn top menu and the help line. The menu's pointer moves and clicks
    // feed hover tracking and MenuHautClick.
    topBar_ = new Panel(this, kBarBeige);
    topBar_->setObjectName(QStringLiteral("PanelTOP"));
    topBarInner_ = new Panel(topBar_, kBarBeige);
    topBarInner_->setObjectName(QStringLiteral("PanelTOPInner"));
    topMenu_ = new ImageView(topBarInner_);
    topMenu_->setObjectName(QStringLiteral("MenuHaut"));
    connect(topMenu_, &ImageView::pointerMoved, this, [this](QPoint at) { MenuHautMouseMove(at); });
    connect(topMenu_, &ImageView::clicked, this, [this] { MenuHautClick(); });
    // The help line sits at y 26, below the 22-pixel top menu inside the top bar.
    helpLine_ = new QLabel(topBarInner_);
    helpLine_->setObjectName(QStringLiteral("Labelaide"));
    helpLine_->setFont(ArialPixels(11, false));
    helpLine_->move(8, 26);

    contactPanel_ = new ContactPanel(this, shell.requests, shell.registry, parts.texts);
    contactPanel_->SetMessageForm(messForm);
    connect(contactPanel_, &ContactPanel::helpChanged, this, [this](const QString& text) { SetHelpLine(text); });

    // The bottom bar starts in the FrameStatus default colour, grey 246. EnterStartState later
    // sets it and status_.BarColour to beige.
    bottomBar_ = new Panel(this, status_.BarColour);
    bottomBar_->setObjectName(QStringLiteral("PanelpUB"));
    bottomBar_->SetSingleBorder(true);
    informationView_ = new HtmlView(bottomBar_);
    informationView_->setObjectName(QStringLiteral("WebPUB"));
    informationView_->setAccessibleName(QStringLiteral("Informations"));
    // The timer is not started here; StartInformationView starts it. TimerWebTimer sets the
    // 50-second reload interval each time it runs.
    informationTimer_.setInterval(InformationFirstInterval);
    connect(&informationTimer_, &QTimer::timeout, this, [this] { RunGuarded([this] { TimerWebTimer(); }); });
    // The session id read from the registry and the product version make up the query of the
    // information address.
    infoSessionId_ = ::InfoSessionId(shell.registry);
    infoVersionCode_ = ProductVersion;
    bottomMenu_ = new ImageView(bottomBar_);
    bottomMenu_->setObjectName(QStringLiteral("ImageBas"));
    connect(bottomMenu_, &ImageView::pointerMoved, this, [this](QPoint at) { ImageBasMouseMove(at); });
    connect(bottomMenu_, &ImageView::clicked, this, [this] { ImageBasClick(); });

    // The workspace's signals drive the state changes. RunBegins and RunEnded redraw the bars for
    // the new state.
    analysis_ = std::make_unique<AnalysisWorkspace>(this, parts);
    connect(analysis_.get(), &AnalysisWorkspace::runStarted, this, Guarded([this] { RunBegins(); }));
    connect(analysis_.get(), &AnalysisWorkspace::runFinished, this, Guarded([this] { RunEnded(); }));
    connect(analysis_.get(), &AnalysisWorkspace::noticed, this,
            Guarded([this](const QString& text) { ShowNotice(text); }));
    // Content panels are lowered beneath the window's other children, so the bars and the window
    // buttons stay above them.
    for (QWidget* panel : ContentPanels()) panel->lower();
    FormCreate(messForm);
}

// The children are deleted by ~QWidget only after this body and the members such as status_ and
// analysis_ are gone. Cutting the connections here keeps a focusLeft or helpChanged signal sent
// during that deletion from reaching the window.
TInterf::~TInterf() {
    // The entry with the focus loses it while the window goes, once nothing of the window is left
    // to follow it.
    disconnect(contactPanel_, nullptr, this, nullptr);
    for (std::vector<BarEntry*>* entries : {&topEntries_, &bottomEntries_}) {
        for (BarEntry* entry : *entries) disconnect(entry, nullptr, this, nullptr);
    }
}

// Each call builds a new list: the workspace's panels followed by the contact panel. It is used to
// place, size and lower all of them together.
std::vector<QWidget*> TInterf::ContentPanels() const {
    std::vector<QWidget*> panels = analysis_->ContentPanels();
    panels.push_back(contactPanel_);
    return panels;
}

// ApplySkin sizes, places and paints the window before the start state draws its menus and gives
// the input its focus.
void TInterf::FormCreate(TMessForm* messForm) {
    ApplySkin(messForm);
    BuildEntityTable();
    engine_.InitAnalysis();
    EnterStartState();
}

// A screen area reported empty falls back to 1024 × 768, and an empty available area falls back to
// the screen area. normalSize_ is kept for BARRENORMALClick.
void TInterf::ApplySkin(TMessForm* messForm) {
    const QRect fallback(0, 0, 1024, 768);
    const QRect desk = ScreenAreaOf(*this).isEmpty() ? fallback : ScreenAreaOf(*this);
    const QRect available = AvailableAreaOf(*this).isEmpty() ? desk : AvailableAreaOf(*this);
    normalSize_ = MainWindowSizeFor(desk, available);

    QPalette p = palette();
    p.setColor(QPalette::Window, kGrey246);
    setPalette(p);
    setAutoFillBackground(true);

    // A system named "2000" keeps the system caption and a strip height of 0; any other name gets
    // the 20-pixel strip that the window draws itself.
    status_.CaptionStripHeight = WindowsVersionName(system_) == "2000" ? 0 : DrawnStripHeight;
    for (ShapedButton* button : {minimiseButton_, maximiseButton_, restoreButton_, closeButton_}) {
        button->SetFaceColours(kStripBlue, kStripBlue);
    }
    analysis_->ApplyMainWindowLook(kGrey246);
    contactPanel_->ApplyMainWindowLook(buttonFace_, kGrey246);
    if (messForm != nullptr) messForm->ApplyMainWindowLook(buttonFace_);

    topBar_->setGeometry(1, status_.CaptionStripHeight, desk.width(), TopBarHeight);
    for (QWidget* panel : ContentPanels()) panel->move(5, TopBarHeight + status_.CaptionStripHeight);

    if (status_.CaptionStripHeight == DrawnStripHeight) {
        // No system caption nor border: the window draws its own strip.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    } else {
        // With the system caption, the drawn window buttons would only duplicate the system's own,
        // so they are hidden.
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowCloseButtonHint);
        for (ShapedButton* button : {minimiseButton_, maximiseButton_, restoreButton_, closeButton_}) button->hide();
    }
    setWindowTitle(status_.CaptionStripHeight == 0 ? QString() : QStringLiteral("Quenby Ardentis"));
    // The fixed size stops the user from resizing the window. BARREAUGMENTERClick lifts this limit
    // before maximising.
    setFixedSize(normalSize_);
    move(MainWindowPositionFor(desk, available, normalSize_));
    // Paints the background and lays the children out for the size just set.
    PaintFrame(width(), height());

    // Without the file (or with a broken one) the program simply has no sound.
    clickSound_.Open((QDir::currentPath() + QStringLiteral("/click.WAV")).toStdString());
}

// The frame geometry includes any system border and caption; for a frameless window it equals the
// client size.
int TInterf::OuterWidth() const {
    return frameGeometry().width();
}
int TInterf::OuterHeight() const {
    return frameGeometry().height();
}

void TInterf::resizeEvent(QResizeEvent*) {
    RunGuarded([this] { PaintFrame(width(), height()); });
}

// Records the client size in status_ for LayoutFrame. It then sets the window buttons from the
// right edge of the wider of the client and outer widths. Example: at width 1000, close goes to x
// 973, maximise and restore to 951, and minimise to 929.
void TInterf::PaintFrame(int w, int h) {
    status_.ClientW = w;
    status_.ClientH = h;
    const int outerW = std::max(w, OuterWidth());
    const int outerH = std::max(h, OuterHeight());
    closeButton_->move(outerW - 10 - WindowButtonWidth, 1);
    maximiseButton_->move(closeButton_->x() - 5 - WindowButtonWidth, 1);
    restoreButton_->move(maximiseButton_->pos());
    minimiseButton_->move(maximiseButton_->x() - 5 - WindowButtonWidth, 1);

    QImage picture = PictureFor(this, QSize(w, h));
    picture.fill(kGrey246);
    QPainter painter(&picture);
    if (status_.CaptionStripHeight == DrawnStripHeight) {
        painter.fillRect(0, 0, w, DrawnStripHeight, kStripBlue);
        DrawOutline(painter, QRect(0, 0, w, DrawnStripHeight), Qt::black);
        painter.drawImage(1, 1, logo_);
        QFont title(QStringLiteral("Arial"));
        title.setPointSize(10);
        title.setBold(true);
        painter.setFont(title);
        painter.setPen(Qt::white);
        painter.drawText(QRect(logo_.width() + 10, 1, w, DrawnStripHeight - 1),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Quenby Ardentis Version ") + QString::fromLatin1(ProductVersion));
    }
    if (!backgroundTile_.isNull()) {
        // A null tile would have zero height and never advance y, so the tiling runs only for a
        // loaded tile. It starts at y 30 and covers the outer size.
        for (int y = 30; y < outerH; y += backgroundTile_.height()) {
            for (int x = 0; x < outerW; x += backgroundTile_.width()) painter.drawImage(x, y, backgroundTile_);
        }
    }
    DrawOutline(painter, QRect(0, 0, w, h), Qt::black);
    // The decoration goes on the top bar's last row: y 65 with the 20-pixel strip, y 45 without
    // it.
    painter.drawImage(1, topBar_->y() + TopBarHeight - 1, topDecoration_);
    painter.end();
    background_ = picture;
    update();
    LayoutFrame();
}

// The bottom bar has 87 client rows inside its border and is placed at y h − 89, so it ends at the
// client's bottom. Example at width 1000: the information view spans 600 pixels from x 6, and the
// bottom menu starts at 611 and is 382 wide.
void TInterf::LayoutFrame() {
    const int w = status_.ClientW;
    const int h = status_.ClientH;
    topBar_->setGeometry(1, status_.CaptionStripHeight, w - 2, TopBarHeight);
    topBarInner_->setGeometry(topBar_->rect());
    topMenu_->setGeometry(0, 0, w - 2, 22);
    const int webWidth = WebPubWidthFor(w);

    const int border = 1;
    const int bottomClient = BottomBarHeight - 2 * border;
    bottomBar_->setGeometry(0, h - bottomClient - 2, w - 1, BottomBarHeight);
    informationView_->setGeometry(border + kBottomMargin, border + kBottomMargin, webWidth, kWebHeight);
    const int menuLeft = informationView_->x() + webWidth + kBottomMargin;
    bottomMenu_->setGeometry(menuLeft, border + kBottomMargin,
                          bottomBar_->width() - menuLeft - border - kBottomMargin, kWebHeight);

    // Example: at h 750 with the 20-pixel strip, the panels start at y 66 and are 593 high, ending
    // just above the bottom bar at y 661.
    for (QWidget* panel : ContentPanels()) {
        panel->setGeometry(5, TopBarHeight + status_.CaptionStripHeight, w - 10,
                           h - (BottomBarHeight + TopBarHeight + topBar_->y() + 2));
    }
    // The bars' sizes have just changed, so both menus are redrawn for them.
    analysis_->Layout(w, h, webWidth);
    DrawMenus();
}

void TInterf::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, background_);
}

// Redraws both bars from the current state and status_; it runs after every layout, state change
// and menu click.
void TInterf::DrawMenus() {
    DrawBottomBar();
    DrawTopBar();
}

// Without entries, the bottom menu is hidden and returns with no rectangles. Controls made earlier
// are children of that menu, so they hide with it. Entries go in two columns, even indexes at x 10
// and odd ones at x 147, in rows 25 pixels apart from y 2. Example: "Exporter", index 1, lands at
// (147, 2).
void TInterf::DrawBottomBar() {
    status_.BottomEntryRects.clear();
    const std::vector<MenuEntry>& entries = Entries(false);
    if (entries.empty()) {
        bottomMenu_->hide();
        return;
    }
    bottomMenu_->show();
    QImage picture = PictureFor(bottomMenu_, bottomMenu_->size());
    picture.fill(status_.BarColour);
    QPainter painter(&picture);
    painter.setFont(bottomEntryFont_);
    painter.setPen(bottomEntryColour_);
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const int x = i % 2 == 0 ? 10 : 10 + BottomEntryWidth + kBottomColumnGap;
        const int y = 2 + (i / 2) * kBottomRowStep;
        painter.drawImage(x, y, bottomEntryMark_);
        painter.drawText(QRect(x + 25, y + 2, BottomEntryWidth, BottomEntryHeight),
                         Qt::AlignLeft | Qt::AlignTop, entries[i].caption);
        status_.BottomEntryRects.push_back(
            {i + 1, QRect(x, y, BottomEntryWidth, BottomEntryHeight)});  // x to x + 117
    }
    painter.end();
    bottomMenu_->SetPicture(picture);
    PlaceEntries(bottomMenu_, bottomEntries_, status_.BottomEntryRects, false);
}

// Captions run in a row from x 15, with the selected entry drawn bold. Each caption's rectangle
// starts 10 pixels right of x and is its bold width plus 10 pixels wide. Example: with a width of
// 40, the first caption is drawn at 25 and fills 25 to 74, and the next one starts drawing at 75.
void TInterf::DrawTopBar() {
    status_.TopEntryRects.clear();
    QImage picture = PictureFor(topMenu_, topMenu_->size());
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QColor(163, 163, 163));
    painter.drawLine(0, 20, topMenu_->width(), 20);
    {
        const std::vector<MenuEntry>& entries = Entries(true);
        const QFontMetrics measure(entryMeasureFont_);
        int x = 15;
        for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
            const int entry = i + 1;
            const QString& caption = entries[i].caption;
            painter.setFont(entry == status_.SelectedTopEntry  ? selectedEntryFont_
                            : entry == status_.HoveredTopEntry ? hoveredEntryFont_
                                                               : entryFont_);
            painter.setPen(Qt::black);
            painter.drawText(QRect(x + 10, 2, 1000, 20), Qt::AlignLeft | Qt::AlignTop, caption);
            const int w = measure.horizontalAdvance(caption);
            status_.TopEntryRects.push_back(
                {entry, QRect(x + 10, 2, w + 10, 23)});  // x + 10 to x + w + 20, 2 to 25
            x += w + 10;
        }
    }
    painter.end();
    topMenu_->SetPicture(picture);
    PlaceEntries(topMenu_, topEntries_, status_.TopEntryRects, true);
}

// The list of controls only grows. Controls beyond the current rectangles are hidden and reused
// later. Each control's lambdas capture its position as its number, so control k always acts for
// entry k of whichever state is shown. Example of the adjustment: a rectangle from 25 to 74
// becomes 22 to 70.
void TInterf::PlaceEntries(QWidget* bar, std::vector<BarEntry*>& entries, const std::vector<EntryRect>& rects,
                           bool top) {
    while (entries.size() < rects.size()) {
        const int number = static_cast<int>(entries.size()) + 1;
        auto* entry = new BarEntry(bar);
        entry->setObjectName(QStringLiteral("%1%2").arg(top ? "EntreeHaut" : "EntreeBas").arg(number));
        connect(entry, &QAbstractButton::clicked, this,
                [this, top, number] { RunGuarded([&] { PressEntry(top, number); }); });
        connect(entry, &BarEntry::focusEntered, this,
                [this, top, number](Qt::FocusReason reason) { FocusEntry(top, number, true, reason); });
        connect(entry, &BarEntry::focusLeft, this,
                [this, top, number](Qt::FocusReason reason) { FocusEntry(top, number, false, reason); });
        entries.push_back(entry);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        BarEntry* entry = entries[i];
        if (i >= rects.size()) {
            entry->hide();
            continue;
        }
        const int number = rects[i].Entry;
        const MenuEntry* shown = EntryAt(top, number);
        entry->setText(shown != nullptr ? shown->caption : QString());
        entry->setAccessibleDescription(shown != nullptr ? shown->help : QString());
        // The entry's area begins at its caption and runs on to the next one: the focus frame
        // is drawn a little round the caption instead, clear of both captions.
        entry->setGeometry(rects[i].Rect.adjusted(-3, 0, -4, 0));
        entry->show();
    }
}

// Pressing sets the entry as hovered and reuses the click handlers, which act on the hovered
// entry.
void TInterf::PressEntry(bool top, int entry) {
    if (top) {
        status_.HoveredTopEntry = entry;
        MenuHautClick();
    } else {
        status_.HoveredBottomEntry = entry;
        ImageBasClick();
    }
    // The window was disabled while it switched, which took the focus away: unless the new
    // screen gave it to one of its fields, it stays on the entry pressed.
    if (focusWidget() == nullptr) FocusOnEntry(top ? topEntries_ : bottomEntries_, entry);
}

// Gaining the focus makes the entry hovered, which is what MenuHautClick and ImageBasClick act on,
// and shows its help.
void TInterf::FocusEntry(bool top, int entry, bool focused, Qt::FocusReason reason) {
    int& hovered = top ? status_.HoveredTopEntry : status_.HoveredBottomEntry;
    if (focused) {
        hovered = entry;
        const MenuEntry* focusedEntry = EntryAt(top, entry);
        SetHelpLine(focusedEntry != nullptr ? focusedEntry->help : QString());
        return;
    }
    // Leaving the entry for another control is as the pointer leaving it; the focus taken away
    // while the window switches leaves it hovered.
    const bool movedAway =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason;
    if (movedAway && hovered == entry) {
        hovered = -1;
        SetHelpLine({});
    }
}

// Entries are numbered from 1. Out of range or a hidden control gives false and leaves the focus
// where it is.
bool TInterf::FocusOnEntry(const std::vector<BarEntry*>& entries, int entry) {
    if (entry < 1 || entry > static_cast<int>(entries.size()) || entries[entry - 1]->isHidden()) return false;
    entries[entry - 1]->setFocus(Qt::OtherFocusReason);
    return true;
}

// Walks Qt's focus chain from this window. It keeps widgets of this window that take Tab focus,
// are enabled and visible and have no focus proxy. It then groups them as top bar, content and
// bottom bar, keeping their chain order within each group.
std::vector<QWidget*> TInterf::TabChain() const {
    std::vector<QWidget*> top;
    std::vector<QWidget*> content;
    std::vector<QWidget*> bottom;
    for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
        if (w->window() != this || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() ||
            !w->isVisibleTo(this) || w->focusProxy() != nullptr) {
            continue;
        }
        (topBar_->isAncestorOf(w) ? top : bottomBar_->isAncestorOf(w) ? bottom : content).push_back(w);
    }
    top.insert(top.end(), content.begin(), content.end());
    top.insert(top.end(), bottom.begin(), bottom.end());
    return top;
}

// Returning false moves nothing when no widget qualifies. The index wraps. Example with 5 widgets:
// Tab from index 4 goes to 0, and Shift+Tab with no current widget goes from 0 to −1, which wraps
// to 4.
bool TInterf::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> chain = TabChain();
    if (chain.empty()) return false;
    const QWidget* current = focusWidget();
    // The focus may lie inside a control of the chain (the viewport of a list, say).
    auto at = std::find_if(chain.begin(), chain.end(), [current](const QWidget* w) {
        return current != nullptr && (w == current || w->isAncestorOf(current));
    });
    const auto count = static_cast<std::ptrdiff_t>(chain.size());
    std::ptrdiff_t index = at == chain.end() ? (next ? -1 : 0) : at - chain.begin();
    index = ((next ? index + 1 : index - 1) % count + count) % count;
    chain[static_cast<size_t>(index)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// The help line changes only when the hovered entry changes. Leaving every rectangle clears both
// the help and the hovered entry.
void TInterf::TrackPointer(const std::vector<EntryRect>& rects, QPoint at, int& hovered, bool top) {
    const int entry = HitEntry(rects, at);
    if (entry != -1) {
        if (entry != hovered) {
            hovered = entry;
            const MenuEntry* hoveredEntry = EntryAt(top, entry);
            SetHelpLine(hoveredEntry != nullptr ? hoveredEntry->help : QString());
        }
    } else if (hovered != -1) {
        SetHelpLine({});
        hovered = -1;
    }
}

// The same text is not set again. adjustSize fits the label to the new text.
void TInterf::SetHelpLine(const QString& text) {
    if (helpLine_->text() == text) return;
    helpLine_->setText(text);
    helpLine_->adjustSize();  // the label tells screen readers its new text itself
}

void TInterf::MenuHautMouseMove(QPoint at) {
    TrackPointer(status_.TopEntryRects, at, status_.HoveredTopEntry, true);
}

void TInterf::ImageBasMouseMove(QPoint at) {
    TrackPointer(status_.BottomEntryRects, at, status_.HoveredBottomEntry, false);
}

void TInterf::HideAllPanels() {
    analysis_->HidePanels();
    contactPanel_->hide();
}

// The vectors returned are the statics of EntriesOf, so the references stay valid after the state
// changes.
const std::vector<MenuEntry>& TInterf::Entries(bool top) const {
    const StateEntries& entries = EntriesOf(status_.CurrentState);
    return top ? entries.top : entries.bottom;
}

// Returns null for -1 (nothing hovered), for 0 (nothing selected) and for numbers past the state's
// entries.
const MenuEntry* TInterf::EntryAt(bool top, int entry) const {
    const std::vector<MenuEntry>& entries = Entries(top);
    if (entry < 1 || entry > static_cast<int>(entries.size())) return nullptr;
    return &entries[static_cast<size_t>(entry - 1)];
}

// With nothing hovered, nothing happens. The selected entry takes the hovered number even when
// that number has no entry in this state. Pending events are handled before the bars are redrawn.
// The input gets the focus only after the block, once the window is no longer disabled.
void TInterf::MenuHautClick() {
    if (status_.HoveredTopEntry == -1) return;
    {
        const DisabledWhile disabled(*this);
        if (const MenuEntry* entry = EntryAt(true, status_.HoveredTopEntry)) {
            HideAllPanels();
            try {
                Perform(entry->action);
            } catch (const std::exception& e) {
                // The window stays as it is; the user is told why.
                ReportUnhandled(e.what());
            }
        }
        status_.SelectedTopEntry = status_.HoveredTopEntry;
        QCoreApplication::processEvents();
        DrawMenus();
    }
    analysis_->FocusInput();
}

// Each action either shows one panel or calls the workspace. NewAnalysis goes back to the start
// state. Only the top bar hides every panel before calling this.
void TInterf::Perform(EntryAction action) {
    switch (action) {
        case EntryAction::ShowInput:
            analysis_->ShowInputPanel();
            return;
        case EntryAction::ShowContact:
            contactPanel_->show();
            return;
        case EntryAction::ShowHistory:
            analysis_->ShowHistory();
            return;
        case EntryAction::ShowDetail:
            analysis_->ShowDetailedView();
            return;
        case EntryAction::ShowComparison:
            analysis_->ShowComparison();
            return;
        case EntryAction::ShowTerms:
            analysis_->ShowTermsView();
            return;
        case EntryAction::ShowPage:
            analysis_->ShowPageView();
            return;
        case EntryAction::ShowText:
            analysis_->ShowTextView();
            return;
        case EntryAction::StopRun:
            analysis_->StopRun();
            return;
        case EntryAction::NewAnalysis:
            EnterStartState();
            return;
        case EntryAction::Export:
            analysis_->Export();
            return;
    }
}

// Running leaves the top bar empty and the bottom bar with its single "Arrêter" entry, numbered 1.
void TInterf::RunBegins() {
    status_.CurrentState = WindowState::Running;
    HideAllPanels();
    analysis_->ShowWaitingPanel();
    DrawMenus();
    FocusOnEntry(bottomEntries_, 1);  // "Arrêter" at hand
}

void TInterf::ShowNotice(const QString& text) {
    SetHelpLine(text);
}

// Forcing hovered to 1 makes MenuHautClick open and select the first Finished entry, the detailed
// table.
void TInterf::RunEnded() {
    status_.CurrentState = WindowState::Finished;
    status_.HoveredTopEntry = 1;
    MenuHautClick();
    // The keyboard goes on from the first screen of the results.
    FocusOnEntry(topEntries_, 1);
}

// Nothing hovered (-1) gives null and no action. Only Export runs without disabling the window;
// bottom entries do not hide the panels before their action.
void TInterf::ImageBasClick() {
    const MenuEntry* entry = EntryAt(false, status_.HoveredBottomEntry);
    if (entry == nullptr) return;
    if (entry->action == EntryAction::Export) {
        // The file dialog is a window of its own: the main window stays as it is meanwhile.
        DefaultBeep();
        Perform(entry->action);
        return;
    }
    const DisabledWhile disabled(*this);
    DefaultBeep();
    Perform(entry->action);
}

// The selected entry is reset to 0, so no top caption is drawn bold. The bottom bar's colour is
// stored in status_ before being applied, because DrawBottomBar fills the bar's picture with
// status_.BarColour.
void TInterf::EnterStartState() {
    clickSound_.Play();
    {
        const DisabledWhile disabled(*this);
        status_.SelectedTopEntry = 0;
        status_.CurrentState = WindowState::Start;
        HideAllPanels();
        analysis_->ShowInputPanel();
        status_.BarColour = kBarBeige;
        bottomBar_->SetColour(status_.BarColour);
        DrawMenus();
    }
    analysis_->FocusInput();
}

// The parts are joined as given, with no escaping. Example: root "R/", session "S" and version "V"
// give "R/connectINFO.php?IdS=S&PT2=V".
std::string InformationAddressFor(const std::string& serviceRoot, const std::string& sessionId,
                                  const std::string& versionCode) {
    return serviceRoot + TInterf::InformationScript + "?IdS=" + sessionId + "&PT2=" + versionCode;
}

std::string TInterf::InformationAddress() const {
    return InformationAddressFor(requests_.ServiceRoot(), infoSessionId_, infoVersionCode_);
}

void TInterf::StartInformationView() {
    informationTimer_.start();
    TimerWebTimer();
}

// Once TimerWebTimer has run, the interval reported is the 50-second reload.
std::optional<std::chrono::milliseconds> TInterf::NextInformationLoad() const {
    if (!informationTimer_.isActive()) return std::nullopt;
    return informationTimer_.intervalAsDuration();
}

// The interval is set before the load, so a load that throws still leaves the 50-second reload in
// place. The proxy is read on every load, so a change to it applies on the next one.
void TInterf::TimerWebTimer() {
    informationTimer_.setInterval(InformationReload);
    try {
        informationView_->SetProxy(requests_.Proxy());
        informationView_->Navigate(InformationAddress());
    } catch (const std::exception&) {
        // The view shows its own failures; nothing else is told.
    }
}

void TInterf::BARRECLOSEClick() {
    close();
}

void TInterf::BARREDIMINClick() {
    showMinimized();
}

// The position is saved for BARRENORMALClick. The fixed size set by ApplySkin must be lifted or
// the window could not grow. The restore button is raised over the maximise button.
void TInterf::BARREAUGMENTERClick() {
    normalPosition_ = pos();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    showMaximized();
    restoreButton_->show();
    restoreButton_->raise();
}

// The fixed size is set again after showNormal, returning the window to the size ApplySkin chose.
void TInterf::BARRENORMALClick() {
    showNormal();
    setFixedSize(normalSize_);
    move(normalPosition_);  // back where it was before it filled the screen
    restoreButton_->hide();
}

// The close is always accepted here. The closed signal then leaves it to the receiver whether the
// program ends.
void TInterf::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

// Only a left press inside a drawn strip starts a drag; with a strip height of 0 there is no
// strip. The system move is tried first. Otherwise a manual drag records the pointer's offset from
// the frame's top left.
void TInterf::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || status_.CaptionStripHeight == 0 ||
        event->position().y() > status_.CaptionStripHeight) {
        return;
    }
    // The drawn strip drags the window like a system caption.
    if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

// The manual drag keeps that offset, so the window follows the pointer without jumping.
void TInterf::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

// Any button release ends a manual drag.
void TInterf::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}
