// SPDX-License-Identifier: MIT
// The main window over real post offices: the layout and menus it is created
// with, the list it builds (columns, order, bad files), reading, delete and
// archive with the neighbour that gets selected, the two views, the captions
// of minimize and restore, the icons, the painted frames and ending, and a
// message too big to show whole.
#include "dialogs/WindowHelpers.h"
#include "mainwindow/MailBoxFixture.h"
#include "platform/GuiUnits.h"
#include "platform/SystemError.h"
#include "store/Mailbox.h"
#include "store/PostOffice.h"
#include "store/Records.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace parcelo;
using parcelo::test::MailBoxFixture;
using parcelo::test::MsgResult;

namespace {

// The caption of the mailbox view for the fixture's user. The archive view and the minimized
// window carry other captions.
const QString kJohnsCaption = QStringLiteral("Mailbox (John Miller)");

// Stored as int in the data table and cast back in deleteSelectsNeighbour, so the enum needs no
// metatype.
enum class Trigger { Button, Menu, DeleteKey };

// QIcon has no comparison of its own. Copies of an icon share its cache key, so equal keys mean
// that the window was given that very member and not merely a similar picture.
bool sameIcon(const QIcon &a, const QIcon &b)
{
    return a.cacheKey() == b.cacheKey();
}

// Pads the number to three digits with zeros: fileName(4) is "EMAIL004.YMM" and fileName(3, "YMF")
// is "EMAIL003.YMF". Several tests rely on the digits standing at positions 5 to 7.
QString fileName(int n, const QString &kind = QStringLiteral("YMM"))
{
    return QStringLiteral("EMAIL%1.").arg(n, 3, 10, QChar(u'0')) + kind;
}

// The reply, archive and delete buttons, their menu items and printing.
QList<QObject *> messageCommands(const MailBox &mb)
{
    // Buttons and menu actions share no base class below QObject, hence the list of QObject
    // pointers, which commandEnabled takes apart again.
    return {mb.ReplyButton, mb.ArcButton, mb.DelButton, mb.ID_SAVE, mb.ID_DELETE, mb.FilePrint};
}

// Expects a widget or an action; the second cast is used without a check, so any other object in
// the list would crash here.
bool commandEnabled(QObject *command)
{
    if (auto *w = qobject_cast<QWidget *>(command))
        return w->isEnabled();
    return qobject_cast<QAction *>(command)->isEnabled();
}

// Ctrl+click on the selected line: the list keeps its current row but no
// line is highlighted any more.
void unmarkSelectedLine(MailBox &mb)
{
    QListWidgetItem *line = mb.MailList->currentItem();
    QVERIFY(line && line->isSelected());
    // visualItemRect is in the coordinates of the viewport, so the click has to go to the viewport
    // and not to the list widget itself.
    QTest::mouseClick(mb.MailList->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      mb.MailList->visualItemRect(line).center());
    QVERIFY(!line->isSelected());
    QCOMPARE(mb.MailList->currentItem(), line);
}

// What this process has read from files so far (the kernel's count), to see
// how much of a message showing it costs.
qint64 bytesReadByProcess()
{
    // This exists on Linux. "rchar" counts the bytes passed through read calls, whether they came
    // from the disk or from the cache, so a file written a moment ago is counted as well. Gives -1
    // where the count cannot be had.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

// Most tests write messages into a temporary post office with f.message, open the window with
// f.open() and then drive it through its buttons, keys and actions. Tests that need the window
// without a built list use f.create(). Because boxes are answered while a command runs,
// expectMessage has to come before the action and the ok() check after it; f.snapshot() before and
// after shows that a refused or failed command left the post office as it was.
class TestMailBoxWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As the program runs: only the main window's own close ends it.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // --- creation ---------------------------------------------------------------

    void createdWindow()
    {
        MailBoxFixture f;
        MailBox &mb = f.create();
        QCOMPARE(mb.windowTitle(), QStringLiteral("Mailbox"));
        QVERIFY(mb.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(mb.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(mb.centralWidget()->size(), platform::twipsSize(7470, 6135));
        mb.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mb));
        // Equal minimum and maximum sizes are what fixes the size of the window; they are compared
        // after it has been shown.
        QCOMPARE(mb.minimumSize(), mb.maximumSize()); // not resizable
        QCOMPARE(mb.centralWidget()->palette().color(QPalette::Window), QColor(192, 192, 192));
        QCOMPARE(mb.MailList->palette().color(QPalette::Base), QColor(0, 255, 255));
        QCOMPARE(mb.MsgText->palette().color(QPalette::Base), QColor(128, 128, 128));
        QCOMPARE(mb.MsgText->palette().color(QPalette::Text), QColor(0, 255, 255));
        QCOMPARE(mb.Label3->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        QCOMPARE(mb.MailList->frameShape(), QFrame::NoFrame);
        QCOMPARE(mb.MsgText->frameShape(), QFrame::NoFrame);
        QCOMPARE(mb.MsgText->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(mb.Timer1->interval(), 0);
        // The window itself does not start polling; other tests call Timer1Timer or start the
        // timer when they need it.
        QVERIFY(!mb.Timer1->isActive());
        QVERIFY(mb.ColorDefault->isChecked());
        QVERIFY(!mb.OptionsFixed->isChecked());
        // Tab order: MsgText, MailList, EditorButton, ArcButton, ReplyButton, DelButton.
        const QList<QWidget *> order{mb.MsgText,   mb.MailList,    mb.EditorButton,
                                     mb.ArcButton, mb.ReplyButton, mb.DelButton};
        QList<QWidget *> chain;
        QWidget *w = mb.MsgText;
        // The focus chain is a ring, so the walk ends when it is back at MsgText, and the test has
        // to stand at the bottom because the start is also the end. Other focusable widgets, such
        // as the menu bar, are skipped and may lie in between.
        do {
            if (order.contains(w))
                chain << w;
            w = w->nextInFocusChain();
        } while (w != mb.MsgText);
        QCOMPARE(chain, order);
    }

    void loadErrorIsReportedAndCreationGoesOn()
    {
        MailBoxFixture f;
        f.s().HomeDrive = QStringLiteral("Q"); // no such drive
        f.s().ColorScheme = 2;
        // Announced before create(), because the load and its error box happen during creation.
        f.po.dialogs().expectMessage(QStringLiteral("Error in Mailbox Load: "));
        MailBox &mb = f.create();
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.dialogs().shown().at(0).title, kProgramTitle);
        QCOMPARE(mb.MailList->palette().color(QPalette::Base), QColor(255, 0, 0)); // the scheme came after
    }

    // A row with an empty font name has its font and size left unchecked, so 0.0 stands for "not
    // looked at". The text is compared for labels and buttons alone; for the list and the pane the
    // empty string is a filler.
    void controlsInTwips_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("font");
        QTest::addColumn<double>("size");
        QTest::newRow("Label2") << "Label2" << QRect(240, 240, 252, 252) << ""
                                << "" << 0.0;
        QTest::newRow("Label3") << "Label3" << QRect(300, 240, 6672, 252) << "Datum    Von                  Betreff"
                                << "Courier New" << 10.5;
        QTest::newRow("MailList") << "MailList" << QRect(240, 540, 6975, 1470) << ""
                                  << "Courier New" << 10.5;
        QTest::newRow("Label1") << "Label1" << QRect(240, 2100, 1368, 252) << "Mitteilung"
                                << "System" << 9.75;
        QTest::newRow("MsgText") << "MsgText" << QRect(240, 2340, 6972, 2232) << ""
                                 << "Arial" << 9.0;
        QTest::newRow("DelButton") << "DelButton" << QRect(240, 5040, 3372, 372) << "Mitteilung löschen"
                                   << "" << 0.0;
        QTest::newRow("ReplyButton") << "ReplyButton" << QRect(3840, 5040, 3372, 372) << "Antworten"
                                     << "" << 0.0;
        QTest::newRow("ArcButton") << "ArcButton" << QRect(240, 5520, 3372, 372) << "Mitteilung archivieren"
                                   << "" << 0.0;
        QTest::newRow("EditorButton") << "EditorButton" << QRect(3840, 5520, 3372, 372) << "Mitteilung versenden"
                                      << "" << 0.0;
    }

    // Finds each control by its object name and compares its place after the conversion from
    // twips. The table stays in twips, so it holds whatever the resolution of the screen the test
    // runs on.
    void controlsInTwips()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        QFETCH(QString, text);
        QFETCH(QString, font);
        QFETCH(double, size);
        MailBoxFixture f;
        MailBox &mb = f.create();
        auto *w = mb.findChild<QWidget *>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), platform::twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
        if (auto *l = qobject_cast<QLabel *>(w))
            QCOMPARE(l->text(), text);
        if (auto *b = qobject_cast<QPushButton *>(w))
            QCOMPARE(b->text(), text);
        if (!font.isEmpty()) {
            QCOMPARE(WindowsFontName(w), font);
            QCOMPARE(w->font().pointSizeF(), size);
            QVERIFY(w->font().bold());
        }
    }

    // An empty key sequence means that the item must have no shortcut. The last column is the
    // title of the menu the item sits in, with its ampersand.
    void menus_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QString>("menu");
        QTest::newRow("ID_SAVE") << "ID_SAVE"
                                 << "&Mitteilung archivieren" << QKeySequence(Qt::CTRL | Qt::Key_A) << "&Datei";
        QTest::newRow("ID_DELETE") << "ID_DELETE"
                                   << "Mitteilung löschen" << QKeySequence(Qt::CTRL | Qt::Key_D) << "&Datei";
        QTest::newRow("FilePrint") << "FilePrint"
                                   << "Mitteilung drucken" << QKeySequence(Qt::CTRL | Qt::Key_P) << "&Datei";
        QTest::newRow("ID_EXIT") << "ID_EXIT"
                                 << "Beenden" << QKeySequence(Qt::CTRL | Qt::Key_X) << "&Datei";
        QTest::newRow("ID_COPY") << "ID_COPY"
                                 << "&Kopieren" << QKeySequence() << "&Ändern";
        QTest::newRow("ID_MAILBOX") << "ID_MAILBOX"
                                    << "&Mailbox" << QKeySequence() << "Ansehen";
        QTest::newRow("ID_MAILFILES") << "ID_MAILFILES"
                                      << "Archivierte Mitteilungen" << QKeySequence() << "Ansehen";
        QTest::newRow("FileAttached") << "FileAttached"
                                      << "&Verbundene Dateien..." << QKeySequence() << "Ansehen";
        QTest::newRow("ViewBB") << "ViewBB"
                                << "&Schwarzes Brett..." << QKeySequence() << "Ansehen";
        QTest::newRow("OptionsFixed") << "OptionsFixed"
                                      << "&Feste Zeichengröße" << QKeySequence() << "&Optionen";
        QTest::newRow("ColorDefault") << "ColorDefault"
                                      << "&Standard" << QKeySequence() << "Farben";
        QTest::newRow("ColorReds") << "ColorReds"
                                   << "&Rot" << QKeySequence() << "Farben";
        QTest::newRow("ColorGreens") << "ColorGreens"
                                     << "&Grün" << QKeySequence() << "Farben";
        QTest::newRow("ColorBlues") << "ColorBlues"
                                    << "&Blau" << QKeySequence() << "Farben";
        QTest::newRow("OptionsOther") << "OptionsOther"
                                      << "&weitere Optionen..." << QKeySequence() << "&Optionen";
        QTest::newRow("HelpIndex") << "HelpIndex"
                                   << "&Index..." << QKeySequence() << "&Hilfe";
        QTest::newRow("HelpAbout") << "HelpAbout"
                                   << "&Über..." << QKeySequence() << "&Hilfe";
    }

    void menus()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        QFETCH(QString, menu);
        MailBoxFixture f;
        MailBox &mb = f.create();
        auto *a = mb.findChild<QAction *>(name);
        QVERIFY(a);
        QCOMPARE(a->text(), text);
        QCOMPARE(a->shortcut(), shortcut);
        const QList<QObject *> menus = a->associatedObjects();
        // An action can be attached to several objects, and not each of them is a menu, so one
        // menu with the right title is enough.
        QVERIFY(std::any_of(menus.begin(), menus.end(), [&](QObject *o) {
            auto *m = qobject_cast<QMenu *>(o);
            return m && m->title() == menu;
        }));
    }

    void menuBarOrder()
    {
        MailBoxFixture f;
        MailBox &mb = f.create();
        QStringList titles;
        for (QAction *a : mb.menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"&Datei", "&Ändern", "Ansehen", "&Optionen", "&Hilfe"}));
        // Separators become "-", so the comparison covers the grouping of the file menu as well as
        // the order of its items.
        QStringList file;
        for (QAction *a : mb.ID_FILE->actions())
            file << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        QCOMPARE(file, (QStringList{"ID_SAVE", "ID_DELETE", "-", "FilePrint", "-", "ID_EXIT"}));
        QCOMPARE(mb.sep->objectName(), QStringLiteral("sep"));
        QCOMPARE(mb.FileHyphen2->objectName(), QStringLiteral("FileHyphen2"));
        QCOMPARE(mb.ViewHyphen1->objectName(), QStringLiteral("ViewHyphen1"));
        QVERIFY(mb.ViewHyphen1->isSeparator());
    }

    // --- the list ---------------------------------------------------------------

    void listShowsFixedColumns()
    {
        MailBoxFixture f;
        f.message(fileName(1), QStringLiteral("Grüße aus Köln"), QStringLiteral("Erste"), QStringLiteral("07-03-95"));
        // Older than the first, but listed after it: the list keeps directory order.
        f.po.addMessage("JOHN", fileName(2), "01-01-90", "GHOST", "Eine sehr lange Betreffzeile mit Überlänge", "x");
        // The stored date uses dashes and the list slashes. The sender is found although "mary" is
        // in lower case, and the stored byte 0x7F comes out as a double quote in the pane.
        f.po.writeFile("JOHN/EMAIL010.YMM",
                       "\"24-12-95\",\"mary\",\"Kurz\",\"Sie sagte \x7fJa\x7f.\r\nZweite Zeile\"\r\n");
        // Archived and newly arrived files lie in the same directory; the extension alone keeps
        // them out of the mailbox view.
        f.message(fileName(4, "YMF"));
        f.message(fileName(5, "YMS"));

        MailBox &mb = f.open();

        const QStringList expected{
            QStringLiteral("07/03/95 Müller, Mary         Grüße aus Köln                EMAIL001.YMM"),
            QStringLiteral("01/01/90                      Eine sehr lange Betreffzeile mEMAIL002.YMM"),
            QStringLiteral("24/12/95 Müller, Mary         Kurz                          EMAIL010.YMM"),
        };
        QCOMPARE(f.lines(), expected);
        for (const QString &line : expected)
            QCOMPARE(line.indexOf(QStringLiteral("EMAIL")), 60);
        // After a fill the last line is selected, and its message is already in the pane.
        QCOMPARE(f.selectedFile(), QStringLiteral("EMAIL010.YMM"));
        QCOMPARE(mb.MsgText->toPlainText(), QStringLiteral("Sie sagte \"Ja\".\nZweite Zeile"));
        QCOMPARE(f.s().SelectedDate, QStringLiteral("24/12/95"));
        // The sender is taken over with its padding to 20 characters, as it stands in the list:
        // "Müller, Mary" is 12 long, so 8 blanks follow. The subject comes without padding.
        QCOMPARE(f.s().SelectedSender, QStringLiteral("Müller, Mary        "));
        QCOMPARE(f.s().SelectedSubject, QStringLiteral("Kurz"));
        QCOMPARE(mb.SelectedMessagePath(), QStringLiteral("JOHN\\EMAIL010.YMM"));
        QCOMPARE(mb.windowTitle(), kJohnsCaption);
        for (QAction *a : {mb.FilePrint, mb.ID_DELETE, mb.ID_SAVE})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        for (QPushButton *b : {mb.ReplyButton, mb.ArcButton, mb.DelButton})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(mb.ID_SAVE->isVisible());
        // Asks the button's own flag. isVisible would also be false merely because the window is
        // not on the screen, and so would prove nothing here.
        QVERIFY(!mb.ArcButton->isHidden());
        QVERIFY(!mb.ID_MAILBOX->isVisible());
        QVERIFY(mb.ID_MAILFILES->isVisible());

        // The cursor keys select, and the selected line is shown; the subject
        // is the whole field, not the 30 columns of the list.
        QTest::keyClick(mb.MailList, Qt::Key_Up);
        QCOMPARE(f.selectedFile(), QStringLiteral("EMAIL002.YMM"));
        QCOMPARE(mb.MsgText->toPlainText(), QStringLiteral("x"));
        QCOMPARE(f.s().SelectedSender, QString(20, u' '));
        QCOMPARE(f.s().SelectedSubject, QStringLiteral("Eine sehr lange Betreffzeile mit Überlänge"));
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    }

    void emptyList_data()
    {
        QTest::addColumn<bool>("removeDirectory");
        QTest::newRow("last message gone") << false;
        QTest::newRow("user directory gone") << true;
    }

    // Empties the mailbox behind the window's back and fills the list again. An empty directory
    // and a missing one look the same to the user: no lines, an empty pane, disabled commands and
    // no box.
    void emptyList()
    {
        QFETCH(bool, removeDirectory);
        MailBoxFixture f;
        f.message(fileName(1));
        MailBox &mb = f.open();
        QVERIFY(mb.DelButton->isEnabled());
        QVERIFY(!mb.MsgText->toPlainText().isEmpty());

        if (removeDirectory)
            QVERIFY(QDir(f.po.hostPath("JOHN")).removeRecursively());
        else
            QVERIFY(QFile::remove(f.po.hostPath("JOHN/EMAIL001.YMM")));
        mb.FillMessageList();

        QCOMPARE(mb.MailList->count(), 0);
        QVERIFY(mb.MsgText->toPlainText().isEmpty());
        for (QAction *a : {mb.FilePrint, mb.ID_DELETE, mb.ID_SAVE})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        for (QPushButton *b : {mb.ReplyButton, mb.ArcButton, mb.DelButton})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report())); // silently
    }

    void badFileIsReportedAndSkipped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("entry"); // what EMAIL002.YMM is: a file holding bytes, or another entry
        QTest::addColumn<bool>("reported");
        QTest::newRow("two fields") << QByteArray("\"07-03-95\",\"MARY\"\r\n") << "file" << true;
        QTest::newRow("empty file") << QByteArray() << "file" << true;
        QTest::newRow("no closing quote") << QByteArray("\"07-03-95\",\"MARY\",\"Betreff ohne Ende") << "file" << true;
        // The length is given because the data begins with a zero byte; without it the array would
        // be empty and repeat the row "empty file".
        QTest::newRow("arbitrary bytes") << QByteArray("\x00\x01\x02\xff\xfe\x80\x9f\x7f", 8) << "file" << true;
        // No message at all: passed over without a box (one at every fill,
        // for an entry no command of the program can remove).
        QTest::newRow("a directory of that name") << QByteArray() << "directory" << false;
        QTest::newRow("a FIFO of that name") << QByteArray() << "fifo" << false;
        QTest::newRow("a link to a message") << QByteArray() << "link" << false;
    }

    // Puts a bad entry between two good messages. Whatever it is, both neighbours must be listed,
    // the last one selected, and the post office left unchanged, so the bad entry is neither
    // removed nor repaired.
    void badFileIsReportedAndSkipped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, entry);
        QFETCH(bool, reported);
        MailBoxFixture f;
        f.message(fileName(1), QStringLiteral("Eins"));
        // mkfifo and symlink are plain system calls and need the host's path as bytes in the
        // encoding of the file system.
        const QByteArray host = QFile::encodeName(f.po.hostPath("JOHN/EMAIL002.YMM"));
        if (entry == u"directory")
            f.po.makeDirectory("JOHN/EMAIL002.YMM");
        else if (entry == u"fifo")
            QCOMPARE(::mkfifo(host.constData(), 0666), 0);
        else if (entry == u"link")
            QCOMPARE(::symlink("EMAIL001.YMM", host.constData()), 0);
        else
            f.po.writeFile("JOHN/EMAIL002.YMM", bytes);
        f.message(fileName(3), QStringLiteral("Drei"));
        const auto before = f.snapshot();

        if (reported)
            f.po.dialogs().expectMessage(QStringLiteral("Error in AddMessage: "));
        ::alarm(10); // a FIFO opened the plain way would wait here for good
        MailBox &mb = f.open();
        ::alarm(0);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.dialogs().messages().size(), reported ? 1 : 0);
        if (reported) {
            QCOMPARE(f.po.dialogs().shown().at(0).title, kProgramTitle);
            QVERIFY(f.po.dialogs().messages().at(0).size() > QStringLiteral("Error in AddMessage: ").size());
        }
        QCOMPARE(f.lines().size(), 2);
        QVERIFY(f.lines().at(0).endsWith(QStringLiteral("EMAIL001.YMM")));
        QVERIFY(f.lines().at(1).endsWith(QStringLiteral("EMAIL003.YMM")));
        QCOMPARE(f.selectedFile(), QStringLiteral("EMAIL003.YMM"));
        QCOMPARE(mb.MsgText->toPlainText(), QStringLiteral("Text"));
        QCOMPARE(f.snapshot(), before);
    }

    void plantedMessages_data()
    {
        // The mailbox in number order from EMAIL001.YMM: g a message, e an
        // empty file, l one whose first fields run past the reader's bound.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("boxes");
        const QString pastEnd = QStringLiteral("Error in AddMessage: Input past end of file");
        const QString tooLong = QStringLiteral("Error in AddMessage: Record too long");
        QTest::newRow("one") << "geg" << QStringList{pastEnd};
        // The box of a group carries the first name and the number of the others: two empty files
        // give "1 weitere Datei" in the singular, 600 give "599 weitere Dateien".
        QTest::newRow("two alike") << "geeg"
                                   << QStringList{pastEnd + "\r\rFileName: EMAIL002.YMM\r\r(und 1 weitere Datei)"};
        QTest::newRow("six hundred alike")
            << "g" + QString(600, u'e') + "g"
            << QStringList{pastEnd + "\r\rFileName: EMAIL002.YMM\r\r(und 599 weitere Dateien)"};
        // Positions 2 and 204 are too long and 3 to 204 less the last one are empty, 202 in all,
        // so the counts are 1 and 201 more. The boxes come in the order in which each kind first
        // turned up.
        QTest::newRow("two kinds") << "glee" + QString(200, u'e') + "lg"
                                   << QStringList{tooLong + "\r\rFileName: EMAIL002.YMM\r\r(und 1 weitere Datei)",
                                                  pastEnd + "\r\rFileName: EMAIL003.YMM\r\r(und 201 weitere Dateien)"};
        // With a single file of its kind the first box has neither a name nor a count, even though
        // another kind is grouped in the same fill.
        QTest::newRow("a kind of one beside many")
            << "gleeeg" << QStringList{tooLong, pastEnd + "\r\rFileName: EMAIL003.YMM\r\r(und 2 weitere Dateien)"};
    }

    // Broken messages planted by the hundred cost one box per kind of
    // failure (the same system text) for the whole fill, naming the first
    // file and how many more failed alike; a kind of one file keeps the box
    // as it always was. The readable messages are listed, the last one
    // selected.
    void plantedMessages()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, boxes);
        MailBoxFixture f;
        // Collects the names of the good messages while the files are written, as the list is
        // expected to show them. Each layout ends in "g", so the last of them is also the last
        // line of the list.
        QStringList listed;
        for (int i = 0; i < layout.size(); ++i) {
            const QString name = fileName(i + 1);
            if (layout.at(i) == u'g') {
                f.message(name, QStringLiteral("Nummer %1").arg(i + 1));
                listed << name;
            } else if (layout.at(i) == u'e') {
                f.po.writeFile("JOHN/" + name, QByteArray());
            } else {
                // The date and the sender are fine; it is the third field, 70000 characters long,
                // that takes the record past the reader's bound.
                f.po.writeFile("JOHN/" + name, "\"07-03-95\",\"MARY\",\"" + QByteArray(70000, 'x') + "\"\r\n");
            }
        }
        for (const QString &box : boxes)
            f.po.dialogs().expectMessage(box);

        f.open();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        // Compares the number, the order and the full text of the boxes, where expectMessage would
        // accept a text that merely begins like this.
        QCOMPARE(f.po.dialogs().messages(), boxes);
        for (const test::ShownBox &box : f.po.dialogs().shown())
            QCOMPARE(box.title, kProgramTitle);
        QStringList files;
        // The file name starts at column 60 of a line and runs to its end.
        for (const QString &line : f.lines())
            files << line.mid(60);
        QCOMPARE(files, listed);
        QCOMPARE(f.selectedFile(), listed.last());
    }

    // JOHN's directory replaced by a link to MARY's, by anyone who writes to
    // the share: JOHN's window shows none of MARY's messages (it listed and
    // showed them all, and failed with a box at each one it touched), and
    // polling reports the link once and takes nothing of MARY's.
    void linkedUserDirectoryShowsNothing()
    {
        MailBoxFixture f;
        // MARY holds one listed message and one newly arrived, so both ways into the list are
        // covered: the fill looks for the first kind, polling for the second.
        f.po.addMessage("MARY", "EMAIL001.YMM", "07-03-95", "JOHN", "Marys", "geheim");
        f.po.addMessage("MARY", "EMAIL002.YMS", "07-03-95", "JOHN", "Marys neue", "auch geheim");
        QVERIFY(QDir(f.po.hostPath("JOHN")).removeRecursively());
        QVERIFY(QFile::link("MARY", f.po.hostPath("JOHN")));
        const auto before = f.snapshot();

        MailBox &mb = f.open();
        mb.show();
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.lines(), QStringList{});
        QCOMPARE(mb.MsgText->toPlainText(), QString());
        // ELOOP is the system's error for a link met where none may be followed. One box is
        // announced for two polls, so a second report of the same failure would not go unnoticed.
        f.po.dialogs().expectMessage("Error in Timer1: " + platform::SystemError::fromErrno(ELOOP).text());
        // The handler is called directly; waiting for the real timer would make the test slow and
        // its number of polls uncertain.
        mb.Timer1Timer();
        mb.Timer1Timer();
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.lines(), QStringList{});
        QCOMPARE(f.snapshot(), before);
    }

    void fileVanishedBeforeReading()
    {
        MailBoxFixture f;
        f.message(fileName(1));
        MailBox &mb = f.open();
        const auto before = f.snapshot();
        f.po.dialogs().expectMessage(QStringLiteral("Error in AddMessage: "));
        // Asks for a message that was never written, as if it had gone between the listing of the
        // directory and the reading. The box appears, and the line and the selection already there
        // stay.
        mb.AddMessage(store::EnterPostOffice(f.s()), fileName(2));
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.lines().size(), 1);
        QCOMPARE(f.selectedFile(), fileName(1));
        QCOMPARE(f.snapshot(), before);
    }

    // Here AddMessage is the only thing that fills the list, without f.open(). The first line must
    // select itself and enable the commands, and the list kind is set by hand since no list has
    // been built.
    void firstAddedLineIsSelected()
    {
        MailBoxFixture f;
        f.message(fileName(1), QStringLiteral("Eins"), QStringLiteral("Neu"));
        MailBox &mb = f.create();
        f.s().ListKind = QStringLiteral("YMM");
        mb.AddMessage(store::EnterPostOffice(f.s()), fileName(1));
        QCOMPARE(f.selectedFile(), fileName(1));
        QCOMPARE(mb.MsgText->toPlainText(), QStringLiteral("Neu"));
        QVERIFY(mb.DelButton->isEnabled());
    }

    void unreadableMessageEmptiesThePane_data()
    {
        QTest::addColumn<bool>("fifo"); // the listed file is replaced by a FIFO, or else removed
        QTest::newRow("removed") << false;
        QTest::newRow("replaced by a FIFO") << true;
    }

    // The second message is selected when the first is spoiled, so the key press is what makes the
    // window read the missing file. The pane must not go on showing the text of the second message
    // beside the line of the first.
    void unreadableMessageEmptiesThePane()
    {
        QFETCH(bool, fifo);
        MailBoxFixture f;
        f.message(fileName(1), QStringLiteral("Eins"));
        f.message(fileName(2), QStringLiteral("Zwei"));
        MailBox &mb = f.open();
        QCOMPARE(f.s().SelectedSubject, QStringLiteral("Zwei"));
        // Removed in both rows: mkfifo fails with an error when the name is still taken.
        QVERIFY(QFile::remove(f.po.hostPath("JOHN/EMAIL001.YMM")));
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(f.po.hostPath("JOHN/EMAIL001.YMM")).constData(), 0666), 0);

        f.po.dialogs().expectMessage(QStringLiteral("Error in MailBox MailList: "));
        ::alarm(10); // a FIFO opened the plain way would wait here for good
        QTest::keyClick(mb.MailList, Qt::Key_Up);
        ::alarm(0);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(mb.MsgText->toPlainText().isEmpty());
        // The selected fields are replaced after a successful read; after a failed one they still
        // describe the message read before.
        QCOMPARE(f.s().SelectedSubject, QStringLiteral("Zwei"));
        QCOMPARE(f.s().SelectedDate, QStringLiteral("07/03/95"));
    }

    void hugeMessageIsShownInPart()
    {
        MailBoxFixture f;
        // 64 bytes a line, so that the cut after 1 MiB falls on a line end.
        const QString line = QStringLiteral("Eine Zeile, mit Umlauten äöü ÄÖÜ ß").leftJustified(62, u'.') + "\r\n";
        QCOMPARE(line.size(), 64);
        // 20 MiB in lines of 64 bytes are 327,680 lines, of which the first 16,384 fill the 1 MiB
        // that is shown.
        const QString body = line.repeated(20 * 1024 * 1024 / 64);
        f.message(fileName(1), QStringLiteral("Riesig"), body);
        f.message(fileName(2), QStringLiteral("Klein"), QStringLiteral("Kurz"));
        MailBox &mb = f.open();
        // The small message is the last and therefore the one selected on opening, so the huge one
        // is not shown before the measurement starts.
        QCOMPARE(mb.MsgText->toPlainText(), QStringLiteral("Kurz"));

        const qint64 before = bytesReadByProcess();
        QVERIFY(before >= 0);
        QTest::keyClick(mb.MailList, Qt::Key_Up);
        // The count covers everything the process reads, not this file alone, so the check allows
        // twice the part shown. That is still far below the 20 MiB that reading the whole message
        // would cost.
        const qint64 read = bytesReadByProcess() - before;

        QCOMPARE(f.s().SelectedSubject, QStringLiteral("Riesig"));
        QVERIFY2(read < 2 * store::kShownBodyBytes, qPrintable(QString::number(read)));
        QString shown = body.left(store::kShownBodyBytes);
        // The pane gives its text back with LF alone, so the expected text is brought to the same
        // form.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QString note = store::BodyCutNote(body.size() - store::kShownBodyBytes);
        // 20,971,520 less 1,048,576 bytes leaves 19,922,944, written with German thousands
        // separators.
        QCOMPARE(note, QStringLiteral("[... weitere 19.922.944 Bytes nicht angezeigt]"));
        const QString pane = mb.MsgText->toPlainText();
        // QVERIFY2 instead of QCOMPARE, so that a failure prints the last 200 characters, where
        // the cut and the note are.
        QVERIFY2(pane == shown + note, qPrintable(pane.right(200)));
    }

    // A body of one unbroken run (no blank, no line end) is wrapped anywhere,
    // which takes a moment where wrapping at words takes minutes (long enough
    // for the test's time limit to end it); the next message is wrapped at
    // words again, without laying the run out at words first.
    void unbrokenRunIsWrappedAnywhere()
    {
        MailBoxFixture f;
        // Exactly as long as the part that is shown, so the run is as long as the pane allows and
        // no note about a cut is added to it.
        f.message(fileName(1), QStringLiteral("Lauf"), QString(store::kShownBodyBytes, u'x'));
        f.message(fileName(2), QStringLiteral("Brief"), QStringLiteral("Ein kurzer Brief mit Worten."));
        MailBox &mb = f.open();
        mb.show();
        QCOMPARE(mb.MsgText->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

        QTest::keyClick(mb.MailList, Qt::Key_Up);
        QCoreApplication::processEvents(); // the pane lays its text out here
        QCOMPARE(f.s().SelectedSubject, QStringLiteral("Lauf"));
        QCOMPARE(mb.MsgText->toPlainText().size(), store::kShownBodyBytes);
        // The mode is chosen for each message by its text, and has to be in force before the text
        // is laid out for the first time.
        QCOMPARE(mb.MsgText->wordWrapMode(), QTextOption::WrapAnywhere);

        // Leaving it must not lay the run out again at words either.
        QTest::keyClick(mb.MailList, Qt::Key_Down);
        QCoreApplication::processEvents();
        QCOMPARE(mb.MsgText->toPlainText(), QStringLiteral("Ein kurzer Brief mit Worten."));
        QCOMPARE(mb.MsgText->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    }

    // --- delete and archive -------------------------------------------------------

    void deleteSelectsNeighbour_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("trigger");
        QTest::addColumn<QString>("selected");
        QTest::newRow("last of five, button") << 4 << int(Trigger::Button) << fileName(4);
        QTest::newRow("second, menu") << 1 << int(Trigger::Menu) << fileName(3);
        QTest::newRow("first, Delete key") << 0 << int(Trigger::DeleteKey) << fileName(2);
    }

    void deleteSelectsNeighbour()
    {
        QFETCH(int, row);
        QFETCH(int, trigger);
        QFETCH(QString, selected);
        MailBoxFixture f;
        for (int n = 1; n <= 5; ++n)
            f.message(fileName(n), QStringLiteral("Betreff %1").arg(n), QStringLiteral("Text %1").arg(n));
        MailBox &mb = f.open();
        // f.open() leaves the last line selected, so the row of the test has to be chosen first.
        // Rows count from 0 and file numbers from 1.
        mb.SelectLine(row);
        const QString doomed = fileName(row + 1);

        f.po.dialogs().expectMessage(QStringLiteral("Markierte Datei löschen?"), MsgResult::Yes);
        // The button, the menu item and the key must all end in the same question and the same
        // deletion.
        switch (Trigger(trigger)) {
        case Trigger::Button:
            QTest::mouseClick(mb.DelButton, Qt::LeftButton);
            break;
        case Trigger::Menu:
            mb.ID_DELETE->trigger();
            break;
        case Trigger::DeleteKey:
            QTest::keyClick(mb.MailList, Qt::Key_Delete);
            break;
        }

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        const auto &box = f.po.dialogs().shown().at(0);
        QCOMPARE(box.buttons, platform::MsgButtons::YesNo);
        QCOMPARE(box.icon, platform::MsgIcon::None);
        QCOMPARE(box.title, kProgramTitle);
        QVERIFY(!f.po.exists("JOHN/" + doomed));
        for (int n = 1; n <= 5; ++n)
            if (fileName(n) != doomed)
                QVERIFY(f.po.exists("JOHN/" + fileName(n)));
        QCOMPARE(f.lines().size(), 4);
        QCOMPARE(f.selectedFile(), selected);
        // Takes the number out of the file name, "EMAIL004.YMM" giving 4, to check that the pane
        // shows the message that is now selected and not just any other.
        QCOMPARE(mb.MsgText->toPlainText(), QStringLiteral("Text %1").arg(selected.mid(5, 3).toInt()));
        QVERIFY(mb.FilePrint->isEnabled());
    }

    void deleteConfirmation_data()
    {
        QTest::addColumn<bool>("noConfirm");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("Yes") << false << int(MsgResult::Yes) << true;
        QTest::newRow("No changes nothing") << false << int(MsgResult::No) << false;
        // -1 stands for no answer, because no box is announced when the option is on.
        QTest::newRow("NoConfirmOption asks nothing") << true << -1 << true;
    }

    void deleteConfirmation()
    {
        QFETCH(bool, noConfirm);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        MailBoxFixture f;
        f.message(fileName(1));
        f.message(fileName(2));
        MailBox &mb = f.open();
        // Set after the window has been opened: the option is looked at when the deletion is asked
        // for, so a change takes effect at once.
        f.s().NoConfirmOption = noConfirm;
        const auto before = f.snapshot();
        const QStringList linesBefore = f.lines();
        if (answer >= 0)
            f.po.dialogs().expectMessage(QStringLiteral("Markierte Datei löschen?"), MsgResult(answer));

        QTest::keyClick(mb.MailList, Qt::Key_Delete);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.exists("JOHN/EMAIL002.YMM"), !deleted);
        if (deleted) {
            QCOMPARE(f.lines(), linesBefore.mid(0, 1));
        } else {
            QCOMPARE(f.lines(), linesBefore);
            QCOMPARE(f.selectedFile(), fileName(2));
            QCOMPARE(f.snapshot(), before);
        }
    }

    // Deleting the last message clears MailWaiting in the mailbox view, but not in the archive,
    // whose contents say nothing about waiting mail. The caption changes to "No Mail" only for the
    // minimized window; minimizing an empty mailbox gives "Keine Post" instead.
    void deleteTheOnlyMessage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("mailWaitingAfter");
        QTest::newRow("mailbox, minimized") << "YMM" << true << "No Mail" << false;
        QTest::newRow("mailbox, open") << "YMM" << false << kJohnsCaption << false;
        QTest::newRow("archive keeps MailWaiting") << "YMF" << false << "Archivierte Mitteilungen" << true;
    }

    void deleteTheOnlyMessage()
    {
        QFETCH(QString, kind);
        QFETCH(bool, minimized);
        QFETCH(QString, caption);
        QFETCH(bool, mailWaitingAfter);
        MailBoxFixture f;
        f.message(fileName(1, kind));
        f.s().MailWaiting = true;
        f.s().NoConfirmOption = true;
        MailBox &mb = f.open(kind);
        if (minimized)
            mb.showMinimized();
        else
            mb.showNormal();
        QCOMPARE(mb.isMinimized(), minimized);
        if (kind == u"YMF")
            mb.setWindowTitle(QStringLiteral("Archivierte Mitteilungen"));

        mb.DeleteL();

        QVERIFY(!f.po.exists("JOHN/" + fileName(1, kind)));
        QCOMPARE(mb.MailList->count(), 0);
        QVERIFY(mb.MsgText->toPlainText().isEmpty());
        QCOMPARE(mb.windowTitle(), caption);
        QCOMPARE(f.s().MailWaiting, mailWaitingAfter);
        // The archive view keeps its own picture even when it is empty; the mailbox goes over to
        // NoMail together with the cleared flag.
        QVERIFY(sameIcon(mb.windowIcon(), kind == u"YMF" ? mb.MailFiles : mb.NoMail));
        QVERIFY(!mb.FilePrint->isEnabled());
        for (QPushButton *b : {mb.ReplyButton, mb.ArcButton, mb.DelButton})
            QVERIFY(!b->isEnabled());
        QVERIFY(!mb.ID_DELETE->isEnabled());
    }

    // The file is already gone, so the deletion reports an error, yet the line goes and the
    // neighbour is selected: a line without a file would be of no use. A failed archive, tested
    // below, keeps its line.
    void deleteOfAVanishedFileRemovesTheLine()
    {
        MailBoxFixture f;
        f.message(fileName(1));
        f.message(fileName(2));
        MailBox &mb = f.open();
        f.s().NoConfirmOption = true;
        QVERIFY(QFile::remove(f.po.hostPath("JOHN/EMAIL002.YMM")));
        f.po.dialogs().expectMessage(QStringLiteral("Error in MailBox DeleteL: "));
        mb.DelButton->click();
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.lines().size(), 1);
        QCOMPARE(f.selectedFile(), fileName(1));
    }

    void archive_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("after");
        QTest::newRow("mailbox to archive") << "YMM"
                                            << "YMF";
        QTest::newRow("archive back to the mailbox") << "YMF"
                                                     << "YMM";
    }

    // Archiving changes the extension and nothing else: EMAIL004.YMM becomes EMAIL004.YMF with the
    // same number and the same bytes. From the archive view the same command takes the message
    // back.
    void archive()
    {
        QFETCH(QString, kind);
        QFETCH(QString, after);
        MailBoxFixture f;
        f.message(fileName(3, kind), QStringLiteral("Drei"));
        f.message(fileName(4, kind), QStringLiteral("Vier"), QStringLiteral("Vierter Text"));
        // Read before the command, since afterwards the file is no longer found under this name.
        const QByteArray bytes = f.po.readFile("JOHN/" + fileName(4, kind));
        MailBox &mb = f.open(kind);
        QCOMPARE(f.selectedFile(), fileName(4, kind));

        if (kind == u"YMM")
            mb.ID_SAVE->trigger();
        else
            mb.Archive(); // the archive view hides its own command; the reply window archives from there

        QVERIFY(!f.po.exists("JOHN/" + fileName(4, kind)));
        QCOMPARE(f.po.readFile("JOHN/" + fileName(4, after)), bytes);
        QCOMPARE(f.lines().size(), 1);
        QCOMPARE(f.selectedFile(), fileName(3, kind));
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    }

    // Once Ctrl+click has taken the highlight off the line, nothing is
    // marked: the commands are disabled, and none of them asks or touches a
    // file.
    void unmarkedLineIsNotActedOn_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Delete key") << "Delete key";
        QTest::newRow("DelButton") << "DelButton";
        QTest::newRow("ID_DELETE") << "ID_DELETE";
        QTest::newRow("ArcButton") << "ArcButton";
        QTest::newRow("ID_SAVE") << "ID_SAVE";
    }

    // A current row without a highlight is the dangerous state: code that went by currentItem
    // would still delete or archive the line. Each way of giving the command is tried, and each
    // has to do nothing.
    void unmarkedLineIsNotActedOn()
    {
        QFETCH(QString, command);
        MailBoxFixture f;
        f.message(fileName(1));
        f.message(fileName(2));
        MailBox &mb = f.open();
        mb.show();
        QApplication::setActiveWindow(&mb);
        QVERIFY(QTest::qWaitForWindowActive(&mb));
        unmarkSelectedLine(mb);
        // The six commands share one state, so all of them are checked in every row, not just the
        // one the row is about.
        for (QObject *c : messageCommands(mb))
            QVERIFY2(!commandEnabled(c), qPrintable(c->objectName()));
        const auto before = f.snapshot();
        const QStringList lines = f.lines();

        if (command == u"Delete key")
            QTest::keyClick(mb.MailList, Qt::Key_Delete);
        else if (auto *b = mb.findChild<QPushButton *>(command))
            QTest::mouseClick(b, Qt::LeftButton);
        else
            mb.findChild<QAction *>(command)->trigger();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        // No question either: a box asking whether to delete would suggest that some message is
        // marked.
        QVERIFY(f.po.dialogs().shown().isEmpty());
        QCOMPARE(f.snapshot(), before);
        QCOMPARE(f.lines(), lines);
    }

    // Restoring follows the highlight too, and the reply button takes the
    // focus only when it can be pressed; a line selected again enables the
    // commands again.
    void restoreWithoutAMarkedLine()
    {
        MailBoxFixture f;
        f.message(fileName(1));
        MailBox &mb = f.open();
        mb.show();
        QApplication::setActiveWindow(&mb);
        QVERIFY(QTest::qWaitForWindowActive(&mb));
        unmarkSelectedLine(mb);
        // Puts the focus somewhere else first; otherwise the check after restoring could not tell
        // whether the reply button had been given it.
        mb.MailList->setFocus();

        mb.showMinimized();
        mb.showNormal();
        QCOMPARE(mb.windowTitle(), kJohnsCaption);
        for (QObject *c : messageCommands(mb))
            QVERIFY2(!commandEnabled(c), qPrintable(c->objectName()));
        QVERIFY(mb.focusWidget() != mb.ReplyButton);

        // A plain click highlights the line again although it was the current one all along, so
        // the commands must follow the highlight and not a change of the current row.
        QTest::mouseClick(mb.MailList->viewport(), Qt::LeftButton, Qt::NoModifier,
                          mb.MailList->visualItemRect(mb.MailList->item(0)).center());
        QCOMPARE(f.selectedFile(), fileName(1));
        for (QObject *c : messageCommands(mb))
            QVERIFY2(commandEnabled(c), qPrintable(c->objectName()));
    }

    // The opposite of a failed deletion: nothing was moved, so the line and the selection stay,
    // and no archive file may appear under the new name.
    void failedArchiveLeavesTheList()
    {
        MailBoxFixture f;
        f.message(fileName(1));
        f.message(fileName(2));
        MailBox &mb = f.open();
        const QStringList before = f.lines();
        QVERIFY(QFile::remove(f.po.hostPath("JOHN/EMAIL002.YMM")));
        f.po.dialogs().expectMessage(QStringLiteral("Error in MailBox Archive: "));
        mb.ArcButton->click();
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.lines(), before);
        QCOMPARE(f.selectedFile(), fileName(2));
        QVERIFY(!f.po.exists("JOHN/EMAIL002.YMF"));
    }

    // --- views ------------------------------------------------------------------

    void switchViews()
    {
        MailBoxFixture f;
        f.message(fileName(1));
        f.message(fileName(2));
        f.message(fileName(3, "YMF"), QStringLiteral("Alt"), QStringLiteral("Archiviert"));
        // The icon in the mailbox view goes by this flag and not by the number of lines, so it is
        // set to get IsMail before and after the visit to the archive.
        f.s().MailWaiting = true;
        MailBox &mb = f.open();
        QVERIFY(sameIcon(mb.windowIcon(), mb.IsMail));

        mb.ID_MAILFILES->trigger();
        QCOMPARE(mb.windowTitle(), QStringLiteral("Archivierte Mitteilungen"));
        QCOMPARE(f.s().ListKind, QStringLiteral("YMF"));
        // Two settings describe the view, ListKind and MailboxView, and the switch has to keep
        // them in step.
        QVERIFY(!f.s().MailboxView);
        QCOMPARE(f.lines().size(), 1);
        QCOMPARE(mb.MsgText->toPlainText(), QStringLiteral("Archiviert"));
        // Each view hides the command that makes no sense in it: the archive hides archiving and
        // its own menu item and offers the way back to the mailbox.
        QVERIFY(!mb.ID_SAVE->isVisible());
        QVERIFY(mb.ArcButton->isHidden());
        QVERIFY(mb.ID_MAILBOX->isVisible());
        QVERIFY(!mb.ID_MAILFILES->isVisible());
        QVERIFY(sameIcon(mb.windowIcon(), mb.MailFiles));
        QVERIFY(mb.ReplyButton->isEnabled());
        QVERIFY(mb.DelButton->isEnabled());

        mb.ID_MAILBOX->trigger();
        QCOMPARE(mb.windowTitle(), kJohnsCaption);
        QVERIFY(f.s().MailboxView);
        QCOMPARE(f.lines().size(), 2);
        QVERIFY(mb.ID_SAVE->isVisible());
        QVERIFY(!mb.ArcButton->isHidden());
        QVERIFY(!mb.ID_MAILBOX->isVisible());
        QVERIFY(sameIcon(mb.windowIcon(), mb.IsMail));
    }

    // Each fill looks the senders up on the registry list as it is then:
    // start-up takes the user's own entry out after the first fill.
    void everyFillLooksSendersUpAfresh()
    {
        MailBoxFixture f;
        f.message(fileName(1));
        MailBox &mb = f.open();
        QCOMPARE(store::ListLineSender(f.lines().value(0)), QStringLiteral("Müller, Mary        "));

        // A reference into the live settings; a copy would change nothing for the window.
        QStringList &registry = f.s().Registry;
        registry.removeIf([](const QString &line) { return store::RegistryLineId(line) == u"MARY"; });
        // To the archive and back makes the mailbox list be built anew. Had the names been kept
        // from the first fill, the old sender would still stand there.
        mb.ID_MAILFILES->trigger();
        mb.ID_MAILBOX->trigger();
        QCOMPARE(store::ListLineSender(f.lines().value(0)), QString(20, u' '));
    }

    void emptyArchiveDisablesTheButtons()
    {
        MailBoxFixture f;
        f.message(fileName(1));
        MailBox &mb = f.open();
        mb.SwitchView(QStringLiteral("YMF"));
        QCOMPARE(mb.MailList->count(), 0);
        QVERIFY(!mb.ReplyButton->isEnabled());
        QVERIFY(!mb.DelButton->isEnabled());
        QVERIFY(!mb.FilePrint->isEnabled());
    }

    // --- minimize and restore -------------------------------------------------------

    void startsMinimized_data()
    {
        QTest::addColumn<bool>("plainShow");
        QTest::newRow("showMinimized") << false;
        QTest::newRow("show after the state was set") << true;
    }

    // The caption for the minimized window is set when the window appears, not when the state is
    // set, and that has to work for both ways of showing it.
    void startsMinimized()
    {
        QFETCH(bool, plainShow);
        MailBoxFixture f;
        f.message(fileName(1));
        MailBox &mb = f.create();
        mb.setWindowState(Qt::WindowMinimized);
        mb.BuildMessageList(QStringLiteral("YMM"));
        mb.UpdateMailIcon();
        // Although the state is already minimized, the window is not on the screen yet, so
        // building the list still gives the normal caption.
        QCOMPARE(mb.windowTitle(), kJohnsCaption);
        if (plainShow)
            mb.show();
        else
            mb.showMinimized();
        QVERIFY(mb.isVisible());
        QVERIFY(mb.isMinimized());
        // "Keine Post" although a message is listed: the caption and the icon go by MailWaiting,
        // which is not set here.
        QCOMPARE(mb.windowTitle(), QStringLiteral("Keine Post"));
        QVERIFY(sameIcon(mb.windowIcon(), mb.NoMail));
    }

    void captions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("mailWaiting");
        QTest::addColumn<QString>("minimizedCaption");
        QTest::addColumn<QString>("restoredCaption");
        QTest::newRow("mailbox, no mail") << "YMM" << false << "Keine Post" << kJohnsCaption;
        QTest::newRow("mailbox, mail waiting") << "YMM" << true << "Sie Haben Alte Post" << kJohnsCaption;
        // Minimized, the archive view uses the mailbox's captions; restored, it gets a caption of
        // its own that differs from the one the menu command gives.
        QTest::newRow("archive") << "YMF" << false << "Keine Post"
                                 << "Alte Nachrichten";
    }

    void captions()
    {
        QFETCH(QString, kind);
        QFETCH(bool, mailWaiting);
        QFETCH(QString, minimizedCaption);
        QFETCH(QString, restoredCaption);
        MailBoxFixture f;
        f.message(fileName(1, kind));
        f.s().MailWaiting = mailWaiting;
        MailBox &mb = f.create();
        mb.SwitchView(kind);
        mb.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mb));

        mb.showMinimized();
        QCOMPARE(mb.windowTitle(), minimizedCaption);
        // Disabled by hand while minimized, so that finding them enabled afterwards is the work of
        // restoring and not left over from before.
        mb.FilePrint->setEnabled(false);
        mb.DelButton->setEnabled(false);

        mb.showNormal();
        QCOMPARE(mb.windowTitle(), restoredCaption);
        QVERIFY(mb.FilePrint->isEnabled());
        QVERIFY(mb.DelButton->isEnabled());
        QVERIFY(mb.ReplyButton->isEnabled());
        // focusWidget of the window names the child that holds the focus within it, even if the
        // window itself is not the active one.
        QCOMPARE(mb.focusWidget(), static_cast<QWidget *>(mb.ReplyButton));
    }

    // The reverse of the test above: the commands are enabled by hand, and restoring has to
    // disable them again because there is no line they could act on.
    void restoringAnEmptyListDisablesTheCommands()
    {
        MailBoxFixture f;
        MailBox &mb = f.open();
        mb.showMinimized();
        for (QWidget *w : {static_cast<QWidget *>(mb.ReplyButton), static_cast<QWidget *>(mb.ArcButton),
                           static_cast<QWidget *>(mb.DelButton)})
            w->setEnabled(true);
        mb.FilePrint->setEnabled(true);
        mb.showNormal();
        QCOMPARE(mb.windowTitle(), kJohnsCaption);
        QVERIFY(!mb.FilePrint->isEnabled());
        QVERIFY(!mb.ReplyButton->isEnabled());
        QVERIFY(!mb.ArcButton->isEnabled());
        QVERIFY(!mb.DelButton->isEnabled());
    }

    // --- icons ------------------------------------------------------------------

    void mailIcon_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("mailWaiting");
        QTest::addColumn<QString>("icon");
        // The archive comes first: even with mail waiting its own picture is used.
        QTest::newRow("archive") << "YMF" << true << "MailFiles";
        QTest::newRow("mail waiting") << "YMM" << true << "IsMail";
        QTest::newRow("no mail") << "YMM" << false << "NoMail";
    }

    void mailIcon()
    {
        QFETCH(QString, kind);
        QFETCH(bool, mailWaiting);
        QFETCH(QString, icon);
        MailBoxFixture f;
        MailBox &mb = f.create();
        // The settings are changed directly and UpdateMailIcon is called by hand, so the choice is
        // tested without a list or a change of view.
        f.s().ListKind = kind;
        f.s().MailWaiting = mailWaiting;
        mb.UpdateMailIcon();
        const QIcon &expected = icon == u"IsMail" ? mb.IsMail : icon == u"NoMail" ? mb.NoMail : mb.MailFiles;
        QVERIFY(sameIcon(mb.windowIcon(), expected));
    }

    // The three pictures are distinct 32 x 32 images in the 16 palette
    // colours (and transparency) only.
    void iconPictures()
    {
        MailBoxFixture f;
        MailBox &mb = f.create();
        QList<QImage> images;
        for (const QIcon *icon : {&mb.IsMail, &mb.NoMail, &mb.MailFiles}) {
            QCOMPARE(icon->availableSizes().value(0), QSize(32, 32));
            // Brought to one pixel format, so that the comparisons at the end compare pictures and
            // not formats.
            const QImage image = icon->pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.alpha() == 0)
                        continue;
                    bool inPalette = false;
                    // Palette numbers run from 0 to 15, and the loop stops at the first match. A
                    // failure names the pixel and its colour.
                    for (int n = 0; n < 16 && !inPalette; ++n)
                        inPalette = PaletteColor(n) == c;
                    QVERIFY2(inPalette, qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(c.name())));
                }
            }
            images << image;
        }
        QVERIFY(images[0] != images[1]);
        QVERIFY(images[1] != images[2]);
        QVERIFY(images[0] != images[2]);
    }

    // --- painting -------------------------------------------------------------

    void framesArePainted_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QColor>("highlight");
        QTest::newRow("standard: white edges") << 0 << QColor(255, 255, 255);
        QTest::newRow("reds: magenta edges") << 2 << QColor(255, 0, 255);
    }

    // Grabs the drawn window and looks at single points on each frame: light on the top and left,
    // black on the bottom and right, which makes a group look raised.
    void framesArePainted()
    {
        QFETCH(int, scheme);
        QFETCH(QColor, highlight);
        MailBoxFixture f;
        f.s().ColorScheme = scheme;
        MailBox &mb = f.create();
        mb.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mb));
        const QImage image = mb.centralWidget()->grab().toImage();
        // Takes twips, so the points can be worked out from the table in controlsInTwips_data.
        const auto at = [&](int x, int y) {
            return image.pixelColor(platform::twipsToPixelsX(x), platform::twipsToPixelsY(y));
        };
        // The group round header, list, label and pane: 120 twips outside.
        QCOMPARE(at(3000, 120), highlight);
        QCOMPARE(at(120, 1500), highlight);
        // The pane ends at 240 + 6972 = 7212 twips, and 120 more give 7332. In the same way its
        // lower end, 2340 + 2232 = 4572, gives the 4692 of the next line.
        QCOMPARE(at(7332, 1500), QColor(0, 0, 0));
        QCOMPARE(at(3000, 4692), QColor(0, 0, 0));
        // The group round the four buttons.
        QCOMPARE(at(3000, 4920), highlight);
        // The lower buttons end at 5520 + 372 = 5892 twips, so the frame lies at 6012; the upper
        // ones begin at 5040, which gives 4920 for the top edge.
        QCOMPARE(at(3000, 6012), QColor(0, 0, 0));
        // The sunken border of the list: dark top edge, light bottom edge.
        QCOMPARE(at(3000, 522), QColor(0, 0, 0));
        // Just below the list, which begins at 540 twips and is 1470 high. Dark and light are
        // swapped against the groups, so the list looks sunken.
        QCOMPARE(at(3000, 540 + 1470 + 4), highlight);
    }

    // --- ending -------------------------------------------------------------------

    void ending_data()
    {
        QTest::addColumn<bool>("viaExit");
        QTest::newRow("closed from the system menu") << false;
        QTest::newRow("Beenden") << true;
    }

    // Runs a real event loop and checks that the window ends it with exit code 0. Closing also
    // hides the window and resets the timer's interval; the menu command is only required to stop
    // the timer.
    void ending()
    {
        QFETCH(bool, viaExit);
        MailBoxFixture f;
        MailBox &mb = f.open();
        mb.show();
        mb.Timer1->start(100);
        // Queued, so that it runs once exec() has started; a quit asked for before the loop runs
        // would have no effect on it.
        QTimer::singleShot(0, &mb, [&] {
            if (viaExit)
                mb.ID_EXIT->trigger();
            else
                mb.close();
        });
        QTimer guard;
        guard.setSingleShot(true);
        // If the window does not end the loop, this does so after 5 seconds, and the code 99 makes
        // the comparison below fail instead of letting the test hang.
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(5000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!mb.Timer1->isActive());
        if (!viaExit) {
            QVERIFY(!mb.isVisible());
            QCOMPARE(mb.Timer1->interval(), 0);
        }
    }

    // --- shortcuts and copy -------------------------------------------------------

    void shortcuts_data()
    {
        QTest::addColumn<bool>("inPane");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("asks");
        QTest::newRow("Ctrl+D in the list deletes") << false << int(Qt::Key_D) << true;
        QTest::newRow("Ctrl+D in the pane still deletes") << true << int(Qt::Key_D) << true;
        QTest::newRow("Ctrl+X in the pane does not end") << true << int(Qt::Key_X) << false;
    }

    // Sends the key to the list or to the pane and checks which command it reaches. The question
    // is answered with No, so in every row the line and the text must be the same afterwards.
    void shortcuts()
    {
        QFETCH(bool, inPane);
        QFETCH(int, key);
        QFETCH(bool, asks);
        MailBoxFixture f;
        f.message(fileName(1));
        MailBox &mb = f.open();
        mb.show();
        QApplication::setActiveWindow(&mb);
        QVERIFY(QTest::qWaitForWindowActive(&mb));
        QWidget *target = inPane ? static_cast<QWidget *>(mb.MsgText) : mb.MailList;
        target->setFocus();
        // Watches the action itself, so an exit is noticed even though no event loop is running
        // that it could end.
        QSignalSpy exits(mb.ID_EXIT, &QAction::triggered);
        const QString text = mb.MsgText->toPlainText();
        if (asks)
            f.po.dialogs().expectMessage(QStringLiteral("Markierte Datei löschen?"), MsgResult::No);

        QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(exits.isEmpty());
        QCOMPARE(mb.MsgText->toPlainText(), text);
        QCOMPARE(f.lines().size(), 1);
    }

    void copyCommand()
    {
        MailBoxFixture f;
        f.message(fileName(1), QStringLiteral("Betreff"), QStringLiteral("Hallo Welt"));
        MailBox &mb = f.open();
        mb.show();
        QApplication::setActiveWindow(&mb);
        QVERIFY(QTest::qWaitForWindowActive(&mb));
        QApplication::clipboard()->setText(QStringLiteral("vorher"));

        // The menu is opened because the state of the copy item has to be right at that moment; it
        // is opened again once there is a selection.
        mb.ID_EDIT->popup(QPoint(0, 0));
        QVERIFY(!mb.ID_COPY->isEnabled());
        mb.ID_EDIT->hide();

        QTextCursor c = mb.MsgText->textCursor();
        c.setPosition(0);
        // KeepAnchor leaves the start at 0 and moves the end to 5, which selects "Hallo" out of
        // "Hallo Welt".
        c.setPosition(5, QTextCursor::KeepAnchor);
        mb.MsgText->setTextCursor(c);
        mb.MsgText->setFocus();
        mb.ID_EDIT->popup(QPoint(0, 0));
        QVERIFY(mb.ID_COPY->isEnabled());
        mb.ID_EDIT->hide();

        mb.ID_COPY->trigger();
        // Repeats the comparison for a while, since the copy may reach the clipboard only after
        // events have been processed.
        QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("Hallo"));
        QCOMPARE(mb.MsgText->toPlainText(), QStringLiteral("Hallo Welt"));
    }

    // Only the message pane's selection is ever copied: "Kopieren" takes it
    // wherever the focus is, and the list's own copy keys copy nothing.
    void onlyThePaneIsCopied_data()
    {
        QTest::addColumn<bool>("focusInList");
        QTest::addColumn<bool>("paneSelection");
        QTest::addColumn<QKeySequence>("keys"); // empty: the menu command
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("Kopieren, the focus in the list") << true << true << QKeySequence() << "Hallo";
        QTest::newRow("Kopieren, nothing selected in the pane") << true << false << QKeySequence() << "vorher";
        QTest::newRow("Ctrl+C in the list") << true << true << QKeySequence(Qt::CTRL | Qt::Key_C) << "vorher";
        QTest::newRow("Ctrl+Insert in the list") << true << true << QKeySequence(Qt::CTRL | Qt::Key_Insert) << "vorher";
        QTest::newRow("Ctrl+Insert in the pane") << false << true << QKeySequence(Qt::CTRL | Qt::Key_Insert) << "Hallo";
        // Ctrl+C copies nothing even in the pane; Ctrl+Insert and the menu command are the ways to
        // copy.
        QTest::newRow("Ctrl+C in the pane") << false << true << QKeySequence(Qt::CTRL | Qt::Key_C) << "vorher";
    }

    void onlyThePaneIsCopied()
    {
        QFETCH(bool, focusInList);
        QFETCH(bool, paneSelection);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, clipboard);
        MailBoxFixture f;
        f.message(fileName(1), QStringLiteral("Betreff"), QStringLiteral("Hallo Welt"));
        MailBox &mb = f.open();
        mb.show();
        QApplication::setActiveWindow(&mb);
        QVERIFY(QTest::qWaitForWindowActive(&mb));
        // A known text to start with, so that "nothing was copied" can be told from an emptied
        // clipboard.
        QApplication::clipboard()->setText(QStringLiteral("vorher"));
        if (paneSelection) {
            QTextCursor c = mb.MsgText->textCursor();
            c.setPosition(0);
            c.setPosition(5, QTextCursor::KeepAnchor);
            mb.MsgText->setTextCursor(c);
        }
        QWidget *focus = focusInList ? static_cast<QWidget *>(mb.MailList) : mb.MsgText;
        focus->setFocus();
        // Makes sure that the focus really moved; otherwise the rows about the list and those
        // about the pane would test the same thing.
        QCOMPARE(QApplication::focusWidget(), focus);

        if (keys.isEmpty())
            mb.Copy();
        else
            QTest::keySequence(focus, keys);
        QCoreApplication::processEvents(); // a copy sent as a keystroke arrives here

        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QCOMPARE(mb.MsgText->toPlainText(), QStringLiteral("Hallo Welt"));
        QCOMPARE(f.lines().size(), 1);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestMailBoxWindow)
#include "tst_mailboxwindow.moc"
