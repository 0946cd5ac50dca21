#pragma once

// The frame of the main window: the skin (drawn title strip, window buttons, painted
// background), the two drawn menu bars with their help line, the switching between content
// panels and the click sound.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/htmlview.h"
#include "platform/imageview.h"
#include "platform/panels.h"
#include "platform/shapedbutton.h"
#include "platform/soundplayer.h"
#include "platform/systemshell.h"
#include "shell/barentry.h"
#include "shell/contactpanel.h"
#include "shell/serverrequest.h"
#include "workspace/UinterfAnalysis.h"

class AnalysisEngine;
class TMessForm;

// What the frame itself works with: the requests to the maker's server and the settings.
struct ShellParts {
    ServerRequests& requests;
    Registry& registry;
};

// What the main window shows: the inputs, a run in progress, the results of a run.
enum class WindowState { Start, Running, Finished };

// What pressing an entry of the bars does.
enum class EntryAction {
    ShowInput,       // the analysis panel
    ShowContact,     // the contact form
    ShowHistory,     // the past runs
    ShowDetail,      // the detailed table
    ShowComparison,  // the comparison table
    ShowTerms,       // the frequent words and the checks
    ShowPage,        // what the page tells search engines, and its readability
    ShowText,        // the text counted, its main content marked
    StopRun,         // the run in progress stops
    NewAnalysis,     // back to the inputs
    Export,          // the results or the view to a file
};

// One entry of a bar: the caption drawn, the help line shown while it is hovered or has the
// focus, what pressing it does.
struct MenuEntry {
    QString caption;
    QString help;
    EntryAction action;
};

// The entries of the two bars in one state, in their drawing order.
struct StateEntries {
    std::vector<MenuEntry> top;
    std::vector<MenuEntry> bottom;
};

// The entries each state offers.
const StateEntries& EntriesOf(WindowState state);

struct EntryRect {
    int Entry;  // 1-based within its state
    QRect Rect;
};

// Name of the running system as the skin knows it.
std::string WindowsVersionName(const SystemVersion& version);

// Outer size of the main window for its screen and the screen's available area (the screen less
// its panels and task bars), both in device-independent pixels: the large size on a screen at
// least 1051 wide where it fits the available area in width and in height, else the small one.
QSize MainWindowSizeFor(const QRect& screenArea, const QRect& availableArea);
// Where the main window of that size goes: centred on its screen, or on the screen's available
// area when that would put it under a panel or off the area, and at the area's top left when
// even that does not fit.
QPoint MainWindowPositionFor(const QRect& screenArea, const QRect& availableArea, QSize size);

// Width of the information view for a client width.
int WebPubWidthFor(int clientWidth);

// The address of the information page under the service root, for a session and a version.
std::string InformationAddressFor(const std::string& serviceRoot, const std::string& sessionId,
                                  const std::string& versionCode);

// True when the point lies strictly between the bounds of the area on both axes.
bool StrictlyInside(const QRect& area, QPoint point);

class TInterf : public QWidget {
    Q_OBJECT

public:
    static constexpr int TopBarHeight = 46;
    static constexpr int BottomBarHeight = 89;
    static constexpr int DrawnStripHeight = 20;
    static constexpr int WindowButtonWidth = 17;
    static constexpr int WindowButtonHeight = 16;
    static constexpr int BottomEntryWidth = 117;
    static constexpr int BottomEntryHeight = 20;

    static constexpr std::chrono::milliseconds InformationFirstInterval{3000};
    static constexpr std::chrono::milliseconds InformationReload{50000};
    static constexpr const char* InformationScript = "connectINFO.php";

    // messForm may be null (no message form yet); it gets the main window's look.
    TInterf(const AnalysisParts& parts, const ShellParts& shell, TMessForm* messForm,
            SystemVersion system = CurrentSystemVersion());
    ~TInterf() override;

    // What the analysis side tells the frame: a run has begun, a run has ended (or a past one
    // is on show), a short news for the help line.
    void RunBegins();
    void RunEnded();
    void ShowNotice(const QString& text);

    // Starts the information view: loads its page now, then every 50 seconds.
    void StartInformationView();
    // The address of the information page.
    std::string InformationAddress() const;
    // The wait before the information page loads again; nothing when it is not reloaded.
    std::optional<std::chrono::milliseconds> NextInformationLoad() const;

    // What the frame shows: its state, the entries drawn on its bars, the hovered and selected
    // ones. Read only; tests and the screenshots read it to aim their pointer.
    struct FrameStatus {
        int CaptionStripHeight = DrawnStripHeight;
        WindowState CurrentState = WindowState::Start;
        int HoveredTopEntry = -1;
        int SelectedTopEntry = 0;
        int HoveredBottomEntry = -1;
        std::vector<EntryRect> TopEntryRects;
        std::vector<EntryRect> BottomEntryRects;
        QColor BarColour{246, 246, 246};
        int ClientW = 0;
        int ClientH = 0;
    };
    const FrameStatus& Status() const { return status_; }
    // The painted background of the window.
    const QImage& Background() const { return background_; }
    const SoundPlayer& Sound() const { return clickSound_; }

    // The analysis side placed on the window.
    AnalysisWorkspace& Workspace() { return *analysis_; }
    const AnalysisWorkspace& Workspace() const { return *analysis_; }

signals:
    // The window was closed: the program decides whether it ends.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Tab goes through the window in reading order: the top bar's entries, the content on
    // show, then the bottom bar.
    bool focusNextPrevChild(bool next) override;

private:
    void HideAllPanels();
    void DrawMenus();
    void MenuHautClick();
    // The entries of a bar in the current state.
    const std::vector<MenuEntry>& Entries(bool top) const;
    // The entry numbered entry (from 1) of a bar in the current state, or null.
    const MenuEntry* EntryAt(bool top, int entry) const;
    // Does what an entry does.
    void Perform(EntryAction action);

    void ImageBasClick();
    void MenuHautMouseMove(QPoint at);
    void ImageBasMouseMove(QPoint at);
    void EnterStartState();

    // Loads the information page into informationView_; from then on every 50 seconds.
    void TimerWebTimer();

    void BARRECLOSEClick();
    void BARREDIMINClick();
    void BARREAUGMENTERClick();
    void BARRENORMALClick();

    FrameStatus status_;

    // Components.
    ShapedButton* minimiseButton_;
    ShapedButton* maximiseButton_;
    ShapedButton* restoreButton_;
    ShapedButton* closeButton_;
    Panel* topBar_;
    Panel* topBarInner_;
    ImageView* topMenu_;
    QLabel* helpLine_;
    ContactPanel* contactPanel_;
    Panel* bottomBar_;
    HtmlView* informationView_;
    QTimer informationTimer_;
    std::string infoSessionId_;
    std::string infoVersionCode_;
    ImageView* bottomMenu_;
    std::unique_ptr<AnalysisWorkspace> analysis_;
    SoundPlayer clickSound_;
    QImage background_;

    // Style holders.
    QFont selectedEntryFont_;
    QFont hoveredEntryFont_;
    QFont entryFont_;
    QFont entryMeasureFont_;
    QFont bottomEntryFont_;
    QColor bottomEntryColour_{82, 112, 167};
    QImage backgroundTile_;
    QImage topDecoration_;
    QImage bottomEntryMark_;
    QImage buttonFace_;
    QImage logo_;

    void FormCreate(TMessForm* messForm);
    void ApplySkin(TMessForm* messForm);
    void PaintFrame(int w, int h);
    void LayoutFrame();
    void DrawBottomBar();
    void DrawTopBar();
    // The pointer over a bar: the entry it holds becomes hovered and its help shows.
    void TrackPointer(const std::vector<EntryRect>& rects, QPoint at, int& hovered, bool top);
    // The help line shows text, and screen readers are told.
    void SetHelpLine(const QString& text);
    // The controls over a bar's entries, one per entry drawn, made as needed and reused.
    void PlaceEntries(QWidget* bar, std::vector<BarEntry*>& entries, const std::vector<EntryRect>& rects,
                      bool top);
    // An entry pressed from the keyboard or by a screen reader, as a click on it.
    void PressEntry(bool top, int entry);
    // An entry with the focus counts as hovered: its help shows.
    void FocusEntry(bool top, int entry, bool focused, Qt::FocusReason reason);
    // Gives the focus to an entry when it is shown; false otherwise.
    bool FocusOnEntry(const std::vector<BarEntry*>& entries, int entry);
    // The widgets Tab goes through, in order.
    std::vector<QWidget*> TabChain() const;
    std::vector<BarEntry*> topEntries_;
    std::vector<BarEntry*> bottomEntries_;
    std::vector<QWidget*> ContentPanels() const;
    int OuterWidth() const;
    int OuterHeight() const;

    AnalysisEngine& engine_;
    ServerRequests& requests_;
    SystemVersion system_;
    QSize normalSize_;
    QPoint normalPosition_;
    bool dragging_ = false;
    QPoint dragOffset_;
};
