// SPDX-License-Identifier: MIT
// Display preferences of the main window: the colour table applied at
// creation, the 8514 fonts, the fixed-font toggle and the colour menu, which
// writes the options file and answers with its box.
#include "dialogs/WindowHelpers.h"
#include "mainwindow/DisplayPreferences.h"
#include "mainwindow/MailBoxFixture.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "store/Records.h"
#include "support/PermissionsBind.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <cerrno>
#include <unistd.h>

using namespace parcelo;
using parcelo::test::MailBoxFixture;

// The fault step is a data column in colourMenuWriteFails, and addColumn and QFETCH carry their
// values through QMetaType. The macro specialises a Qt template, so it has to stand at global
// scope, outside any namespace.
Q_DECLARE_METATYPE(parcelo::platform::FileSystem::FaultStep)

namespace {

// Reads the palette the widget ends up with, whether a colour was set on it or inherited. The role
// has to match the widget: Base and Text for the list and the pane, WindowText for labels, Window
// for the central widget.
QColor colourOf(const QWidget *w, QPalette::ColorRole role)
{
    return w->palette().color(role);
}

// Joins the names of the ticked colour items, so one comparison with a single name also proves the
// ticks exclusive: a tick left behind would give "ColorDefault,ColorReds", and no tick at all an
// empty string.
QString tickedItems(MailBox &mb)
{
    QStringList on;
    for (QAction *a : {mb.ColorDefault, mb.ColorReds, mb.ColorGreens, mb.ColorBlues})
        if (a->isChecked())
            on << a->objectName();
    return on.join(u',');
}

// The answer depends on the item chosen: standard, red and green answer with this English text,
// blue with the German one below.
const QString kEnglish =
    QStringLiteral("Your color preference has been set and will take effect the next time you run Parcelo.");
const QString kGerman = QStringLiteral("Ihre Farbeinstellungen werden beim nächsten Start von Email aktiviert.");

} // namespace

// Each test builds its own MailBoxFixture, puts the options into f.s() and then calls f.create(),
// since the colours and fonts are settled while the window is created. Tests that expect a box
// announce it with expectMessage before the command and ask dialogs().ok() after it, because the
// box is answered while the command runs.
class TestDisplayPreferences : public QObject
{
    Q_OBJECT

private slots:
    void colourSchemeAtCreation_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("listBackground");
        QTest::addColumn<QColor>("listText");
        QTest::addColumn<QColor>("paneBackground");
        QTest::addColumn<QColor>("paneText");
        QTest::addColumn<QColor>("labelText");
        QTest::addColumn<quint32>("highlight");
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<bool>("colourMenuEnabled");

        const QColor grey(192, 192, 192), cyan(0, 255, 255), darkGrey(128, 128, 128), black(0, 0, 0),
            white(255, 255, 255);
        // The list's text keeps the system's window-text colour unless a scheme sets it.
        const QColor systemText = QPalette().color(QPalette::Text);
        QTest::newRow("0 standard") << 0 << grey << cyan << systemText << darkGrey << cyan << black << 0xFFFFFFu
                                    << "ColorDefault" << true;
        // No menu item stands for scheme 1, so ColorDefault keeps the tick, and this is the one
        // row where the colour menu is disabled.
        QTest::newRow("1 black and white")
            << 1 << white << white << systemText << black << white << black << 0x000000u << "ColorDefault" << false;
        QTest::newRow("2 reds") << 2 << QColor(128, 0, 0) << QColor(255, 0, 0) << systemText << darkGrey
                                << QColor(255, 0, 0) << black << 0xFF00FFu << "ColorReds" << true;
        QTest::newRow("3 greens") << 3 << QColor(0, 128, 0) << QColor(0, 255, 0) << systemText << darkGrey
                                  << QColor(0, 255, 0) << black << 0xFFFF00u << "ColorGreens" << true;
        // The only scheme here that changes the text of the list and of the labels; both turn
        // white against the dark blue.
        QTest::newRow("4 blues") << 4 << QColor(0, 0, 128) << QColor(0, 0, 255) << white << darkGrey
                                 << QColor(0, 0, 255) << white << 0x00FFFFu << "ColorBlues" << true;
        // A number without a scheme leaves the window in its standard colours and the highlight at
        // the value the test put in, where row 0 overwrites it with 0xFFFFFF.
        QTest::newRow("7 applies nothing")
            << 7 << grey << cyan << systemText << darkGrey << cyan << black << 0x123456u << "ColorDefault" << true;
    }

    void colourSchemeAtCreation()
    {
        QFETCH(int, scheme);
        QFETCH(QColor, window);
        QFETCH(QColor, listBackground);
        QFETCH(QColor, listText);
        QFETCH(QColor, paneBackground);
        QFETCH(QColor, paneText);
        QFETCH(QColor, labelText);
        QFETCH(quint32, highlight);
        QFETCH(QString, ticked);
        QFETCH(bool, colourMenuEnabled);
        MailBoxFixture f;
        f.s().ColorScheme = scheme;
        f.s().FrameHighlightColor = 0x123456; // a value no row sets
        MailBox &mb = f.create();
        QCOMPARE(colourOf(mb.centralWidget(), QPalette::Window), window);
        QCOMPARE(colourOf(mb.MailList, QPalette::Base), listBackground);
        QCOMPARE(colourOf(mb.MailList, QPalette::Text), listText);
        QCOMPARE(colourOf(mb.MsgText, QPalette::Base), paneBackground);
        QCOMPARE(colourOf(mb.MsgText, QPalette::Text), paneText);
        QCOMPARE(colourOf(mb.Label3, QPalette::WindowText), labelText);
        QCOMPARE(colourOf(mb.Label1, QPalette::WindowText), labelText);
        // Creation writes the highlight back into the shared settings, so the starting value
        // 0x123456 survives only where the scheme sets none.
        QCOMPARE(f.s().FrameHighlightColor, highlight);
        QCOMPARE(tickedItems(mb), ticked);
        QCOMPARE(mb.OptionsColors->isEnabled(), colourMenuEnabled);
        // The menu and the action that shows it in its parent menu are separate objects, each with
        // an enabled state; the entry is really greyed out only if the action follows too.
        QCOMPARE(mb.OptionsColors->menuAction()->isEnabled(), colourMenuEnabled);
    }

    // With the 8514 option the list, both labels and the address book's UserName change to the
    // 8514 font without bold, while the message pane stays in Arial at 9 points and merely loses
    // its bold.
    void fonts8514()
    {
        MailBoxFixture f;
        f.s().Monitor8514Option = true;
        MailBox &mb = f.create();
        for (QWidget *w : {static_cast<QWidget *>(mb.MailList), static_cast<QWidget *>(mb.Label3),
                           static_cast<QWidget *>(mb.Label1), static_cast<QWidget *>(f.book->UserName)}) {
            QCOMPARE(WindowsFontName(w), QStringLiteral("8514oem"));
            QVERIFY2(!w->font().bold(), qPrintable(w->objectName()));
            // The name says what was asked for; QFontInfo describes the font Qt actually matched.
            // The list's columns line up only if that one has a fixed pitch, whatever fonts the
            // machine has.
            QVERIFY2(QFontInfo(w->font()).fixedPitch(), qPrintable(w->objectName()));
        }
        QCOMPARE(WindowsFontName(mb.MsgText), QStringLiteral("Arial"));
        QCOMPARE(mb.MsgText->font().pointSizeF(), 9.0);
        QVERIFY(!mb.MsgText->font().bold());
    }

    void fixedFontToggle_data()
    {
        QTest::addColumn<bool>("monitor8514");
        QTest::newRow("bold pane") << false;
        QTest::newRow("8514: pane not bold") << true;
    }

    // Triggers the toggle twice, from Arial to Courier New at 7 points and back. Bold follows the
    // 8514 option alone and has to survive both changes, since each one sets a new font.
    void fixedFontToggle()
    {
        QFETCH(bool, monitor8514);
        MailBoxFixture f;
        f.s().Monitor8514Option = monitor8514;
        MailBox &mb = f.create();
        const bool bold = !monitor8514;

        mb.OptionsFixed->trigger();
        QVERIFY(mb.OptionsFixed->isChecked());
        QCOMPARE(WindowsFontName(mb.MsgText), QStringLiteral("Courier New"));
        QCOMPARE(mb.MsgText->font().pointSizeF(), 7.0);
        QCOMPARE(mb.MsgText->font().bold(), bold);

        mb.OptionsFixed->trigger();
        QVERIFY(!mb.OptionsFixed->isChecked());
        QCOMPARE(WindowsFontName(mb.MsgText), QStringLiteral("Arial"));
        QCOMPARE(mb.MsgText->font().pointSizeF(), 9.6); // not the 9 pt the window started with
        QCOMPARE(mb.MsgText->font().bold(), bold);
    }

    void colourMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QString>("text");
        QTest::newRow("Standard") << "ColorDefault" << 0 << kEnglish;
        QTest::newRow("Rot") << "ColorReds" << 2 << kEnglish;
        QTest::newRow("Grün") << "ColorGreens" << 3 << kEnglish;
        QTest::newRow("Blau") << "ColorBlues" << 4 << kGerman;
    }

    // Starts from scheme 3, so the row "Grün" chooses the scheme already in force and must still
    // write the file and show the box.
    void colourMenu()
    {
        QFETCH(QString, item);
        QFETCH(int, scheme);
        QFETCH(QString, text);
        MailBoxFixture f;
        f.s().ColorScheme = 3;
        f.s().FastMode = true;
        f.s().PopUpOption = true;
        f.s().NoConfirmOption = true;
        MailBox &mb = f.create();
        const QColor listBefore = colourOf(mb.MailList, QPalette::Base);
        f.po.dialogs().expectMessage(text);

        mb.findChild<QAction *>(item)->trigger();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        // The whole text is compared here, because expectMessage is also satisfied by the
        // beginning of a box.
        QCOMPARE(f.po.dialogs().messages(), QStringList{text});
        QCOMPARE(f.po.dialogs().shown().at(0).title, kProgramTitle);
        QCOMPARE(f.po.dialogs().shown().at(0).icon, platform::MsgIcon::None);
        QCOMPARE(f.s().ColorScheme, scheme);
        QCOMPARE(tickedItems(mb), item);
        // The scheme is the tenth of eleven quoted fields, a number with a leading blank: blue
        // gives " 4". The line ends in CR LF, and the three options switched on above match the
        // three "-1" fields.
        QCOMPARE(f.po.readFile("JOHN/Pref.yma"),
                 QByteArray("\"-1\",\"-1\",\" 0\",\" 0\",\"\",\"-1\",\"\",\"\",\" 0\",\" ") +
                     QByteArray::number(scheme) + "\",\"\"\r\n");
        // The colours follow at the next start, not now.
        QCOMPARE(colourOf(mb.MailList, QPalette::Base), listBefore);
    }

    void colourMenuCannotWrite_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("user directory missing") << false;
        QTest::newRow("user directory read-only") << true;
    }

    // Makes the options file impossible to write in two ways and checks that the error box
    // replaces the success box, while the choice still counts in memory.
    void colourMenuCannotWrite()
    {
        QFETCH(bool, readOnly);
        MailBoxFixture f;
        // As root too: without the capabilities that pass over permissions.
        const test::PermissionsBind bind;
        if (!bind.binds())
            QSKIP("this process cannot give up the capabilities that pass over permissions");
        MailBox &mb = f.create();
        if (readOnly)
            QVERIFY(QFile::setPermissions(f.po.hostPath("JOHN"), QFile::ReadOwner | QFile::ExeOwner));
        else
            QVERIFY(QDir(f.po.hostPath("JOHN")).removeRecursively());
        // Just the beginning is given, because the system's text differs between the two rows; the
        // size check further down makes sure that some text follows it.
        f.po.dialogs().expectMessage(QStringLiteral("Error in OptionsColors: "));

        mb.ColorReds->trigger();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.dialogs().messages().size(), 1); // no success box after the error
        QVERIFY(f.po.dialogs().messages().at(0).size() > QStringLiteral("Error in OptionsColors: ").size());
        QVERIFY(!f.po.exists("JOHN/Pref.yma"));
        // The new scheme holds for this run.
        QCOMPARE(f.s().ColorScheme, 2);
        QCOMPARE(tickedItems(mb), QStringLiteral("ColorReds"));
        if (readOnly)
            QFile::setPermissions(f.po.hostPath("JOHN"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void colourMenuWriteFails_data()
    {
        QTest::addColumn<platform::FileSystem::FaultStep>("step");
        QTest::addColumn<int>("errorNumber");
        QTest::newRow("disk full") << platform::FileSystem::FaultStep::Write << ENOSPC;
        QTest::newRow("old file held open on a share") << platform::FileSystem::FaultStep::Rename << EEXIST;
    }

    // Lets the write fail at a chosen step and checks that the old options file comes through
    // whole, byte for byte.
    void colourMenuWriteFails()
    {
        QFETCH(platform::FileSystem::FaultStep, step);
        QFETCH(int, errorNumber);
        MailBoxFixture f;
        // The old line holds scheme 3 and the command chooses 2, so even a partly successful
        // replacement would change the bytes.
        const QByteArray old = "\"-1\",\"-1\",\" 0\",\" 0\",\"\",\"-1\",\"\",\"\",\" 0\",\" 3\",\"\"\r\n";
        f.po.writeFile("JOHN/Pref.yma", old);
        MailBox &mb = f.create();
        const QString expected =
            QStringLiteral("Error in OptionsColors: ") + platform::SystemError::fromErrno(errorNumber).text();
        f.po.dialogs().expectMessage(expected);

        // Set after create(), so that no file access during creation can use the fault up.
        f.po.fs().setFault(platform::FileSystem::Fault{step, errorNumber});
        mb.ColorReds->trigger();
        // Proves that the command got as far as the failing step; a fault still pending would mean
        // the checks below say nothing about it.
        QVERIFY(!f.po.fs().faultPending());

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.dialogs().messages(), QStringList{expected}); // and no success box
        QCOMPARE(f.po.readFile("JOHN/Pref.yma"), old);
        // Hidden files are listed as well, so a temporary file left behind by the failed write
        // would show up here.
        QCOMPARE(QDir(f.po.hostPath("JOHN")).entryList(QDir::Files | QDir::Hidden), QStringList{"Pref.yma"});
    }
};

QTEST_MAIN(TestDisplayPreferences)
#include "tst_displaypreferences.moc"
