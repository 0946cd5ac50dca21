#pragma once

// The launcher: the program's first window. Half a second after it shows, it asks the maker's
// server whether a newer version exists, then either asks for the main window or shows the
// offer, from which the user starts the updater, skips the update (unless it is major) or quits.
// The program that owns it prepares the requests before showing it and answers its one demand,
// mainWindowWanted.

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/htmlview.h"
#include "platform/imageview.h"
#include "platform/panels.h"
#include "platform/shapedbutton.h"
#include "shell/serverrequest.h"
#include "shell/updateoffer.h"

class TMessForm;

// Writes the offer page in the first of the folders where it can be written; the path written,
// or an empty path when none could take it.
std::filesystem::path WriteOfferPage(const std::string& page,
                                     const std::vector<std::filesystem::path>& folders);

class TFormLaucher : public QWidget {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 650;
    static constexpr int ClientHeight = 531;
    static constexpr std::chrono::milliseconds StartDelay{500};

    using ProgramStarter = std::function<bool(const std::string& program, const std::string& parameters)>;

    // The check goes through requests, whose roots and proxy are set before the launcher shows.
    explicit TFormLaucher(ServerRequests& requests);

    // Hides the launcher for good and asks for the main window.
    void LaunchMainWindow();

    // Where the launcher's own messages show; none at first (a plain box shows them then).
    void SetMessageForm(TMessForm* form) { messForm_ = form; }

    // What the launcher works with outside itself, which tests replace: the running program
    // and its folder (ending with its separator, UTF-8), the folders where the offer page may go,
    // how a program starts (as the system shell does), and the delay between the first show
    // and the check.
    void SetProgramPlace(std::string programPath, std::string programDir);
    void SetOfferFolders(std::vector<std::filesystem::path> folders) { offerFolders_ = std::move(folders); }
    void SetProgramStarter(ProgramStarter start) { startProgram_ = std::move(start); }
    void SetStartDelay(std::chrono::milliseconds delay) { checkTimer_.setInterval(delay); }

    // The offer page last written; empty when none was.
    const std::filesystem::path& OfferPage() const { return offerPagePath_; }

signals:
    // The check is over and the user goes on to the analysis: the main window is wanted.
    void mainWindowWanted();
    // The program is to end: the updater was started, or the user quit.
    void ended();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    // The start-up sequence, once.
    void Timer1Timer();
    void CheckForUpdate();

    void IAeverButton3Click();  // "&Mettre à jour": starts the updater, ends the program
    void BouttonPasMAJClick();  // "&Ne pas mettre à jour"
    void IAeverButton2Click();  // "&Quitter"

    std::string programPath_;
    std::string programDir_;

    // Where the offer page goes: the working folder, else the user's cache folder.
    std::vector<std::filesystem::path> offerFolders_;
    std::filesystem::path offerPagePath_;

    QLabel* titleLabel_;
    QLabel* versionLabel_;
    QLabel* betaLabel_;
    ImageView* productPicture_;
    ShapedButton* quitButton_;
    Panel* offerPanel_;
    HtmlView* offerView_;
    ShapedButton* updateButton_;
    ShapedButton* skipUpdateButton_;
    QLabel* majorUpdateLabel_;
    QTimer checkTimer_;

    ProgramStarter startProgram_;

    void ShowOffer(const UpdateOffer& offer);
    void Terminate();

    ServerRequests& requests_;
    TMessForm* messForm_ = nullptr;
    bool started_ = false;
    bool ending_ = false;
};
