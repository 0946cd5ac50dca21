/*
 * The updater's window builds a fixed-size form of absolutely placed widgets. It gives the update
 * session callbacks for messages, ending and releasing the folder, and shows the session's reports
 * as status text, two progress bars, a log and a proxy retry panel. FormCreate runs after
 * construction: it reads the command, moves into the program's folder, locks it and settles an
 * interrupted installation. It then loads the proxy settings file and only after that begins the
 * session. The proxy fields live in the panel's widgets, the settings file and proxy_, and proxy_
 * is handed to the session before each start or retry.
 */
#include "updater/Unit1.h"

#include <QCoreApplication>
#include <QDir>
#include <filesystem>

#include "platform/application.h"
#include "platform/installtransaction.h"
#include "platform/qtextconvert.h"
#include "platform/systemshell.h"
#include "platform/windowplacement.h"
#include "protocol/productfiles.h"
#include "protocol/serveraddress.h"
#include "text/windows1252.h"
#include "updater/updatercheck.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCaption = "Logiciel de mise a jour Morvane";
constexpr QColor kWindowGrey{0xD1, 0xD1, 0xD1};
constexpr QColor kPanelGrey{0xF3, 0xF3, 0xF3};

// An updater that has just replaced itself may still be ending.
constexpr int kLockWaitMilliseconds = 5000;
constexpr const char* kAlreadyRunning =
    "Une autre mise à jour de ce logiciel est déjà en cours. Attendez qu'elle se termine, puis retentez "
    "l'opération si besoin.";

constexpr const char* kNotRecovered =
    "Une mise à jour précédente a été interrompue et n'a pu être ni terminée ni annulée : le dossier du "
    "logiciel ne peut pas être modifié. Vérifiez les droits de ce dossier, puis relancez la mise à jour.";

QFont SansSerif(int pixels, bool bold = false) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* Caption(QWidget* parent, const QString& text, QPoint at) {
    auto* label = new QLabel(text, parent);
    label->move(at);
    label->adjustSize();
    return label;
}

QLineEdit* Edit(QWidget* parent, QRect geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(geometry);
    edit->setMaxLength(255);
    return edit;
}

QCheckBox* BoldCheckBox(QWidget* parent, const QString& text, QPoint at) {
    auto* box = new QCheckBox(text, parent);
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    box->move(at);
    box->adjustSize();
    return box;
}

}  // namespace

TForm1::TForm1(UpdaterTimings timings) : QWidget(nullptr), session_(*this, timings) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setFixedSize(ClientWidth, ClientHeight);
    move(KeptWithin(AvailableAreaOf(*this), QRect(QPoint(341, 52), size())));
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kWindowGrey);
    setPalette(grey);
    setAutoFillBackground(true);
    setFont(SansSerif(11));
    // Messages are UTF-8 in the program and are converted to Windows-1252 for PlainMessageBox,
    // with "?" for any character that has no byte there.
    ShowMessageBox = [this](const std::string& text) {
        PlainMessageBox(Utf8ToWindows1252Lossy(kCaption), Utf8ToWindows1252Lossy(text), this);
    };
    OnTerminate = [] { QCoreApplication::quit(); };
    // The updater's paths are the system's own 8-bit text, as its command line gave them.
    session_.StartProgram = ShellOpenLocal;
    // When the session ends, the form ends through Terminate, which runs OnTerminate at most once.
    session_.OnEnded = [this] { Terminate(); };
    // Destroying the QLockFile releases the lock, so the session can give up the folder through
    // this callback.
    session_.OnReleaseFolder = [this] { folderLock_.reset(); };

    LabelEtat = new QLabel(this);
    LabelEtat->setObjectName(QStringLiteral("LabelEtat"));
    LabelEtat->setFont(SansSerif(13, true));
    QPalette red = LabelEtat->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabelEtat->setPalette(red);
    LabelEtat->move(112, 56);
    Label2 = Caption(this, QStringLiteral("V %1 ").arg(QString::fromLatin1(UpdaterVersion)), {521, 396});

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(85, 88, 354, 22);
    // Both bars start at 0 to 100; ShowDownloadLength and ShowInstallProgress set the maximum they
    // actually use.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setGeometry(86, 139, 354, 22);
    ProgressBar2->setRange(0, 100);
    ProgressBar2->setTextVisible(false);
    ProgressBar2->hide();
    DisplayMemo = new QPlainTextEdit(this);
    DisplayMemo->setGeometry(80, 363, 361, 224);
    QFont courier(QStringLiteral("Courier New"));
    courier.setPixelSize(11);
    DisplayMemo->setFont(courier);
    DisplayMemo->setToolTip(QStringLiteral("This area show the activity with the host"));
    DisplayMemo->setReadOnly(true);
    DisplayMemo->hide();

    // The proxy panel nests three levels. ProxyOupas shows PanelPROXY with host and port, and
    // inside it CheckIdtfHTTP shows Panelsock with user and password. All of it stays hidden until
    // ShowRetryPanel.
    pANELGlobProxy = new Panel(this, kPanelGrey);
    pANELGlobProxy->setObjectName(QStringLiteral("pANELGlobProxy"));
    pANELGlobProxy->SetBevels(Panel::Bevel::None, Panel::Bevel::Lowered);
    pANELGlobProxy->setGeometry(40, 128, 449, 273);
    ProxyOupas = BoldCheckBox(pANELGlobProxy, QStringLiteral("Utiliser un proxy HTTP"), {16, 16});
    PanelPROXY = new Panel(pANELGlobProxy, kWindowGrey);
    PanelPROXY->setGeometry(48, 40, 369, 153);
    QLabel* proxyCaption = Caption(PanelPROXY, QStringLiteral("Proxy"), {40, 14});
    EditProxy = Edit(PanelPROXY, {99, 11, 169, 21});
    QLabel* portCaption = Caption(PanelPROXY, QStringLiteral("Port"), {40, 38});
    EditPort = Edit(PanelPROXY, {99, 35, 169, 21});
    CheckIdtfHTTP = BoldCheckBox(PanelPROXY, QStringLiteral("Identification nécessaire"), {16, 63});
    Panelsock = new Panel(PanelPROXY, kWindowGrey);
    Panelsock->setGeometry(7, 84, 313, 49);
    QLabel* userCaption = Caption(Panelsock, QStringLiteral("Utilisateur"), {16, 5});
    utilisateur = Edit(Panelsock, {96, 2, 169, 21});
    QLabel* passwordCaption = Caption(Panelsock, QStringLiteral("Mot de passe"), {16, 31});
    motdepasse = Edit(Panelsock, {96, 28, 169, 21});
    // Screen readers name each field by its caption.
    proxyCaption->setBuddy(EditProxy);
    portCaption->setBuddy(EditPort);
    userCaption->setBuddy(utilisateur);
    passwordCaption->setBuddy(motdepasse);
    IAeverButton1 = new ShapedButton(pANELGlobProxy);
    IAeverButton1->setObjectName(QStringLiteral("IAeverButton1"));
    IAeverButton1->SetCaption(QStringLiteral("Tenter à nouveau"));
    QFont times(QStringLiteral("Times New Roman"));
    times.setPixelSize(14);
    times.setBold(true);
    IAeverButton1->setFont(times);
    IAeverButton1->SetFaceColours(QColor(250, 250, 250), QColor(200, 206, 218));
    IAeverButton1->SetCornerRadius(10);
    IAeverButton1->setGeometry(128, 211, 151, 31);
    pANELGlobProxy->hide();
    // Found by these names (tests, accessibility tools).
    const std::pair<QWidget*, const char*> named[] = {
        {Label2, "Label2"},           {ProgressBar1, "ProgressBar1"}, {ProgressBar2, "ProgressBar2"},
        {DisplayMemo, "DisplayMemo"}, {ProxyOupas, "ProxyOupas"},     {PanelPROXY, "PanelPROXY"},
        {EditProxy, "EditProxy"},     {EditPort, "EditPort"},         {CheckIdtfHTTP, "CheckIdtfHTTP"},
        {Panelsock, "Panelsock"},     {utilisateur, "utilisateur"},   {motdepasse, "motdepasse"},
    };
    for (const auto& [widget, name] : named) widget->setObjectName(QString::fromLatin1(name));

    // The handlers are tied to clicked, which setChecked does not emit. For that reason
    // ApplySettingsFields sets visibility itself, and LoadProxySettings calls ProxyOupasClick
    // directly.
    QObject::connect(ProxyOupas, &QCheckBox::clicked, this,
                     [this] { RunGuarded([this] { ProxyOupasClick(); }); });
    QObject::connect(CheckIdtfHTTP, &QCheckBox::clicked, this,
                     [this] { RunGuarded([this] { CheckIdtfHTTPClick(); }); });
    connect(IAeverButton1, &ShapedButton::clicked, this,
            [this] { RunGuarded([this] { IAeverButton1Click(); }); });
    // Return in a field of the proxy panel tries again, as "Tenter à nouveau" does.
    for (QLineEdit* field : {EditProxy, EditPort, utilisateur, motdepasse}) {
        QObject::connect(field, &QLineEdit::returnPressed, this, [this] { IAeverButton1->Press(); });
    }
    ProgressBar1->setAccessibleName(QStringLiteral("Téléchargement"));
    ProgressBar2->setAccessibleName(QStringLiteral("Installation"));
    DisplayMemo->setAccessibleName(QStringLiteral("Échanges avec le serveur"));
}

TForm1::~TForm1() = default;

// ended_ makes ending happen once, since Terminate is reached from the session's end and from each
// failure in FormCreate.
void TForm1::Terminate() {
    if (ended_) return;
    ended_ = true;
    if (OnTerminate) OnTerminate();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Whatever runs is abandoned; the session then ends the program.
    RunGuarded([this] { session_.Cancel(); });
    QWidget::closeEvent(event);
}

bool TForm1::FormCreate(const std::vector<std::string>& args) {
    show();
    const CommandOutcome outcome = ReadUpdaterCommand(args);
    // ReadUpdaterCommand gives one of three outcomes: end without a word, a problem to report, or
    // the command to run.
    if (std::holds_alternative<EndSilently>(outcome)) {
        Terminate();
        return false;
    }
    if (const auto* problem = std::get_if<CommandProblem>(&outcome)) {
        ShowMessage(problem->message);
        Terminate();
        return false;
    }
    UpdaterCommand command = std::get<UpdaterCommand>(outcome);
    // A relative path is taken from where the updater starts, once, before it moves there.
    std::error_code ec;
    // A relative "prog.exe" becomes the current folder joined with prog.exe. Its parent is the
    // program folder: the lock file and settings file live there, and it becomes the current
    // directory.
    command.ProgramPath = fs::absolute(command.ProgramPath, ec).string();
    command.ProgramFolder = fs::path(command.ProgramPath).parent_path().string();
    programFolder_ = command.ProgramFolder;
    if (!QDir::setCurrent(QString::fromLocal8Bit(programFolder_))) {
        ShowMessage("Le dossier du logiciel \"" + programFolder_ +
                    "\" n'existe pas : la mise à jour ne peut pas se faire.");
        Terminate();
        return false;
    }
    // One update at a time in a product's folder: a second updater would write the same files.
    folderLock_ = std::make_unique<QLockFile>(
        QString::fromLocal8Bit((fs::path(programFolder_) / UpdaterLockFileName).string()));
    folderLock_->setStaleLockTime(0);
    // tryLock waits up to kLockWaitMilliseconds for another holder to let go. When that fails, the
    // QLockFile object is dropped before the message.
    if (!folderLock_->tryLock(kLockWaitMilliseconds)) {
        folderLock_.reset();
        ShowMessage(kAlreadyRunning);
        Terminate();
        return false;
    }
    // An installation interrupted here (the process killed, the machine stopped) is completed, or
    // undone, before anything else (its files read again while the window goes on).
    RecoveryOutcome recovered = RecoveryOutcome::Nothing;
    // The lambda writes recovered. ended_ is checked afterwards because closing the window during
    // recovery cancels the session, whose OnEnded runs Terminate.
    RunWhileTheWindowGoesOn([&] { recovered = RecoverInstallation(programFolder_); });
    if (ended_) return false;  // the window was closed meanwhile
    if (recovered == RecoveryOutcome::Failed) {
        folderLock_.reset();
        ShowMessage(kNotRecovered);
        Terminate();
        return false;
    }
    // Settings are read only after the folder is locked and recovered, and given to the session
    // before Begin, so the first check already uses them.
    LoadProxySettings();
    session_.SetProxy(proxy_);
    session_.Begin(command, SiteRoot() + UpdatePath);
    return true;
}

void TForm1::ShowStatus(const std::string& text) {
    LabelEtat->setText(QString::fromStdString(text));
    LabelEtat->adjustSize();  // the label tells screen readers its new text itself
}

void TForm1::ShowMessage(const std::string& text) {
    if (ShowMessageBox) ShowMessageBox(text);
}

void TForm1::ShowDownloadLength(uint64_t length) {
    // QProgressBar works in int, so a length over INT32_MAX is clamped. ShowDownloadProgress then
    // caps each received count at that maximum.
    ProgressBar1->setMaximum(static_cast<int>(std::min<uint64_t>(length, INT32_MAX)));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
}

void TForm1::ShowDownloadProgress(uint64_t received) {
    ProgressBar1->setValue(static_cast<int>(std::min<uint64_t>(received, ProgressBar1->maximum())));
}

void TForm1::ShowInstalling() {
    ProgressBar1->setValue(ProgressBar1->maximum());
    ProgressBar2->setValue(0);
    ProgressBar2->show();
}

void TForm1::ShowInstallProgress(uint64_t done, uint64_t total) {
    constexpr int kSteps = 1000;
    ProgressBar2->setMaximum(kSteps);
    // Work is scaled to 1000 steps so that large counts fit an int. For example, done 3 of total 8
    // gives 3 * 1000 / 8 = 375. done is capped at total, and a zero total shows 0 instead of
    // dividing by zero.
    ProgressBar2->setValue(total == 0 ? 0
                                      : static_cast<int>(std::min<uint64_t>(done, total) * kSteps / total));
    ProgressBar2->show();
}

void TForm1::ShowRetryPanel() {
    ProgressBar1->hide();
    ProgressBar2->hide();
    pANELGlobProxy->show();
    pANELGlobProxy->raise();
    IAeverButton1->setFocus(Qt::OtherFocusReason);  // Return or Space tries again
}

void TForm1::SetLog(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines) text << ToQString(line);
    DisplayMemo->setPlainText(text.join('\n'));
}

void TForm1::AppendLog(const std::string& line) {
    DisplayMemo->appendPlainText(ToQString(line));
}

std::string TForm1::SettingsFile() const {
    return (fs::path(programFolder_) / ProxySettingsFileName).string();
}

ProxyPanelValues TForm1::PanelValues() const {
    return {ProxyOupas->isChecked(), EditProxy->text().toStdString(), EditPort->text().toStdString(),
            utilisateur->text().toStdString(), motdepasse->text().toStdString()};
}

void TForm1::SaveProxySettings() {
    // A folder that cannot be written is not reported: the panel's values are used all the same.
    WriteProxySettingsFile(SettingsFile(), PanelValues());
}

void TForm1::LoadProxySettings() {
    LoadProxySettings(true);
}

void TForm1::LoadProxySettings(bool mayRewrite) {
    std::error_code ec;
    // A missing file is first written from the widgets' current values, so a first run creates it
    // with whatever the panel holds.
    if (!fs::exists(SettingsFile(), ec)) SaveProxySettings();
    const std::optional<std::string> bytes = ReadProxySettingsFile(SettingsFile());
    const ProxySettingsRead read = bytes ? ReadProxySettingsBytes(*bytes) : ProxySettingsRead{};
    ApplySettingsFields(read);
    // A read that lacks fields is rewritten from the panel, which now holds the fields read plus
    // its own values for the rest. It is then read again with mayRewrite false, so at most one
    // rewrite happens.
    if (!read.complete && mayRewrite) {
        // Rewritten from the panel and read once more; a file that cannot be written is not
        // tried again.
        SaveProxySettings();
        LoadProxySettings(false);
        return;
    }
    // This runs even without a click, because setChecked fires none, and it also clears
    // proxy_.Host while the proxy is off.
    ProxyOupasClick();
}

void TForm1::ApplySettingsFields(const ProxySettingsRead& read) {
    const auto& fields = read.fields;
    // Fields are 0 the use-proxy flag (true only for the exact text "VRAI"), 1 host, 2 port, 3
    // user and 4 password. A missing field leaves both its widget and proxy_ unchanged.
    if (fields[0]) {
        ProxyOupas->setChecked(*fields[0] == "VRAI");
        PanelPROXY->setVisible(ProxyOupas->isChecked());
    }
    if (fields[1]) {
        EditProxy->setText(QString::fromStdString(*fields[1]));
        proxy_.Host = *fields[1];
    }
    if (fields[2]) {
        EditPort->setText(QString::fromStdString(*fields[2]));
        proxy_.Port = *fields[2];
    }
    if (fields[3]) {
        utilisateur->setText(QString::fromStdString(*fields[3]));
        proxy_.User = utilisateur->text().toStdString();
    }
    if (fields[4]) {
        motdepasse->setText(QString::fromStdString(*fields[4]));
        proxy_.Password = motdepasse->text().toStdString();
    }
}

void TForm1::ProxyOupasClick() {
    PanelPROXY->setVisible(ProxyOupas->isChecked());
    // The host stays empty while the box is unchecked; port, user and password keep their values.
    proxy_.Host = ProxyOupas->isChecked() ? EditProxy->text().toStdString() : std::string();
}

void TForm1::CheckIdtfHTTPClick() {
    // This only shows or hides the user and password fields; proxy_ keeps its values whatever the
    // box says.
    Panelsock->setVisible(CheckIdtfHTTP->isChecked());
}

void TForm1::IAeverButton1Click() {
    // Only after a failure: never while a check, a download or an installation runs.
    if (!session_.CanRetry()) return;
    // The panel's values are written and then read back, so proxy_ holds what the file now holds.
    // SetProxy comes before Retry so that the new attempt uses them.
    SaveProxySettings();
    LoadProxySettings();
    pANELGlobProxy->hide();
    session_.SetProxy(proxy_);
    session_.Retry();
}
