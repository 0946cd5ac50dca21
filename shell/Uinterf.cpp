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

constexpr QColor kGrey246{246, 246, 246};
constexpr QColor kStripBlue{82, 112, 167};
constexpr QColor kBarBeige{255, 248, 235};
constexpr int kBottomColumnGap = 20;
constexpr int kBottomRowStep = 25;
constexpr int kBottomMargin = 5;
constexpr int kWebHeight = 77;

QImage Picture(const char* name) {
    return QImage(QStringLiteral(":/pictures/") + QString::fromLatin1(name));
}

const MenuNode* FindState(const MenuTree& tree, const QString& state) {
    for (const MenuNode& node : tree) {
        if (node.Text == state) return &node;
    }
    return nullptr;
}

// The text of an entry of a menu tree (its caption or its help) in a state; empty when it has none.
QString EntryText(const MenuTree& tree, const QString& state, int entry) {
    const MenuNode* node = FindState(tree, state);
    if (node == nullptr || entry < 1 || entry > static_cast<int>(node->Children.size())) return {};
    return node->Children[entry - 1].Text;
}

int HitEntry(const std::vector<EntryRect>& rects, QPoint at) {
    for (const EntryRect& r : rects) {
        if (StrictlyInside(r.Rect, at)) return r.Entry;
    }
    return -1;
}

MenuNode Node(const QString& text, std::vector<QString> children = {}) {
    MenuNode node{text, {}};
    for (const QString& child : children) node.Children.push_back({child, {}});
    return node;
}

}  // namespace

const QString TInterf::StartState = QStringLiteral("ANALYSE1");
const QString TInterf::RunningState = QStringLiteral("ANALYSE1ENCOURS");
const QString TInterf::FinishedState = QStringLiteral("ANALYSE1FINI");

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

QSize MainWindowSizeFor(const QRect& screenArea, const QRect& availableArea) {
    const QSize small(900, 675);
    return screenArea.width() >= 1051 ? FittingSize(availableArea, QSize(1000, 750), small) : small;
}

QPoint MainWindowPositionFor(const QRect& screenArea, const QRect& availableArea, QSize size) {
    // Centred on the whole screen as long as that keeps it off the panels and task bars.
    return KeptWithin(availableArea, QRect(CentredOn(screenArea, size), size));
}

int WebPubWidthFor(int clientWidth) {
    if (clientWidth > 999) return 600;
    if (clientWidth > 899) return 568;
    return 468;
}

bool StrictlyInside(const QRect& area, QPoint p) {
    // The rectangle's bounds are its left, top, right + 1 and bottom + 1 edges.
    return p.x() > area.left() && p.x() < area.left() + area.width() && p.y() > area.top() &&
           p.y() < area.top() + area.height();
}

TInterf::TInterf(const AnalysisParts& parts, const ShellParts& shell, TMessForm* messForm,
                 SystemVersion system)
    : QWidget(nullptr), engine_(parts.engine), requests_(shell.requests), system_(std::move(system)) {
    OnTerminate = [] { QCoreApplication::quit(); };
    Shaut = ArialPixels(11, true);
    Phaut = ArialPixels(11, false);
    NHaut = ArialPixels(11, false);
    SlabelN2 = ArialPixels(11, true);
    M2label = ArialPixels(11, false);
    IMGfond = Picture("fond.png");
    ImageFD1 = Picture("decoration-haut.png");
    Imagemenu = Picture("menu-bas.png");
    ImageGB = Picture("bouton-fond.png");
    ImageLogo = Picture("logo.png");

    const QString history = QStringLiteral("Historique");
    const QString historyHelp = QStringLiteral("Retrouver une analyse passée et voir ce qui a changé depuis");
    TopMenu = {Node(StartState, {QStringLiteral("Lancer"), QStringLiteral("Nous contacter"), history}),
               Node(RunningState),
               Node(FinishedState, {QStringLiteral("Tableau detaillé"), QStringLiteral("Tableau comparatif"),
                                    QStringLiteral("Mots fréquents"), history})};
    TopMenuHelp = {
        Node(StartState, {QStringLiteral("Lancer une analyse"), QStringLiteral("Nous contacter"), historyHelp}),
        Node(RunningState),
        Node(FinishedState,
             {QStringLiteral("Analyser en détail une page Web."), QStringLiteral("Comparer deux pages web"),
              QStringLiteral("Voir les mots fréquents et les contrôles d'une page web"), historyHelp})};
    BottomMenu = {Node(RunningState, {QStringLiteral("Arrêter")}),
                  Node(FinishedState, {QStringLiteral("Nouvelle analyse"), QStringLiteral("Exporter")})};
    BottomMenuHelp = {
        Node(RunningState, {QStringLiteral("Arrêter la recherche en cours")}),
        Node(FinishedState, {QStringLiteral("Lancer une nouvelle recherche"),
                             QStringLiteral("Enregistrer les résultats (CSV, JSON) ou la vue (PNG)")})};

    const auto windowButton = [this](const char* glyph) {
        auto* button = new ShapedButton(this);
        button->resize(WindowButtonWidth, WindowButtonHeight);
        button->SetGlyph(Picture(glyph));
        button->SetCornerRadius(3);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    BARREDIMIN = windowButton("barre-reduire.png");
    BARREDIMIN->setObjectName(QStringLiteral("BARREDIMIN"));
    BARREAUGMENTER = windowButton("barre-agrandir.png");
    BARREAUGMENTER->setObjectName(QStringLiteral("BARREAUGMENTER"));
    BARRENORMAL = windowButton("barre-restaurer.png");
    BARRENORMAL->setObjectName(QStringLiteral("BARRENORMAL"));
    BARRECLOSE = windowButton("barre-fermer.png");
    BARRECLOSE->setObjectName(QStringLiteral("BARRECLOSE"));
    BARREDIMIN->setAccessibleName(QStringLiteral("Réduire"));
    BARREAUGMENTER->setAccessibleName(QStringLiteral("Agrandir"));
    BARRENORMAL->setAccessibleName(QStringLiteral("Restaurer"));
    BARRECLOSE->setAccessibleName(QStringLiteral("Fermer"));
    BARRENORMAL->hide();
    connect(BARREDIMIN, &ShapedButton::clicked, this, [this] { BARREDIMINClick(); });
    connect(BARREAUGMENTER, &ShapedButton::clicked, this, [this] { BARREAUGMENTERClick(); });
    connect(BARRENORMAL, &ShapedButton::clicked, this, [this] { BARRENORMALClick(); });
    connect(BARRECLOSE, &ShapedButton::clicked, this, [this] { BARRECLOSEClick(); });

    PanelTOP = new Panel(this, kBarBeige);
    PanelTOP->setObjectName(QStringLiteral("PanelTOP"));
    PanelTOPInner = new Panel(PanelTOP, kBarBeige);
    PanelTOPInner->setObjectName(QStringLiteral("PanelTOPInner"));
    MenuHaut = new ImageView(PanelTOPInner);
    MenuHaut->setObjectName(QStringLiteral("MenuHaut"));
    connect(MenuHaut, &ImageView::pointerMoved, this, [this](QPoint at) { MenuHautMouseMove(at); });
    connect(MenuHaut, &ImageView::clicked, this, [this] { MenuHautClick(); });
    Labelaide = new QLabel(PanelTOPInner);
    Labelaide->setObjectName(QStringLiteral("Labelaide"));
    Labelaide->setFont(ArialPixels(11, false));
    Labelaide->move(8, 26);

    PanelContact = new ContactPanel(this, shell.requests, shell.registry, parts.texts);
    PanelContact->SetMessageForm(messForm);
    PanelContact->OnHelp = [this](const QString& text) { SetHelpLine(text); };

    PanelpUB = new Panel(this, status_.BarColour);
    PanelpUB->setObjectName(QStringLiteral("PanelpUB"));
    PanelpUB->SetSingleBorder(true);
    WebPUB = new HtmlView(PanelpUB);
    WebPUB->setObjectName(QStringLiteral("WebPUB"));
    WebPUB->setAccessibleName(QStringLiteral("Informations"));
    TimerWeb.setInterval(InformationFirstInterval);
    connect(&TimerWeb, &QTimer::timeout, this, [this] { RunGuarded([this] { TimerWebTimer(); }); });
    InfoSessionId = ::InfoSessionId(shell.registry);
    InfoSessionCode = ProductVersion;
    ImageBas = new ImageView(PanelpUB);
    ImageBas->setObjectName(QStringLiteral("ImageBas"));
    connect(ImageBas, &ImageView::pointerMoved, this, [this](QPoint at) { ImageBasMouseMove(at); });
    connect(ImageBas, &ImageView::clicked, this, [this] { ImageBasClick(); });

    Analysis = std::make_unique<AnalysisWorkspace>(this, *this, parts);
    for (QWidget* panel : ContentPanels()) panel->lower();
    FormCreate(messForm);
}

TInterf::~TInterf() {
    // The entry with the focus loses it while the window goes, once nothing of the window is left
    // to follow it.
    for (std::vector<BarEntry*>* entries : {&topEntries_, &bottomEntries_}) {
        for (BarEntry* entry : *entries) disconnect(entry, nullptr, this, nullptr);
    }
}

std::vector<QWidget*> TInterf::ContentPanels() const {
    std::vector<QWidget*> panels = Analysis->ContentPanels();
    panels.push_back(PanelContact);
    return panels;
}

void TInterf::FormCreate(TMessForm* messForm) {
    ApplySkin(messForm);
    BuildEntityTable();
    engine_.InitAnalysis();
    EnterStartState();
    if (Application* application = Application::Instance())
        application->OnException = ApplicationEvents1Exception;
}

void TInterf::ApplySkin(TMessForm* messForm) {
    const QRect fallback(0, 0, 1024, 768);
    const QRect desk = ScreenAreaOf(*this).isEmpty() ? fallback : ScreenAreaOf(*this);
    const QRect available = AvailableAreaOf(*this).isEmpty() ? desk : AvailableAreaOf(*this);
    normalSize_ = MainWindowSizeFor(desk, available);

    QPalette p = palette();
    p.setColor(QPalette::Window, kGrey246);
    setPalette(p);
    setAutoFillBackground(true);

    status_.CaptionStripHeight = WindowsVersionName(system_) == "2000" ? 0 : DrawnStripHeight;
    for (ShapedButton* button : {BARREDIMIN, BARREAUGMENTER, BARRENORMAL, BARRECLOSE}) {
        button->SetFaceColours(kStripBlue, kStripBlue);
    }
    Analysis->ApplyMainWindowLook(kGrey246);
    PanelContact->ApplyMainWindowLook(ImageGB, kGrey246);
    if (messForm != nullptr) messForm->ApplyMainWindowLook(ImageGB);

    PanelTOP->setGeometry(1, status_.CaptionStripHeight, desk.width(), TopBarHeight);
    for (QWidget* panel : ContentPanels()) panel->move(5, TopBarHeight + status_.CaptionStripHeight);

    if (status_.CaptionStripHeight == DrawnStripHeight) {
        // No system caption nor border: the window draws its own strip.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    } else {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowCloseButtonHint);
        for (ShapedButton* button : {BARREDIMIN, BARREAUGMENTER, BARRENORMAL, BARRECLOSE}) button->hide();
    }
    setWindowTitle(status_.CaptionStripHeight == 0 ? QString() : QStringLiteral("Quenby Ardentis"));
    setFixedSize(normalSize_);
    move(MainWindowPositionFor(desk, available, normalSize_));
    PaintFrame(width(), height());

    // Without the file (or with a broken one) the program simply has no sound.
    ClickSound.Open(FromQString(QDir::currentPath() + QStringLiteral("/click.WAV")));
}

int TInterf::OuterWidth() const {
    return frameGeometry().width();
}
int TInterf::OuterHeight() const {
    return frameGeometry().height();
}

void TInterf::resizeEvent(QResizeEvent*) {
    RunGuarded([this] { PaintFrame(width(), height()); });
}

void TInterf::PaintFrame(int w, int h) {
    status_.ClientW = w;
    status_.ClientH = h;
    const int outerW = std::max(w, OuterWidth());
    const int outerH = std::max(h, OuterHeight());
    BARRECLOSE->move(outerW - 10 - WindowButtonWidth, 1);
    BARREAUGMENTER->move(BARRECLOSE->x() - 5 - WindowButtonWidth, 1);
    BARRENORMAL->move(BARREAUGMENTER->pos());
    BARREDIMIN->move(BARREAUGMENTER->x() - 5 - WindowButtonWidth, 1);

    QImage picture = PictureFor(this, QSize(w, h));
    picture.fill(kGrey246);
    QPainter painter(&picture);
    if (status_.CaptionStripHeight == DrawnStripHeight) {
        painter.fillRect(0, 0, w, DrawnStripHeight, kStripBlue);
        painter.setPen(Qt::black);
        painter.drawRect(0, 0, w - 1, DrawnStripHeight - 1);
        painter.drawImage(1, 1, ImageLogo);
        QFont title(QStringLiteral("Arial"));
        title.setPointSize(10);
        title.setBold(true);
        painter.setFont(title);
        painter.setPen(Qt::white);
        painter.drawText(QRect(ImageLogo.width() + 10, 1, w, DrawnStripHeight - 1),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Quenby Ardentis Version ") + QString::fromLatin1(ProductVersion));
    }
    if (!IMGfond.isNull()) {
        for (int y = 30; y < outerH; y += IMGfond.height()) {
            for (int x = 0; x < outerW; x += IMGfond.width()) painter.drawImage(x, y, IMGfond);
        }
    }
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.drawImage(1, PanelTOP->y() + TopBarHeight - 1, ImageFD1);
    painter.end();
    Imagefond = picture;
    update();
    LayoutFrame();
}

void TInterf::LayoutFrame() {
    const int w = status_.ClientW;
    const int h = status_.ClientH;
    PanelTOP->setGeometry(1, status_.CaptionStripHeight, w - 2, TopBarHeight);
    PanelTOPInner->setGeometry(PanelTOP->rect());
    MenuHaut->setGeometry(0, 0, w - 2, 22);
    const int webWidth = WebPubWidthFor(w);

    const int border = 1;
    const int bottomClient = BottomBarHeight - 2 * border;
    PanelpUB->setGeometry(0, h - bottomClient - 2, w - 1, BottomBarHeight);
    WebPUB->setGeometry(border + kBottomMargin, border + kBottomMargin, webWidth, kWebHeight);
    const int menuLeft = WebPUB->x() + webWidth + kBottomMargin;
    ImageBas->setGeometry(menuLeft, border + kBottomMargin,
                          PanelpUB->width() - menuLeft - border - kBottomMargin, kWebHeight);

    for (QWidget* panel : ContentPanels()) {
        panel->setGeometry(5, TopBarHeight + status_.CaptionStripHeight, w - 10,
                           h - (BottomBarHeight + TopBarHeight + PanelTOP->y() + 2));
    }
    Analysis->Layout(w, h, webWidth);
    DrawMenus();
}

void TInterf::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Imagefond);
}

void TInterf::DrawMenus() {
    DrawBottomBar();
    DrawTopBar();
}

void TInterf::DrawBottomBar() {
    status_.BottomEntryRects.clear();
    const MenuNode* node = FindState(BottomMenu, status_.CurrentState);
    if (node == nullptr) {
        ImageBas->hide();
        return;
    }
    ImageBas->show();
    QImage picture = PictureFor(ImageBas, ImageBas->size());
    picture.fill(status_.BarColour);
    QPainter painter(&picture);
    painter.setFont(M2label);
    painter.setPen(M2labelColour);
    for (int i = 0; i < static_cast<int>(node->Children.size()); ++i) {
        const int x = i % 2 == 0 ? 10 : 10 + BottomEntryWidth + kBottomColumnGap;
        const int y = 2 + (i / 2) * kBottomRowStep;
        painter.drawImage(x, y, Imagemenu);
        painter.drawText(QRect(x + 25, y + 2, BottomEntryWidth, BottomEntryHeight),
                         Qt::AlignLeft | Qt::AlignTop, node->Children[i].Text);
        status_.BottomEntryRects.push_back(
            {i + 1, QRect(x, y, BottomEntryWidth, BottomEntryHeight)});  // x to x + 117
    }
    painter.end();
    ImageBas->SetPicture(picture);
    PlaceEntries(ImageBas, bottomEntries_, status_.BottomEntryRects, BottomMenu, BottomMenuHelp, false);
}

void TInterf::DrawTopBar() {
    status_.TopEntryRects.clear();
    QImage picture = PictureFor(MenuHaut, MenuHaut->size());
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QColor(163, 163, 163));
    painter.drawLine(0, 20, MenuHaut->width(), 20);
    if (const MenuNode* node = FindState(TopMenu, status_.CurrentState)) {
        const QFontMetrics measure(SlabelN2);
        int x = 15;
        for (int i = 0; i < static_cast<int>(node->Children.size()); ++i) {
            const int entry = i + 1;
            const QString& caption = node->Children[i].Text;
            painter.setFont(entry == status_.SelectedTopEntry  ? Shaut
                            : entry == status_.HoveredTopEntry ? Phaut
                                                               : NHaut);
            painter.setPen(Qt::black);
            painter.drawText(QRect(x + 10, 2, 1000, 20), Qt::AlignLeft | Qt::AlignTop, caption);
            const int w = measure.horizontalAdvance(caption);
            status_.TopEntryRects.push_back(
                {entry, QRect(x + 10, 2, w + 10, 23)});  // x + 10 to x + w + 20, 2 to 25
            x += w + 10;
        }
    }
    painter.end();
    MenuHaut->SetPicture(picture);
    PlaceEntries(MenuHaut, topEntries_, status_.TopEntryRects, TopMenu, TopMenuHelp, true);
}

void TInterf::PlaceEntries(QWidget* bar, std::vector<BarEntry*>& entries, const std::vector<EntryRect>& rects,
                           const MenuTree& menu, const MenuTree& help, bool top) {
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
        entry->setText(EntryText(menu, status_.CurrentState, number));
        entry->setAccessibleDescription(EntryText(help, status_.CurrentState, number));
        // The entry's area begins at its caption and runs on to the next one: the focus frame
        // is drawn a little round the caption instead, clear of both captions.
        entry->setGeometry(rects[i].Rect.adjusted(-3, 0, -4, 0));
        entry->show();
    }
}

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

void TInterf::FocusEntry(bool top, int entry, bool focused, Qt::FocusReason reason) {
    int& hovered = top ? status_.HoveredTopEntry : status_.HoveredBottomEntry;
    if (focused) {
        hovered = entry;
        SetHelpLine(EntryText(top ? TopMenuHelp : BottomMenuHelp, status_.CurrentState, entry));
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

bool TInterf::FocusOnEntry(const std::vector<BarEntry*>& entries, int entry) {
    if (entry < 1 || entry > static_cast<int>(entries.size()) || entries[entry - 1]->isHidden()) return false;
    entries[entry - 1]->setFocus(Qt::OtherFocusReason);
    return true;
}

std::vector<QWidget*> TInterf::TabChain() const {
    std::vector<QWidget*> top;
    std::vector<QWidget*> content;
    std::vector<QWidget*> bottom;
    for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
        if (w->window() != this || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() ||
            !w->isVisibleTo(this) || w->focusProxy() != nullptr) {
            continue;
        }
        (PanelTOP->isAncestorOf(w) ? top : PanelpUB->isAncestorOf(w) ? bottom : content).push_back(w);
    }
    top.insert(top.end(), content.begin(), content.end());
    top.insert(top.end(), bottom.begin(), bottom.end());
    return top;
}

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

void TInterf::TrackPointer(const std::vector<EntryRect>& rects, QPoint at, int& hovered,
                           const MenuTree& help) {
    const int entry = HitEntry(rects, at);
    if (entry != -1) {
        if (entry != hovered) {
            hovered = entry;
            SetHelpLine(EntryText(help, status_.CurrentState, entry));
        }
    } else if (hovered != -1) {
        SetHelpLine({});
        hovered = -1;
    }
}

void TInterf::SetHelpLine(const QString& text) {
    if (Labelaide->text() == text) return;
    Labelaide->setText(text);
    Labelaide->adjustSize();  // the label tells screen readers its new text itself
}

void TInterf::MenuHautMouseMove(QPoint at) {
    TrackPointer(status_.TopEntryRects, at, status_.HoveredTopEntry, TopMenuHelp);
}

void TInterf::ImageBasMouseMove(QPoint at) {
    TrackPointer(status_.BottomEntryRects, at, status_.HoveredBottomEntry, BottomMenuHelp);
}

void TInterf::HideAllPanels() {
    Analysis->HidePanels();
    PanelContact->hide();
}

void TInterf::MenuHautClick() {
    if (status_.HoveredTopEntry == -1) return;
    {
        const DisabledWhile disabled(*this);
        try {
            if (status_.CurrentState == StartState) {
                HideAllPanels();
                if (status_.HoveredTopEntry == 1) Analysis->ShowInputPanel();
                if (status_.HoveredTopEntry == 2) PanelContact->show();
                if (status_.HoveredTopEntry == 3) Analysis->ShowHistory();
            } else if (status_.CurrentState == FinishedState) {
                HideAllPanels();
                if (status_.HoveredTopEntry == 1) Analysis->ShowDetailedView();
                if (status_.HoveredTopEntry == 2) Analysis->ShowComparison();
                if (status_.HoveredTopEntry == 3) Analysis->ShowTermsView();
                if (status_.HoveredTopEntry == 4) Analysis->ShowHistory();
            }
        } catch (const std::exception&) {
            // A failed switch leaves the window as it is.
        }
        status_.SelectedTopEntry = status_.HoveredTopEntry;
        QCoreApplication::processEvents();
        DrawMenus();
    }
    Analysis->FocusInput();
}

void TInterf::RunBegins() {
    status_.CurrentState = RunningState;
    HideAllPanels();
    Analysis->ShowWaitingPanel();
    DrawMenus();
    FocusOnEntry(bottomEntries_, 1);  // "Arrêter" at hand
}

void TInterf::ShowNotice(const QString& text) {
    SetHelpLine(text);
}

void TInterf::RunEnded() {
    status_.CurrentState = FinishedState;
    status_.HoveredTopEntry = 1;
    MenuHautClick();
    // The keyboard goes on from the first screen of the results.
    FocusOnEntry(topEntries_, 1);
}

void TInterf::ImageBasClick() {
    if (status_.HoveredBottomEntry == -1) return;
    if (status_.CurrentState == FinishedState && status_.HoveredBottomEntry == 2) {
        // The file dialog is a window of its own: the main window stays as it is meanwhile.
        DefaultBeep();
        Analysis->Export();
        return;
    }
    const DisabledWhile disabled(*this);
    DefaultBeep();
    if (status_.CurrentState == FinishedState && status_.HoveredBottomEntry == 1) {
        EnterStartState();
    } else if (status_.CurrentState == RunningState && status_.HoveredBottomEntry == 1) {
        Analysis->StopRun();
    }
}

void TInterf::EnterStartState() {
    ClickSound.Play();
    {
        const DisabledWhile disabled(*this);
        status_.SelectedTopEntry = 0;
        status_.CurrentState = StartState;
        HideAllPanels();
        Analysis->ShowInputPanel();
        status_.BarColour = kBarBeige;
        PanelpUB->SetColour(status_.BarColour);
        DrawMenus();
    }
    Analysis->FocusInput();
}

std::string InformationAddressFor(const std::string& serviceRoot, const std::string& sessionId,
                                  const std::string& versionCode) {
    return serviceRoot + TInterf::InformationScript + "?IdS=" + sessionId + "&PT2=" + versionCode;
}

std::string TInterf::InformationAddress() const {
    return InformationAddressFor(requests_.ServiceRoot(), InfoSessionId, InfoSessionCode);
}

void TInterf::StartInformationView() {
    TimerWeb.start();
    TimerWebTimer();
}

std::optional<std::chrono::milliseconds> TInterf::NextInformationLoad() const {
    if (!TimerWeb.isActive()) return std::nullopt;
    return TimerWeb.intervalAsDuration();
}

void TInterf::TimerWebTimer() {
    TimerWeb.setInterval(InformationReload);
    try {
        WebPUB->SetProxy(requests_.Proxy());
        WebPUB->Navigate(InformationAddress());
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

void TInterf::BARREAUGMENTERClick() {
    normalPosition_ = pos();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    showMaximized();
    BARRENORMAL->show();
    BARRENORMAL->raise();
}

void TInterf::BARRENORMALClick() {
    showNormal();
    setFixedSize(normalSize_);
    move(normalPosition_);  // back where it was before it filled the screen
    BARRENORMAL->hide();
}

void TInterf::ApplicationEvents1Exception(const std::string&) {}

void TInterf::closeEvent(QCloseEvent* event) {
    event->accept();
    if (OnTerminate) OnTerminate();
}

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

void TInterf::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

void TInterf::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}
