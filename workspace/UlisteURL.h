#pragma once

// The URL list window: tells which address "URL 1" and "URL 2" of the comparison view stand
// for, and highlights the page the pointer designates there. It never takes the focus: the
// window that was active when it showed stays active.

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "platform/gridwidget.h"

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

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void AdvlistURLGetCellColor(int row, CellStyle& style) const;

    GridWidget* AdvlistURL;
    std::function<int()> HighlightedUrl;
    bool shown_ = false;
    QPointer<QWidget> keepsFocus_;  // the window active when this one showed
};
