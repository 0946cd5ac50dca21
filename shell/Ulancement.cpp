/*
 * Runs the launcher, the program's first window, and the update check it starts. The constructor
 * builds a frameless window of fixed size with a hidden offer panel and centres it. On first show
 * a single-shot timer fires once, and CheckForUpdate posts to the server and reads the reply. With
 * no offer, or when the server fails, the launcher hides and emits mainWindowWanted. With an
 * offer, WriteOfferPage stores the page, and the panel shows it with its update, skip and quit
 * choices. Terminate sets ending_ and aborts the request, so a check still in flight returns
 * without acting.
 */
#include "shell/Ulancement.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStandardPaths>
#include <fstream>

#include "platform/application.h"
#include "platform/qtextconvert.h"
#include "platform/systemshell.h"
#include "platform/windowplacement.h"
#include "shell/Common.h"
#include "shell/UnitShowMess.h"
#include "shell/productinfo.h"
#include "text/windows1252.h"
#include "workspace/viewstyle.h"

namespace fs = std::filesystem;

namespace {

constexpr QColor kTitleBlue{0, 51, 153};
constexpr QColor kFaceTop{250, 250, 250};
constexpr QColor kFaceBottom{214, 220, 232};
constexpr QColor kCaption{22, 68, 162};

constexpr const char* kOfferNotWritten =
    "La page de la mise à jour ne peut pas être enregistrée sur ce poste. Quenby Ardentis va se fermer ; "
    "relancez-le depuis un dossier où vous pouvez écrire.";

// Encodes the folder the way Qt encodes file names, so the std path names the same file that Qt
// would open; ShowOffer turns it back with QFile::decodeName.
fs::path PathOf(const QString& folder) {
    return fs::path(QFile::encodeName(folder).toStdString());
}

// One button in the launcher's look; the caller names it and connects its click.
ShapedButton* LauncherButton(QWidget* parent, const QString& caption, QRect geometry) {
    auto* button = new ShapedButton(parent);
    button->SetCaption(caption);
    button->SetFaceColours(kFaceTop, kFaceBottom);
    button->SetCaptionColour(kCaption);
    button->setFont(ArialPixels(12, true));
    button->setGeometry(geometry);
    return button;
}

QLabel* Text(QWidget* parent, const QString& text, const QFont& font, const QColor& colour, QPoint at) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    label->move(at);
    // Sizing after the font is set makes the label exactly fit its text in that font.
    label->adjustSize();
    return label;
}

}  // namespace

// Tries the folders in order and stops at the first one where the page is written whole. For
// example, with a read-only working folder and a writable cache folder, the cache folder's copy is
// returned.
fs::path WriteOfferPage(const std::string& page, const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
        // An empty entry, as writableLocation gives when it knows no folder, is skipped rather
        // than resolved against the working folder.
        if (folder.empty()) continue;
        std::error_code ec;
        // A failure here is ignored: if the folder cannot be made, opening the file below fails as
        // well and the loop moves on.
        fs::create_directories(folder, ec);
        const fs::path file = folder / OfferPageName;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(page.data(), static_cast<std::streamsize>(page.size()));
        out.close();
        // The stream's state after close covers the open, the write and the close, so a partial
        // write also moves on to the next folder.
        if (out) return file;
    }
    return {};
}

TFormLaucher::TFormLaucher(ServerRequests& requests)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), requests_(requests) {
    setObjectName(QStringLiteral("FormLaucher"));
    setWindowTitle(QStringLiteral("Quenby Ardentis"));
    setFixedSize(ClientWidth, ClientHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // The default starter asks the system shell to open the updater; tests replace it through
    // SetProgramStarter.
    startProgram_ = ShellOpen;

    QFont title = ArialPixels(30, true);
    titleLabel_ = Text(this, QStringLiteral("Quenby Ardentis"), title, kTitleBlue, {24, 10});
    titleLabel_->setObjectName(QStringLiteral("LabelTitre"));
    versionLabel_ = Text(this, QStringLiteral("Version ") + QString::fromLatin1(ProductVersion),
                        ArialPixels(14), Qt::black, {28, 52});
    versionLabel_->setObjectName(QStringLiteral("LabelVersion"));
    QFont beta = ArialPixels(14, true);
    beta.setItalic(true);
    betaLabel_ = Text(this, QStringLiteral("VERSION BETA "), beta, Qt::red, {130, 52});
    betaLabel_->setObjectName(QStringLiteral("LabelBeta"));
    productPicture_ = new ImageView(this);
    productPicture_->setObjectName(QStringLiteral("ImageProduit"));
    productPicture_->SetPicture(QImage(QStringLiteral(":/pictures/produit.png")));
    // Placed at its natural size, taken from the loaded picture.
    productPicture_->setGeometry(QRect(QPoint(175, 130), productPicture_->Picture().size()));

    quitButton_ = LauncherButton(this, QStringLiteral("&Quitter"), {525, 18, 105, 28});
    quitButton_->setObjectName(QStringLiteral("IAeverButton2"));
    connect(quitButton_, &ShapedButton::clicked, this, [this] { IAeverButton2Click(); });

    offerPanel_ = new Panel(this, Qt::white);
    offerPanel_->setObjectName(QStringLiteral("PanelUPDATE"));
    offerPanel_->SetSingleBorder(true);
    offerPanel_->setGeometry(18, 80, 613, 441);
    offerView_ = new HtmlView(offerPanel_);
    offerView_->setObjectName(QStringLiteral("WebBrowser1"));
    offerView_->setGeometry(15, 15, 582, 337);
    offerView_->setAccessibleName(QStringLiteral("Nouvelle version"));
    updateButton_ = LauncherButton(offerPanel_, QStringLiteral("&Mettre à jour"), {60, 372, 200, 32});
    updateButton_->setObjectName(QStringLiteral("IAeverButton3"));
    connect(updateButton_, &ShapedButton::clicked, this, [this] { IAeverButton3Click(); });
    skipUpdateButton_ = LauncherButton(offerPanel_, QStringLiteral("&Ne pas mettre à jour"), {353, 372, 200, 32});
    skipUpdateButton_->setObjectName(QStringLiteral("BouttonPasMAJ"));
    connect(skipUpdateButton_, &ShapedButton::clicked, this, [this] { BouttonPasMAJClick(); });
    majorUpdateLabel_ = Text(offerPanel_,
                        QStringLiteral("Cette mise à jour \"majeure\" doit être réalisée.\n"
                                       "Cliquez sur \"Mettre à jour\"."),
                        ArialPixels(12, true), Qt::black, {353, 370});
    majorUpdateLabel_->setObjectName(QStringLiteral("LabelMajeure"));
    // In the place of "Ne pas mettre à jour", within the panel's margin (that of the page).
    majorUpdateLabel_->setWordWrap(true);
    // The label spans from its own x to the page view's right edge: 15 + 582 gives right() 596,
    // plus 1 is 597, minus 353 leaves 244. heightForWidth then gives the wrapped height of the two
    // lines at that width.
    const int labelWidth = offerView_->geometry().right() + 1 - majorUpdateLabel_->x();
    majorUpdateLabel_->setGeometry(majorUpdateLabel_->x(), majorUpdateLabel_->y(), labelWidth,
                              majorUpdateLabel_->heightForWidth(labelWidth));
    majorUpdateLabel_->hide();
    // Nothing of the offer shows until ShowOffer decides what the reply holds.
    offerPanel_->hide();

    checkTimer_.setInterval(StartDelay);
    checkTimer_.setSingleShot(true);
    connect(&checkTimer_, &QTimer::timeout, this, [this] { RunGuarded([this] { Timer1Timer(); }); });
    FormCreate();
}

void TFormLaucher::FormCreate() {
    programPath_ = QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString();
    // The trailing "/" becomes the native separator, so programDir_ ends with one as the header
    // requires; SetProgramPlace may replace both values later.
    programDir_ = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/").toStdString();
    offerFolders_ = {PathOf(QDir::currentPath()),
                    PathOf(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))};
    const QRect area = AvailableAreaOf(*this);
    // Centres the window on the screen's free area and keeps it inside; when no area is known the
    // window stays where it is.
    if (!area.isEmpty()) move(KeptWithin(area, QRect(area.center() - rect().center(), size())));
}

void TFormLaucher::SetProgramPlace(std::string programPath, std::string programDir) {
    programPath_ = std::move(programPath);
    programDir_ = std::move(programDir);
}

void TFormLaucher::showEvent(QShowEvent*) {
    // Hiding and showing again must not start a second check.
    if (started_) return;
    started_ = true;
    checkTimer_.start();
}

void TFormLaucher::paintEvent(QPaintEvent*) {
    // Without a frame of its own, a thin line keeps the window apart from what lies behind it.
    QPainter painter(this);
    painter.setPen(QColor(160, 168, 184));
    // A rectangle drawn with a one-pixel pen covers one pixel more than its size, so shrinking it
    // by one keeps the right and bottom lines inside the window: a width of 650 draws columns 0 to
    // 649.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFormLaucher::keyPressEvent(QKeyEvent* event) {
    // Escape declines the update offered, as "Ne pas mettre à jour" does; a major update
    // cannot be declined.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape is swallowed in every case, including when there is no offer or the update is
        // major, so it never reaches the parent handling.
        if (offerPanel_->isVisible() && skipUpdateButton_->isVisible()) skipUpdateButton_->Press();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormLaucher::Timer1Timer() {
    checkTimer_.stop();
    CheckForUpdate();
}

void TFormLaucher::CheckForUpdate() {
    ServerRequests& requests = requests_;
    // Drops any earlier reply, so only this request's answer is read.
    requests.ClearResponse();
    try {
        requests.PostRequest(requests.SiteRoot() + UpdateCheckScript, UpdateCheckBody());
    } catch (const HttpError& e) {
        // Terminate aborts the request, and the abort ends here as an error; once ending_ is set,
        // no message is shown and no window is launched.
        if (ending_) return;
        // A server that cannot be reached must not keep the user from the analysis: the
        // failure is told, then the program goes on as without an update.
        if (!requests.TimedOut()) ReportUnhandled(e.what());
        requests.ClearResponse();
        LaunchMainWindow();
        return;
    }
    if (ending_) return;
    const UpdateOffer offer = ReadUpdateOffer(requests.Response());
    requests.ClearResponse();
    if (!offer.offered) {
        LaunchMainWindow();
        return;
    }
    ShowOffer(offer);
}

void TFormLaucher::ShowOffer(const UpdateOffer& offer) {
    // If the page cannot be written anywhere, the user cannot see the offer, so the program ends
    // instead of going on.
    offerPagePath_ = WriteOfferPage(OfferPageText(offer), offerFolders_);
    if (offerPagePath_.empty()) {
        // The message dialog takes Windows-1252 text; characters it cannot hold are lost.
        ShowMessageDialog(messForm_, Utf8ToWindows1252Lossy(kOfferNotWritten), mkMessage);
        Terminate();
        return;
    }
    offerView_->Navigate(QFile::decodeName(offerPagePath_.string().c_str()).toStdString());
    // For a major update the label takes the skip button's place, and Escape then does nothing
    // because the skip button is hidden.
    skipUpdateButton_->setVisible(!offer.major);
    majorUpdateLabel_->setVisible(offer.major);
    offerPanel_->show();
    offerPanel_->raise();
    // Return or Space accepts the update; Tab goes on to the other buttons.
    setTabOrder(updateButton_, skipUpdateButton_);
    setTabOrder(skipUpdateButton_, quitButton_);
    updateButton_->setFocus(Qt::OtherFocusReason);
}

void TFormLaucher::LaunchMainWindow() {
    // Disabled and hidden before the signal, so no button of the launcher acts while the main
    // window comes up.
    setEnabled(false);
    hide();
    emit mainWindowWanted();
}

void TFormLaucher::IAeverButton3Click() {
    // Whether or not the updater starts, the program ends so that its files can be replaced.
    startProgram_(UpdaterFile(programDir_), UpdaterParameters(programPath_));
    Terminate();
}

void TFormLaucher::BouttonPasMAJClick() {
    LaunchMainWindow();
}

void TFormLaucher::IAeverButton2Click() {
    Terminate();
}

void TFormLaucher::Terminate() {
    // Set before the abort, so a check interrupted by it finds ending_ already true.
    ending_ = true;
    requests_.Abort();
    emit ended();
}
