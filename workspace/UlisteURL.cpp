/*
 * Places and drives the floating URL list. UrlListBeside finds a spot beside the main window and
 * ShowAt puts the window there; when it is shown any other way, showEvent gives it its first
 * place, kept inside the screen. DockInto and Undock move the same widget between being a child of
 * a view and being a tool window, and DockInto keeps the frame's size first so that OuterSize can
 * still answer. At each paint, the grid colours the designated row by asking HighlightedUrl.
 */
#include "workspace/UlisteURL.h"

#include <QApplication>
#include <algorithm>

#include "platform/windowplacement.h"
#include "workspace/viewstyle.h"

namespace {

// Used by the constructor and again by Undock, so the window comes back as a tool window above the
// others that does not take the focus.
constexpr Qt::WindowFlags kWindowFlags = Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

}  // namespace

// QRect's right and bottom are inclusive, hence the + 1. The height test comes first because
// std::clamp needs its lower bound not above its upper one. Example: area 0,0 1920x1040, main
// frame at x 100 width 1200 (right 1299), top 50, list 344x100: y = clamp(150, 0, 940) = 150,
// rightRoom = 1920 - 1308 = 612 ≥ 344, so the list goes at (1308, 150).
std::optional<QPoint> UrlListBeside(const QRect& availableArea, const QRect& mainFrame, const QSize& listFrame) {
    constexpr int kGap = 8;
    constexpr int kBelowTop = 100;
    if (listFrame.height() > availableArea.height()) return std::nullopt;
    const int y = std::clamp(mainFrame.top() + kBelowTop, availableArea.top(),
                             availableArea.bottom() + 1 - listFrame.height());
    const int rightRoom = availableArea.right() + 1 - (mainFrame.right() + 1 + kGap);
    if (rightRoom >= listFrame.width()) return QPoint(mainFrame.right() + 1 + kGap, y);
    const int leftRoom = mainFrame.left() - kGap - availableArea.left();
    if (leftRoom >= listFrame.width()) return QPoint(mainFrame.left() - kGap - listFrame.width(), y);
    return std::nullopt;
}

TFormURL::TFormURL(QWidget* parent) : QWidget(parent, kWindowFlags) {
    setObjectName(QStringLiteral("FormURL"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Liste des urls"));
    resize(ClientWidth, ClientHeight);
    AdvlistURL = new GridWidget(this);
    AdvlistURL->setObjectName(QStringLiteral("AdvlistURL"));
    AdvlistURL->setAccessibleName(windowTitle());
    AdvlistURL->setFocusPolicy(Qt::NoFocus);
    AdvlistURL->SetFixed(0, 0);
    AdvlistURL->SetSize(2, 0);
    AdvlistURL->SetDefaultRowHeight(17);
    AdvlistURL->SetCellFont(TahomaPixels(11));
    AdvlistURL->SetGridLineColour(QColor(192, 192, 192));
    // Two columns, no rows yet, no fixed row or column; the styler is asked for each cell as it is
    // painted.
    AdvlistURL->SetCellStyler([this](int row, int, CellStyle& style) { AdvlistURLGetCellColor(row, style); });
    AdvlistURL->setGeometry(rect());
}

void TFormURL::AdvlistURLGetCellColor(int row, CellStyle& style) const {
    // row counts from 0 and HighlightedUrl from 1, so an answer of 0 matches no row; with no
    // function set nothing is highlighted.
    if (HighlightedUrl && row + 1 == HighlightedUrl()) style.background = QColor(255, 255, 0);
}

void TFormURL::RepaintHighlight() {
    // repaint, not update, so the new highlight is painted before this returns.
    AdvlistURL->repaint();
}

void TFormURL::ShowUrls(const QStringList& addresses) {
    constexpr int kMargin = 5;
    const auto count = static_cast<int>(addresses.size());
    AdvlistURL->SetRowCount(count);
    for (int url = 0; url < count; ++url) {
        // Column 0 holds the label and column 1 the address; an empty list leaves the grid with no
        // rows.
        AdvlistURL->SetCell(0, url, QStringLiteral("URL %1").arg(url + 1));
        AdvlistURL->SetCell(1, url, addresses[url]);
    }
    AdvlistURL->AutoSizeColumns(kMargin);
    AdvlistURL->AutoSizeRows(kMargin);
    AdvlistURL->update();
}

void TFormURL::ShowAt(QPoint topLeft) {
    shown_ = true;  // its place is given: not its first one
    move(topLeft);
    show();
}

void TFormURL::DockInto(QWidget* holder, const QRect& place) {
    if (parentWidget() != holder) {
        // The frame's extra size is only real for a top-level window that has been shown; it is
        // kept so that OuterSize can still answer once docked. When the holder is already the
        // parent, only the geometry changes.
        if (!Docked() && shown_) frameExtra_ = frameGeometry().size() - size();
        hide();
        setParent(holder, Qt::Widget);
    }
    setGeometry(place);
}

void TFormURL::Undock() {
    if (!Docked()) return;
    hide();
    // setParent drops the window flags, so the flags and the no-activation attribute are given
    // again, and the size goes back from the docked place to the client size.
    setParent(nullptr, kWindowFlags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(ClientWidth, ClientHeight);
}

QSize TFormURL::OuterSize() const {
    if (!Docked() && shown_) return frameGeometry().size();
    return QSize(ClientWidth, ClientHeight) + frameExtra_;
}

void TFormURL::showEvent(QShowEvent*) {
    // Remembers the window that was active, so that changeEvent can hand the activation back to
    // it.
    if (QApplication::activeWindow() != this) keepsFocus_ = QApplication::activeWindow();
    if (shown_ || Docked()) return;
    shown_ = true;
    // Its first place, else as near to it as the screen's available area allows.
    QPoint at = FirstPosition;
    const QRect area = AvailableAreaOf(*this);
    const QSize outer = frameGeometry().size();  // with the window system's frame
    if (!area.isEmpty()) {
        // Example: an area 1280 wide from 0 and an outer width of 344 give x = max(0, min(626,
        // 936)) = 626; in an area 800 wide, x becomes 456.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
    }
    move(at);
}

void TFormURL::resizeEvent(QResizeEvent*) {
    AdvlistURL->setGeometry(rect());
}

// keepsFocus_ is a QPointer, so a window destroyed since then reads as null and is skipped.
void TFormURL::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A window system that activates it all the same: the activation goes back.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && keepsFocus_ &&
        keepsFocus_->isVisible())
        keepsFocus_->activateWindow();
}
