// The message dialog, driven through its real buttons.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

#include "platform/application.h"
#include "platform/qtextconvert.h"
#include "platform/systemshell.h"
#include "shell/Common.h"
#include "shell/UnitShowMess.h"
#include "tests/support/accessibility.h"
#include "tests/support/guitesting.h"
#include "text/windows1252.h"

namespace {

// Snapshot of the dialog taken while it is open; the -1 and false defaults stay only if the modal
// callback never ran.
struct Seen {
    int panel2 = -1;
    int outer = -1;
    bool annulerVisible = false;
    bool inputVisible = false;
    int okLeft = -1;
    int annulerLeft = -1;
    QString input;
};

// Shows a message, notes the dialog's state while it is open, and closes it by clicking
// closeWith (nullptr: the caption's close box).
Seen Show(TMessForm& form, const std::string& message, int kind, int& result,
          std::function<QWidget*(TMessForm&)> closeWith, std::function<void(TMessForm&)> meanwhile = {}) {
    Seen seen;
    // The callback runs while ShowMessageDialog is in its modal loop, so the values are read for
    // this message's layout before the click below ends the dialog.
    const auto watch = WhenModal([&](QWidget*) {
        seen = {Named<Panel>(&form, "Panel2")->height(),
                form.OuterHeight(),
                Named<ShapedButton>(&form, "Annuler")->isVisible(),
                Named<Panel>(&form, "Panel3")->isVisible(),
                Named<ShapedButton>(&form, "OK")->x(),
                Named<ShapedButton>(&form, "Annuler")->x(),
                Named<QLineEdit>(&form, "Edit1")->text()};
        // meanwhile runs after the snapshot, so text typed there does not appear in seen.input;
        // KindsButtonsAndResults relies on that.
        if (meanwhile) meanwhile(form);
        // A null closeWith, or one that returns nullptr, falls through to form.close(), which
        // stands for the caption's close box.
        if (QWidget* button = closeWith ? closeWith(form) : nullptr) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            form.close();
        }
    });
    // This blocks until the callback closes the form; the answer goes out through result because
    // the return value carries the snapshot.
    result = ShowMessageDialog(&form, message, kind);
    return seen;
}

QWidget* Ok(TMessForm& f) {
    return Named<ShapedButton>(&f, "OK");
}
QWidget* Cancel(TMessForm& f) {
    return Named<ShapedButton>(&f, "Annuler");
}

}  // namespace

TEST(MessageDialog, TheFirstMessageIsAsTallAsTheNext) {
    TMessForm form;
    // The message is turned into Windows-1252 bytes, the form the dialog's std::string takes here,
    // so the accented characters are counted as the dialog will display them.
    const std::string line = *Utf8ToWindows1252("Le fichier de la mise à jour ne peut pas être écrit ici.");
    // Counted before the form ever showed, with the width it will have.
    EXPECT_EQ(form.DisplayedLineCount(ToQString(line)), 1);
    int result = 0;
    const Seen first = Show(form, line, mkMessage, result, Ok);
    // A second showing on the same form: the first showing must be laid out like every later one,
    // so the outer heights must match.
    const Seen second = Show(form, line, mkMessage, result, Ok);
    // 40 is one line's Panel2 height; with three lines it is 70, so each line adds 15 to a base of
    // 25.
    EXPECT_EQ(first.panel2, 40);
    EXPECT_EQ(first.outer, second.outer);
}

TEST(MessageDialog, HeightFollowsTheDisplayedLines) {
    TMessForm form;
    int result = 0;
    Seen one = Show(form, "Une ligne.", mkMessage, result, Ok);
    EXPECT_EQ(one.panel2, 40);
    // The outer height moves with Panel2: 183 − 40 leaves 143 for the rest, and 143 + 70 gives the
    // 213 below.
    EXPECT_EQ(one.outer, 183);
    Seen three = Show(form, "Un\r\ndeux\r\ntrois", mkMessage, result, Ok);
    EXPECT_EQ(three.panel2, 70);
    EXPECT_EQ(three.outer, 213);
    // An empty message still gets one line's height, 40, not the bare 25.
    Seen empty = Show(form, "", mkMessage, result, Ok);
    EXPECT_EQ(empty.panel2, 40);

    // A line wider than the text area is displayed, and counted, as two.
    std::string longLine;
    while (form.DisplayedLineCount(QString::fromStdString(longLine)) < 2) longLine += "mot ";
    // longLine grows by one word until it just wraps, so it is two displayed lines and Panel2 is 2
    // × 15 + 25 = 55.
    Seen wrapped = Show(form, longLine, mkMessage, result, Ok);
    EXPECT_EQ(wrapped.panel2, 2 * 15 + 25);
    // A plain \n after the wrapped line adds a third line, as \r\n does above.
    EXPECT_EQ(form.DisplayedLineCount(QString::fromStdString(longLine + "\nfin")), 3);
}

TEST(MessageDialog, KindsButtonsAndResults) {
    TMessForm form;
    int result = -1;
    Seen message = Show(form, "Information", mkMessage, result, Ok);
    // mkMessage answers 1 through OK, and only OK is shown.
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(message.annulerVisible);
    EXPECT_FALSE(message.inputVisible);
    const int w = form.OuterWidth();  // 519 and the frame
    // With one button, OK is centred in the width left after 119: (w − 119) / 2, rounded by
    // nearbyint, e.g. 527 gives 204.
    EXPECT_EQ(message.okLeft, static_cast<int>(std::nearbyint((w - 119) / 2.0)));

    // Annuler answers 2; with two buttons they sit at a quarter and three quarters of the free
    // width, e.g. 400 free gives 100 and 300.
    Seen confirm = Show(form, "Continuer ?", mkConfirm, result, Cancel);
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(confirm.annulerVisible);
    EXPECT_FALSE(confirm.inputVisible);
    EXPECT_EQ(confirm.okLeft, static_cast<int>(std::nearbyint((w - 119) / 4.0)));
    EXPECT_EQ(confirm.annulerLeft, static_cast<int>(std::nearbyint((w - 119) * 0.75)));

    // mkConfirmAlt also answers 1 through OK; its layout is not checked here.
    Show(form, "Continuer ?", mkConfirmAlt, result, Ok);
    EXPECT_EQ(result, 1);

    // The text is typed after the snapshot, so input.input is the field as the dialog opened
    // (empty), while Edit1 still holds "Marie" after the dialog closes.
    Seen input = Show(form, "Votre nom :", mkInput, result, Ok, [](TMessForm& f) {
        QTest::keyClicks(Named<QLineEdit>(&f, "Edit1"), QStringLiteral("Marie"));
    });
    EXPECT_TRUE(input.inputVisible);
    EXPECT_EQ(input.input, "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Named<QLineEdit>(&form, "Edit1")->text(), "Marie");

    // A kind above 3 keeps the input row and the typed text; kind 0 hides it again.
    Seen other = Show(form, "Autre", 7, result, Ok);
    EXPECT_TRUE(other.inputVisible);
    EXPECT_EQ(other.input, "Marie");
    Seen again = Show(form, "Message", mkMessage, result, Ok);
    EXPECT_FALSE(again.inputVisible);
}

TEST(MessageDialog, TheCloseBoxGivesTwoForEveryKind) {
    TMessForm form;
    // Closing without a button gives 2 whatever the kind, the same answer as Annuler.
    for (const int kind : {mkMessage, mkConfirm, mkInput, mkConfirmAlt}) {
        int result = -1;
        Show(form, "Fermer", kind, result, nullptr);
        EXPECT_EQ(result, 2) << kind;
    }
}

// By keys alone: the focus on "&Ok" (on the field when there is one), Return and Space answer
// "&Ok", Escape answers as "&Annuler" and the close box do; a screen reader reads the message.
TEST(MessageDialog, KeysAndWhatAScreenReaderHears) {
    // Each case gives the kind, the key sent to the focused widget, the expected answer, and the
    // accessible name the focus must have: "Réponse" on the input field, "Ok" otherwise.
    const struct {
        int kind;
        Qt::Key key;
        int result;
        const char* focus;
    } cases[] = {
        {mkMessage, Qt::Key_Return, 1, "Ok"},    {mkMessage, Qt::Key_Escape, 2, "Ok"},
        {mkConfirm, Qt::Key_Space, 1, "Ok"},     {mkConfirm, Qt::Key_Escape, 2, "Ok"},
        {mkInput, Qt::Key_Return, 1, "Réponse"}, {mkInput, Qt::Key_Escape, 2, "Réponse"},
    };
    TMessForm form;
    for (const auto& c : cases) {
        // Tags each failure with the kind number and the key's name.
        SCOPED_TRACE(std::to_string(c.kind) + " " + QKeySequence(c.key).toString().toStdString());
        Heard dialog;
        Heard focus;
        QStringList nameless;  // the texts and buttons of the box a screen reader finds without a name
        const auto watch = WhenModal([&](QWidget* modal) {
            dialog = HeardOf(modal);
            focus = HeardOf(modal->focusWidget());
            // Every shown field, static text or button whose accessible name is empty is listed by
            // objectName; the check after the dialog closes wants the list empty.
            for (QAccessibleInterface* control : ShownControls(modal)) {
                const QAccessible::Role role = control->role();
                if ((role == QAccessible::EditableText || role == QAccessible::StaticText ||
                     role == QAccessible::Button) &&
                    control->text(QAccessible::Name).isEmpty())
                    nameless << control->object()->objectName();
            }
            // With mkInput the focus is on the field, so the text is typed there and the key is
            // sent to the field itself, which must still let Return and Escape answer the dialog.
            if (c.kind == mkInput) TypeText(modal->focusWidget(), "Marie");
            QTest::keyClick(modal->focusWidget(), c.key);
        });
        EXPECT_EQ(ShowMessageDialog(&form, "Continuer ?", c.kind), c.result);
        // The dialog's accessible description carries the message itself.
        EXPECT_EQ(dialog.description, "Continuer ?");
        EXPECT_EQ(focus.name, QString::fromUtf8(c.focus));
        EXPECT_EQ(nameless.join(", ").toStdString(), "");
        if (c.kind == mkInput) {
            EXPECT_EQ(form.InputText(), "Marie");
        }
    }
    // Annuler is checked after the loop, on the form, because in these cases the focus never lands
    // on it.
    EXPECT_EQ(HeardOf(Named<ShapedButton>(&form, "Annuler")).name, "Annuler");
    EXPECT_EQ(HeardOf(Named<ShapedButton>(&form, "Annuler")).role, QAccessible::Button);
}

TEST(MessageDialog, LooksBeforeAndAfterTheMainWindow) {
    TMessForm form;
    // Before ApplyMainWindowLook, OK has a grey face, a blue caption, no picture and its caption
    // at 30; afterwards the faces and the window background turn lighter and Annuler gets a
    // picture.
    EXPECT_EQ(Named<ShapedButton>(&form, "OK")->FaceTop(), QColor(225, 225, 225));
    EXPECT_EQ(Named<ShapedButton>(&form, "OK")->CaptionColour(), QColor(22, 68, 162));
    EXPECT_FALSE(Named<ShapedButton>(&form, "OK")->HasPicture());
    EXPECT_EQ(Named<ShapedButton>(&form, "OK")->CaptionLeft(), 30);
    EXPECT_EQ(form.windowTitle(), "Quenby Plixor");
    form.ApplyMainWindowLook(QImage(4, 4, QImage::Format_RGB32));
    EXPECT_EQ(Named<ShapedButton>(&form, "OK")->FaceTop(), QColor(246, 246, 246));
    EXPECT_TRUE(Named<ShapedButton>(&form, "Annuler")->HasPicture());
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(246, 246, 246));
}

TEST(MessageDialog, WithoutTheFormAPlainBoxShowsTheMessage) {
    QString shown;
    const auto watch = WhenModal([&](QWidget* modal) {
        // Without a form, a plain QMessageBox shows the message prefixed with "EXCEPT:", and the
        // answer is 0, not the form's 1 or 2.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) shown = box->text();
        modal->close();
    });
    EXPECT_EQ(ShowMessageDialog(nullptr, "Fichier introuvable", mkMessage), 0);
    EXPECT_EQ(shown, "EXCEPT:Fichier introuvable");
}

TEST(ErrorBox, IsWideEnoughForItsTitleAndItsText) {
    // The display name is global to the application, so it is saved here and restored at the end;
    // both boxes take their title from it.
    const QString name = QApplication::applicationDisplayName();
    QApplication::setApplicationDisplayName(QStringLiteral("Quenby Ardentis"));
    struct Box {
        QString title;
        int width = 0;
        bool textFits = false;
    };
    // Shows a box, notes its size and whether its texts show whole, and closes it.
    const auto see = [](const std::function<void()>& show) {
        Box box;
        const auto watch = WhenModal([&](QWidget* modal) {
            box.title = modal->windowTitle();
            box.width = modal->width();
            box.textFits = true;
            for (const QLabel* label : modal->findChildren<QLabel*>()) {
                if (!label->isVisible() || label->text().isEmpty()) continue;
                // A wrapping label shows whole if its height for its current width fits its
                // height; a single-line one if its preferred width fits its width; each must also
                // lie inside the box.
                const bool whole = label->wordWrap()
                                       ? label->heightForWidth(label->width()) <= label->height()
                                       : label->sizeHint().width() <= label->width();
                box.textFits = box.textFits && whole && modal->rect().contains(label->geometry());
            }
            modal->close();
        });
        show();
        return box;
    };
    // A short, a one-character and a long message, each shown through both box functions.
    for (const std::string message : {"Connexion impossible", "x",
                                      "La connexion au serveur 127.0.0.1:8041 est impossible : aucun "
                                      "programme n'y attend de connexion."}) {
        for (const Box& box : {see([&] { Application::ShowExceptionBox(message); }),
                               see([&] { PlainMessageBox("Quenby Ardentis", message); })}) {
            EXPECT_EQ(box.title, "Quenby Ardentis");
            EXPECT_GE(box.width, MessageBoxMinimumWidth(box.title)) << message;
            EXPECT_TRUE(box.textFits) << message;
        }
    }
    // The minimum width is strictly more than the title's text width in the application font.
    EXPECT_GT(MessageBoxMinimumWidth(QStringLiteral("Quenby Ardentis")),
              QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Quenby Ardentis")));
    QApplication::setApplicationDisplayName(name);
}

TEST(QtDialogs, SpeakFrenchAsTheProgramDoes) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Titre"), QStringLiteral("Texte"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    // Qt's own button texts must come out in French; the accelerator sign is removed before
    // comparing.
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), "Annuler");
    // The export's file dialog, as Qt draws it.
    QFileDialog dialog;
    // Only the non-native dialog builds Qt's own widgets, so the named tool button can be found.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* newFolder = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton"));
    ASSERT_NE(newFolder, nullptr);
    EXPECT_EQ(newFolder->toolTip(), "Créer un nouveau dossier");
}
