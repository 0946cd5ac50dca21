#pragma once

// An embedded HTML view: shows a local file, or an http page that it loads on its own through
// the programs' HTTP client. It keeps no history. With the keyboard focus it is framed with a
// dotted line, in the margin it keeps round its page.

#include <QTextBrowser>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/proxysettings.h"

class HttpClient;

class HtmlView : public QTextBrowser {
public:
    // A larger page is not shown.
    static constexpr qint64 MaxPageBytes = 4 << 20;
    // A page that takes longer is not shown.
    static constexpr std::chrono::seconds LoadLimit{20};

    explicit HtmlView(QWidget* parent = nullptr);
    ~HtmlView() override;

    // A local file path, or an http or https address (UTF-8 text), loaded once control is
    // back in the event loop; a page still loading is given up. Errors show only in the view
    // itself.
    void Navigate(const std::string& address);

    // The HTTP proxy of the pages it loads (an empty host: direct).
    void SetProxy(const ProxySettings& proxy) { proxy_ = proxy; }

    // What the view was last asked to show.
    const std::string& LocationUrl() const { return location_; }

    // Decodes an HTML page: UTF-8 when it is valid UTF-8, else Windows-1252.
    static QString DecodePage(const QByteArray& bytes);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Loads the addresses asked for, the last one shown.
    void Load();

    // Shared with a load in progress, which may outlive the view.
    std::shared_ptr<HttpClient> client_;
    std::optional<std::string> wanted_;  // the address to load next
    bool loading_ = false;
    ProxySettings proxy_;
    std::string location_;
};
