#pragma once

// The updater's window: it shows what the update session tells it (status line, progress bars,
// messages, the proxy panel after a failure) and relays the user's actions (the proxy settings,
// "Tenter à nouveau", closing the window). The update itself runs in UpdateSession.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/panels.h"
#include "platform/shapedbutton.h"
#include "updater/proxysettingsfile.h"
#include "updater/updatesession.h"

class TForm1 : public QWidget, private UpdateView {
public:
    static constexpr int ClientWidth = 551;
    static constexpr int ClientHeight = 410;

    explicit TForm1(UpdaterTimings timings = {});
    ~TForm1() override;

    // The start-up: shows the window, reads the command line and the proxy settings, and starts
    // the session's first check from the event loop. False when the program is to end without
    // running its message loop.
    bool FormCreate(const std::vector<std::string>& args);

    UpdateSession& Session() { return session_; }
    const ProxySettings& Proxy() const { return proxy_; }

    // The plain message box (UTF-8 text); how a test sees the messages.
    std::function<void(const std::string& text)> ShowMessageBox;
    // Ends the program.
    std::function<void()> OnTerminate;
    bool Ended() const { return ended_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowStatus(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowDownloadLength(uint64_t length) override;
    void ShowDownloadProgress(uint64_t received) override;
    void ShowInstalling() override;
    void ShowInstallProgress(uint64_t done, uint64_t total) override;
    void ShowRetryPanel() override;
    void SetLog(const std::vector<std::string>& lines) override;
    void AppendLog(const std::string& line) override;

    void LoadProxySettings();
    void LoadProxySettings(bool mayRewrite);
    void SaveProxySettings();
    void ApplySettingsFields(const ProxySettingsRead& read);
    ProxyPanelValues PanelValues() const;
    std::string SettingsFile() const;
    void ProxyOupasClick();
    void CheckIdtfHTTPClick();
    void IAeverButton1Click();  // "Tenter à nouveau"
    void Terminate();

    std::string programFolder_;
    std::unique_ptr<QLockFile> folderLock_;
    ProxySettings proxy_;
    bool ended_ = false;

    QLabel* LabelEtat;
    QLabel* Label2;
    QProgressBar* ProgressBar1;
    QProgressBar* ProgressBar2;
    QPlainTextEdit* DisplayMemo;
    Panel* pANELGlobProxy;
    QCheckBox* ProxyOupas;
    Panel* PanelPROXY;
    QLineEdit* EditProxy;
    QLineEdit* EditPort;
    QCheckBox* CheckIdtfHTTP;
    Panel* Panelsock;
    QLineEdit* utilisateur;
    QLineEdit* motdepasse;
    ShapedButton* IAeverButton1;

    UpdateSession session_;
};
