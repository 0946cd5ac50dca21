/*
 * Shows one modal message, with or without a cancel button and an input field, in a form reused
 * for every message. The constructor nests text, input and button panels inside a frame panel;
 * LayoutPanels places them again on every resize. ShowMessage sets the text, sizes the text panel
 * from DisplayedLineCount, places and shows the buttons for the kind, fixes the height, centres
 * the form and returns what exec returns. Frame margins are cached by Frame because some platforms
 * report them only while the window shows.
 */
#include "shell/UnitShowMess.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextLayout>
#include <QWindow>
#include <cmath>

#include "platform/qtextconvert.h"
#include "platform/windowplacement.h"

namespace {

constexpr int kTextMargin = 13;  // left margin of the text area
constexpr QColor kDesignFace{225, 225, 225};
constexpr QColor kDesignCaption{22, 68, 162};
constexpr QColor kMainWindowGrey{246, 246, 246};
constexpr int kCaptionLeft = 30;

// Nearest integer, halves to the even neighbour.
int RoundEven(double v) {
    // Under the default rounding mode std::nearbyint rounds halves to even: 205.5 gives 206 and
    // 204.5 gives 204.
    return static_cast<int>(std::nearbyint(v));
}

// Flat buttons with no picture until ApplyMainWindowLook gives them the main window's face and
// picture.
void DesignLook(ShapedButton* button) {
    button->SetFaceColours(kDesignFace, kDesignFace);
    button->SetPicture({});
    button->SetCaptionLeft(kCaptionLeft);
    button->SetCaptionColour(kDesignCaption);
}

}  // namespace

TMessForm::TMessForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QStringLiteral("Quenby Plixor"));
    setModal(true);
    resize(ClientWidth, 440);

    framePanel_ = new Panel(this, Qt::white);
    framePanel_->setObjectName(QStringLiteral("Panel1"));
    framePanel_->SetBevels(Panel::Bevel::Lowered, Panel::Bevel::Lowered);
    framePanel_->SetSingleBorder(true);

    textPanel_ = new Panel(framePanel_, Qt::white);
    textPanel_->setObjectName(QStringLiteral("Panel2"));
    textPanel_->setEnabled(false);  // takes neither focus nor input
    messageText_ = new QPlainTextEdit(textPanel_);
    messageText_->setObjectName(QStringLiteral("Memo1"));
    messageText_->setFrameShape(QFrame::NoFrame);
    messageText_->setReadOnly(true);
    messageText_->setAccessibleName(QStringLiteral("Message"));
    messageText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scroll bars: ShowMessage makes the text panel tall enough for every line.
    messageText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageText_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // With no margin, the text wraps at the same width that DisplayedLineCount measures.
    messageText_->document()->setDocumentMargin(0);
    QFont memoFont(QStringLiteral("MS Sans Serif"));
    memoFont.setPixelSize(13);
    memoFont.setBold(true);
    messageText_->setFont(memoFont);
    QPalette memoPalette = messageText_->palette();
    memoPalette.setColor(QPalette::Base, Qt::white);
    memoPalette.setColor(QPalette::Text, Qt::black);
    memoPalette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    // The text sits in a disabled panel and takes the disabled colours, which would otherwise grey
    // it.
    memoPalette.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    messageText_->setPalette(memoPalette);

    inputPanel_ = new Panel(framePanel_, Qt::white);
    inputPanel_->setObjectName(QStringLiteral("Panel3"));
    inputEdit_ = new QLineEdit(inputPanel_);
    inputEdit_->setObjectName(QStringLiteral("Edit1"));
    inputEdit_->setGeometry(40, 12, 345, 19);
    inputEdit_->setAccessibleName(QStringLiteral("Réponse"));

    buttonPanel_ = new Panel(framePanel_, Qt::white);
    buttonPanel_->setObjectName(QStringLiteral("Panel4"));
    QFont buttonFont(QStringLiteral("Tahoma"));
    buttonFont.setPixelSize(12);
    okButton_ = new ShapedButton(buttonPanel_);
    okButton_->setObjectName(QStringLiteral("OK"));
    okButton_->SetCaption(QStringLiteral("&Ok"));
    // The values given to done are what exec, and so ShowMessage, returns.
    connect(okButton_, &ShapedButton::clicked, this, [this] { done(1); });
    cancelButton_ = new ShapedButton(buttonPanel_);
    cancelButton_->setObjectName(QStringLiteral("Annuler"));
    cancelButton_->SetCaption(QStringLiteral("&Annuler"));
    connect(cancelButton_, &ShapedButton::clicked, this, [this] { done(2); });
    // Return in the field answers "&Ok"; Escape answers "&Annuler", as the close box does.
    connect(inputEdit_, &QLineEdit::returnPressed, this, [this] { done(1); });
    for (ShapedButton* button : {okButton_, cancelButton_}) {
        button->setFont(buttonFont);
        button->resize(ButtonWidth, 22);
        // Only the row is fixed here; ShowMessage sets each button's x by kind.
        button->move(button->x(), 17);
        DesignLook(button);
    }
    LayoutPanels();
}

void TMessForm::ApplyMainWindowLook(const QImage& buttonPicture) {
    QPalette p = palette();
    p.setColor(QPalette::Window, kMainWindowGrey);
    setPalette(p);
    for (ShapedButton* button : {okButton_, cancelButton_}) {
        button->SetFaceColours(kMainWindowGrey, kMainWindowGrey);
        button->SetPicture(buttonPicture);
        button->SetCaptionLeft(kCaptionLeft);
    }
}

int TMessForm::DisplayedLineCount(const QString& message) const {
    // The text area's width as the form lays it out, known before the form first shows.
    const double width = ClientWidth - 2 * framePanel_->BorderWidth() - kTextMargin;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    // Each line break starts a paragraph, and an empty paragraph still takes one line, so
    // "A\r\n\r\nB" counts at least 3.
    for (const QString& paragraph : message.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        QTextLayout layout(paragraph, messageText_->font());
        layout.setTextOption(option);
        layout.beginLayout();
        int pieces = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Each line is given the full width, and the layout breaks the text where that width
            // fills, so pieces counts the wrapped lines.
            line.setLineWidth(width);
            ++pieces;
        }
        layout.endLayout();
        lines += std::max(1, pieces);
    }
    return lines;
}

QMargins TMessForm::Frame() const {
    // Some platforms tell the frame only while the window shows: keep what was told.
    if (windowHandle() != nullptr && !windowHandle()->frameMargins().isNull())
        frame_ = windowHandle()->frameMargins();
    return frame_;
}

int TMessForm::FrameHeight() const {
    // The total of the top and bottom frame margins; FrameWidth does the same with left and right.
    return Frame().top() + Frame().bottom();
}

int TMessForm::FrameWidth() const {
    return Frame().left() + Frame().right();
}
int TMessForm::OuterHeight() const {
    return height() + FrameHeight();
}
int TMessForm::OuterWidth() const {
    return width() + FrameWidth();
}

void TMessForm::LayoutPanels() {
    framePanel_->setGeometry(rect());
    const int border = framePanel_->BorderWidth();
    const int inner = width() - 2 * border;
    int y = border + TopMargin;
    // The text panel keeps the height ShowMessage gave it. The input row follows it directly, and
    // the button row sits at the bottom whatever lies above.
    textPanel_->setGeometry(border, y, inner, textPanel_->height());
    messageText_->setGeometry(kTextMargin, 0, inner - kTextMargin, textPanel_->height());
    y += textPanel_->height();
    inputPanel_->setGeometry(border, y, inner, InputRowHeight);
    buttonPanel_->setGeometry(border, height() - border - ButtonRowHeight, inner, ButtonRowHeight);
}

void TMessForm::resizeEvent(QResizeEvent*) {
    LayoutPanels();
}

void TMessForm::reject() {
    // Escape and the close box answer 2, as "&Annuler" does.
    done(2);
}

int TMessForm::ShowMessage(const std::string& message, int kind) {
    // Creating the native window first lets Frame read its margins before the form first shows.
    if (windowHandle() == nullptr) create();  // the frame's size is known from here on
    const QString text = ToQString(message);
    messageText_->setPlainText(text);
    setAccessibleDescription(text);  // what a screen reader reads as the form shows
    // Fifteen pixels per displayed line plus 25: three lines give 70.
    textPanel_->resize(textPanel_->width(), DisplayedLineCount(text) * LineHeight + 25);

    okButton_->show();
    const int w = OuterWidth();
    const int b = okButton_->width();
    switch (kind) {
        case mkMessage:
            // The button is centred on the outer width: w 530 with b 119 gives 205.5, which rounds
            // to 206.
            okButton_->move(RoundEven((w - b) / 2.0), okButton_->y());
            cancelButton_->hide();
            inputPanel_->hide();
            break;
        case mkConfirm:
        case mkInput:
        case mkConfirmAlt:
            // A quarter and three quarters of the free width: with w 530 and b 119, 102.75 rounds
            // to 103 and 308.25 rounds to 308.
            okButton_->move(RoundEven((w - b) / 4.0), okButton_->y());
            cancelButton_->move(RoundEven((w - b) * 0.75), cancelButton_->y());
            cancelButton_->show();
            inputPanel_->setVisible(kind == mkInput);
            if (kind == mkInput) {
                inputEdit_->setText(preset_);
                inputEdit_->selectAll();
            }
            // The preset serves one question only, so the next question starts with an empty field
            // unless PresetInput is called again.
            preset_.clear();
            break;
        default:
            break;
    }
    const int outer = ButtonRowHeight + textPanel_->height() + 80;
    // The window's outer height is 63 + text panel + 80, so the frame is taken off the client
    // height: a text panel of 70 gives 213 outside. The explicit LayoutPanels call covers the case
    // where the size does not change and no resize event comes.
    setFixedSize(width(), outer - FrameHeight());
    LayoutPanels();

    if (isVisible()) hide();
    const QRect desk = AvailableAreaOf(*this);
    if (!desk.isEmpty()) {
        const QSize outer(OuterWidth(), OuterHeight());
        // Centred by its outer size, frame included, and kept within the free area.
        move(KeptWithin(desk, QRect(CentredOn(desk, outer), outer)));
    }
    if (kind == mkInput) {
        inputEdit_->setFocus();
    } else {
        okButton_->setFocus();
    }
    return exec();
}
