/*
 * Shows pages in a QTextBrowser. A local file is read and shown at once, while an http or https
 * address is stored in wanted_ and fetched by Load, which a zero-delay timer starts. Load runs the
 * client's blocking Get, whose wait keeps the event loop turning, so Navigate may run again
 * meanwhile; it then aborts the running Get, and Load's loop fetches the newest address. A page is
 * shown only if location_ still names it. The paint override draws the focus frame, and the focus
 * handlers repaint so that the frame appears or goes.
 */
#include "platform/htmlview.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "platform/httpclient.h"
#include "platform/qtextconvert.h"
#include "text/windows1252.h"

HtmlView::HtmlView(QWidget* parent) : QTextBrowser(parent), client_(std::make_shared<HttpClient>()) {
    setOpenLinks(false);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(1, 1, 1, 1);  // room for the focus frame
}

bool HtmlView::event(QEvent* event) {
    const bool handled = QTextBrowser::event(event);
    // The view's own paint event covers the margin round the page; the page is the viewport's.
    if (event->type() == QEvent::Paint && hasFocus()) {
        QPainter painter(this);
        painter.setPen(QPen(QColor(82, 112, 167), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    return handled;
}

void HtmlView::focusInEvent(QFocusEvent* event) {
    QTextBrowser::focusInEvent(event);
    update();
}

void HtmlView::focusOutEvent(QFocusEvent* event) {
    QTextBrowser::focusOutEvent(event);
    update();
}

HtmlView::~HtmlView() {
    // A load in progress ends once control is back in its loop.
    client_->Abort();
}

QString HtmlView::DecodePage(const QByteArray& bytes) {
    const std::string_view raw(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (Utf8ToWindows1252(raw)) return QString::fromUtf8(bytes);
    return ToQString(raw);
}

void HtmlView::Navigate(const std::string& address) {
    location_ = address;
    const QString text = QString::fromStdString(address);
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https") {
        wanted_ = address;
        // The running Get returns on the abort, and Load's loop then fetches wanted_, so no second
        // Load is scheduled.
        if (loading_) {
            client_->Abort();
        } else {
            loading_ = true;
            QTimer::singleShot(0, this, [this] { Load(); });
        }
        return;
    }
    wanted_.reset();
    client_->Abort();
    QFile file(url.isLocalFile() ? url.toLocalFile() : text);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxPageBytes) {
        clear();
        return;
    }
    setHtml(DecodePage(file.readAll()));
}

void HtmlView::Load() {
    // Get may outlive the view: the shared client stays valid, and alive turns null if the view is
    // destroyed meanwhile.
    const QPointer<HtmlView> alive(this);
    const std::shared_ptr<HttpClient> client = client_;
    while (wanted_) {
        HttpRequest request;
        const std::string wanted = *std::exchange(wanted_, std::nullopt);
        // The client's addresses are Windows-1252, as the engine's are.
        request.Url = Utf8ToWindows1252Lossy(wanted);
        request.Proxy = proxy_;
        request.MaxBodyBytes = MaxPageBytes;
        request.Limits.Total = LoadLimit;
        MemorySink body;
        client->SetReceiveSink(&body);
        bool loaded = false;
        try {
            client->Get(request);
            loaded = true;
        } catch (...) {
            // Shown as an empty view.
        }
        if (!alive) return;
        client->SetReceiveSink(nullptr);
        // Asked for another page meanwhile, or for a local file.
        if (wanted_ || location_ != wanted) continue;
        if (loaded) {
            setHtml(DecodePage(QByteArray::fromStdString(body.bytes)));
        } else {
            clear();
        }
    }
    loading_ = false;
}
