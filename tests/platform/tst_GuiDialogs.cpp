// SPDX-License-Identifier: MIT
// The real message and input boxes, driven offscreen: caption, text, icon,
// German button texts, the answer for each button, the hidden input mode.
#include "platform/GuiDialogs.h"
#include "support/ModalShown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace parcelo::platform;
using parcelo::test::whenModalShown;

// Registers the enums as metatypes, so that the data tables can hold them as columns and QFETCH
// can read them back. The macro belongs at global scope, hence the full names.
Q_DECLARE_METATYPE(parcelo::platform::MsgButtons)
Q_DECLARE_METATYPE(parcelo::platform::MsgIcon)
Q_DECLARE_METATYPE(parcelo::platform::MsgResult)

namespace {

// Matches on the text without its mnemonic marker; text() returns a copy, so stripping the
// ampersand leaves the button unchanged. Returns nullptr if no button matches, and the caller then
// clicks nothing.
QAbstractButton *buttonWithText(QWidget *box, const QString &text)
{
    for (QAbstractButton *b : box->findChildren<QAbstractButton *>()) {
        if (b->text().remove(u'&') == text)
            return b;
    }
    return nullptr;
}

} // namespace

// Drives blocking dialogs from inside: each case hands whenModalShown a callback before it opens
// the dialog, and the callback records what is shown and then answers. The comparisons wait until
// the dialog has returned, because a failing QCOMPARE in the callback would leave only the
// callback, not the test.
class TestGuiDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void messageBox_data();
    void messageBox();
    void inputBox_data();
    void inputBox();
};

void TestGuiDialogs::initTestCase()
{
    // Done before every other case, since the rows below expect German button texts.
    QVERIFY(installGermanTranslations());
    QVERIFY(installGermanTranslations()); // a second call keeps the one translator
}

void TestGuiDialogs::messageBox_data()
{
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<MsgIcon>("icon");
    QTest::addColumn<QString>("press"); // button text without the mnemonic, or "Escape"
    // Rows give these in sorted order, because the callback sorts what it finds.
    QTest::addColumn<QStringList>("buttonTexts");
    QTest::addColumn<int>("qtIcon");
    QTest::addColumn<MsgResult>("result");

    QTest::newRow("OK, stop") << MsgButtons::Ok << MsgIcon::Stop << "OK" << QStringList{"OK"}
                              << int(QMessageBox::Critical) << MsgResult::Ok;
    QTest::newRow("OK, exclamation") << MsgButtons::Ok << MsgIcon::Exclamation << "OK" << QStringList{"OK"}
                                     << int(QMessageBox::Warning) << MsgResult::Ok;
    // Escape on a box with a single OK button still answers Ok; with Ja and Nein, in the last row,
    // it answers No.
    QTest::newRow("OK, no icon, escape") << MsgButtons::Ok << MsgIcon::None << "Escape" << QStringList{"OK"}
                                         << int(QMessageBox::NoIcon) << MsgResult::Ok;
    QTest::newRow("Ja") << MsgButtons::YesNo << MsgIcon::Question << "Ja" << QStringList{"Ja", "Nein"}
                        << int(QMessageBox::Question) << MsgResult::Yes;
    QTest::newRow("Nein") << MsgButtons::YesNo << MsgIcon::Question << "Nein" << QStringList{"Ja", "Nein"}
                          << int(QMessageBox::Question) << MsgResult::No;
    QTest::newRow("Yes/No, escape is No") << MsgButtons::YesNo << MsgIcon::None << "Escape" << QStringList{"Ja", "Nein"}
                                          << int(QMessageBox::NoIcon) << MsgResult::No;
}

void TestGuiDialogs::messageBox()
{
    QFETCH(MsgButtons, buttons);
    QFETCH(MsgIcon, icon);
    QFETCH(QString, press);
    QFETCH(QStringList, buttonTexts);
    QFETCH(int, qtIcon);
    QFETCH(MsgResult, result);

    QString title, text;
    QStringList texts;
    bool topLevel = false;
    // No QMessageBox icon has the value -1, so a callback that never reaches the box fails the
    // icon comparison, even in the rows that expect NoIcon.
    int shownIcon = -1;
    // Has to be set up before messageBox(), which returns only once the box is closed. The locals
    // captured by reference outlive that call.
    whenModalShown([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        topLevel = box->isWindow() && !box->parentWidget();
        shownIcon = box->icon();
        for (QAbstractButton *b : box->buttons())
            texts << b->text().remove(u'&');
        // Makes the comparison independent of the order in which the box lists its buttons.
        texts.sort();
        // The answer comes last, after everything has been read from the open box.
        if (press == u"Escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (QAbstractButton *b = buttonWithText(box, press))
            b->click();
    });
    GuiDialogs dialogs;
    // Each carriage return has to arrive as a line feed, so "\r\r" becomes "\n\n", while the angle
    // brackets must stay in the text as they are.
    const MsgResult got = dialogs.messageBox("Error in Timer1: <kaputt>\r\rPath: F:\\JOHN", "Email", buttons, icon);
    QCOMPARE(got, result);
    QCOMPARE(title, QString("Email"));
    QCOMPARE(text, QString("Error in Timer1: <kaputt>\n\nPath: F:\\JOHN"));
    QVERIFY(topLevel);
    QCOMPARE(shownIcon, qtIcon);
    QCOMPARE(texts, buttonTexts);
}

void TestGuiDialogs::inputBox_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("expected");

    QTest::newRow("typed and OK") << false << true << "JOHN";
    QTest::newRow("hidden") << true << true << "JOHN";
    // JOHN is typed here too, so the empty result shows that cancelling discards the input.
    QTest::newRow("cancelled") << false << false << "";
}

void TestGuiDialogs::inputBox()
{
    QFETCH(bool, hidden);
    QFETCH(bool, accept);
    QFETCH(QString, expected);

    QString title, label;
    QStringList buttonTexts;
    // Starts as Normal, so the hidden row passes only if the callback really saw Password.
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    whenModalShown([&](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        if (!dialog)
            return;
        title = dialog->windowTitle();
        label = dialog->labelText();
        auto *edit = dialog->findChild<QLineEdit *>();
        if (!edit)
            return;
        echo = edit->echoMode();
        for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
            buttonTexts << b->text().remove(u'&');
        buttonTexts.sort();
        QTest::keyClicks(edit, "JOHN");
        // Both keys go to the line edit: Return accepts the dialog from there, Escape rejects it.
        QTest::keyClick(edit, accept ? Qt::Key_Return : Qt::Key_Escape);
    });
    GuiDialogs dialogs;
    QCOMPARE(dialogs.inputBox("Bitte Benutzer-ID eingeben:", "Email", hidden), expected);
    QCOMPARE(title, QString("Email"));
    QCOMPARE(label, QString("Bitte Benutzer-ID eingeben:"));
    QCOMPARE(echo, hidden ? QLineEdit::Password : QLineEdit::Normal);
    QCOMPARE(buttonTexts, (QStringList{"Abbrechen", "OK"}));
}

QTEST_MAIN(TestGuiDialogs)
#include "tst_GuiDialogs.moc"
