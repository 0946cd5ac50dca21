#pragma once

// The URL list window: tells which address "URL 1" and "URL 2" of the comparison view stand
// for, and highlights the page the pointer designates there. It never takes the focus: the
// window that was active when it showed stays active.

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/gridwidget.h"

// Where the URL list window goes beside the main window (both outer frames, in the available
// area's coordinates): at its right when the area has room there, else at its left, a little
// below its top; nothing when neither side has room, and the list is then docked in the view.
std::optional<QPoint> UrlListBeside(const QRect& availableArea, const QRect& mainFrame, const QSize& listFrame);

class TFormURL : public QWidget {
public:
    static constexpr int ClientWidth = 336;
    static constexpr int ClientHeight = 70;
    static constexpr QPoint FirstPosition{626, 280};

    explicit TFormURL(QWidget* parent = nullptr);

    // Row R is highlighted when R + 1 equals what highlighted answers (0: none).
    void SetHighlightedUrl(std::function<int()> highlighted) { HighlightedUrl = std::move(highlighted); }
    // Paints the highlight again, at once, after the designated page changed.
    void RepaintHighlight();

    // Lists the addresses, row i telling that "URL i+1" stands for address i.
    void ShowUrls(const QStringList& addresses);

    // Shows the window with its outer frame's top left at a place of the screen.
    void ShowAt(QPoint topLeft);
    // Its list inside a view of the main window, at a place of holder; back to a window of its own.
    void DockInto(QWidget* holder, const QRect& place);
    void Undock();
    bool Docked() const { return parentWidget() != nullptr; }
    // The size of its outer frame as a window of its own (its client area and the window
    // system's frame, guessed before it was first shown).
    QSize OuterSize() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void AdvlistURLGetCellColor(int row, CellStyle& style) const;

    GridWidget* AdvlistURL;
    std::function<int()> HighlightedUrl;
    bool shown_ = false;
    QSize frameExtra_{8, 30};  // what the window system's frame adds, once known
    QPointer<QWidget> keepsFocus_;  // the window active when this one showed
};
