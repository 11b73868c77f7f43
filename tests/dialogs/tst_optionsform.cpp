// SPDX-License-Identifier: MIT
// The options window through its controls, as a user drives it from the main
// window's "&weitere Optionen...": what each showing offers, what "OK" and
// "Abbrechen" leave in the options and in the bytes of Pref.yma, the monitor
// message, the colour menu, and which windows low-resource mode unloads.
#include "app/ProgramWindows.h"
#include "compose/Distribution.h"
#include "compose/Editor.h"
#include "compose/Reply.h"
#include "compose/SendFileForm.h"
#include "dialogs/OptionsForm.h"
#include "dialogs/ViewAttachForm.h"
#include "dialogs/WindowSet.h"
#include "mainwindow/MailBoxFixture.h"
#include "platform/GuiWindowFrame.h"
#include "platform/SystemError.h"
#include "startup/OptionsFile.h"
#include "store/PostOffice.h"

#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <cerrno>

using namespace parcelo;
using namespace parcelo::test;
using platform::FileSystem;
using platform::MsgResult;

Q_DECLARE_METATYPE(QList<parcelo::platform::MsgResult>)

namespace {

const QString kMonitorMessage =
    QStringLiteral("Your monitor preference has been set and will take effect the next time you run Parcelo.");

// The record of the options file: FastMode, PopUp, Dist, Attach, NoConfirm,
// 8514 as flags (true = "-1"), then the scheme.
QByteArray prefRecord(bool fast, bool popUp, bool dist, bool attach, bool noConfirm, bool m8514, int scheme)
{
    const auto f = [](bool on) { return QByteArray(on ? "-1" : " 0"); };
    return "\"" + f(fast) + "\",\"" + f(popUp) + "\",\"" + f(dist) + "\",\"" + f(attach) + "\",\"\",\"" + f(noConfirm) +
           "\",\"\",\"\",\"" + f(m8514) + "\",\"" + (scheme >= 0 ? " " : "") + QByteArray::number(scheme) +
           "\",\"\"\r\n";
}

// The controls that are on (the option button selected, the boxes ticked),
// by name, in the order of the window's table.
QStringList controlsOn(const OptionsForm &w)
{
    QStringList on;
    for (const QAbstractButton *b : std::initializer_list<const QAbstractButton *>{
             w.FasterOption, w.SlowerOption, w.PopUpCheck, w.DistCheck, w.AttachCheck, w.NoConfirmCheck, w.An8514Check,
             w.MonoChromeCheck})
        if (b->isChecked())
            on << b->objectName();
    return on;
}

// What the options are, in the order of prefRecord.
QString optionsOf(const Session &s)
{
    return QStringLiteral("fast=%1 popup=%2 dist=%3 attach=%4 noconfirm=%5 8514=%6 scheme=%7")
        .arg(s.FastMode)
        .arg(s.PopUpOption)
        .arg(s.DistOption)
        .arg(s.AttachOption)
        .arg(s.NoConfirmOption)
        .arg(s.Monitor8514Option)
        .arg(s.ColorScheme);
}

// A user logged in as start-up leaves him: the options window loaded hidden
// (which read the file), the main window created after it.
struct OptionsFixture
{
    MailBoxFixture f;
    QList<QStringList> seen; // what each showing offered when it came up

    explicit OptionsFixture(const QByteArray &pref)
    {
        if (!pref.isEmpty())
            f.po.writeFile("JOHN/Pref.yma", pref);
        Session &s = f.s();
        s.FastMode = true;
        s.PopUpOption = true;
        LoadOptionsForm(s);
        f.create();
    }
    ~OptionsFixture()
    {
        UnloadDistribution(f.s());
        UnloadEditor(f.s());
        UnloadReply(f.s());
        UnloadOptionsForm(f.s());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // One showing from the menu; the user clicks the named controls in turn
    // ("OK" and "Abbrechen" by their captions).
    void open(const QStringList &clicks)
    {
        f.windows.modalHook = [&](QDialog &d) {
            auto &w = static_cast<OptionsForm &>(d);
            seen << controlsOn(w);
            QCOMPARE(d.focusWidget(), w.Command1);
            for (const QString &name : clicks) {
                QAbstractButton *b = name == u"OK"          ? w.Command1
                                     : name == u"Abbrechen" ? w.CancelButton
                                                            : w.findChild<QAbstractButton *>(name);
                QVERIFY2(b, qPrintable(name));
                b->click();
            }
        };
        f.mb->OptionsOther->trigger();
        f.windows.modalHook = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

class TestOptionsForm : public QObject
{
    Q_OBJECT
private slots:
    void showings_data();
    void showings();
    void colours_data();
    void colours();
    void tabStopsOnTheChosenOption_data();
    void tabStopsOnTheChosenOption();
    void failedWrite_data();
    void failedWrite();
    void writesIntoThePostOffice();
    void startupLoadsAndUnloads();
    void lowResourceUnloadsEveryWindow();
    void lowResourceAsksForTypedText_data();
    void lowResourceAsksForTypedText();
    void geometryAndFrame();
};

void TestOptionsForm::showings_data()
{
    QTest::addColumn<QByteArray>("pref");           // the file at start-up; empty: none
    QTest::addColumn<bool>("editorOpen");           // the editor is shown meanwhile
    QTest::addColumn<QList<QStringList>>("clicks"); // one list per showing
    QTest::addColumn<int>("monitorMessages");
    QTest::addColumn<QStringList>("lastSeen"); // what the last showing offered
    QTest::addColumn<QByteArray>("fileAfter"); // empty: no file
    QTest::addColumn<bool>("colourMenu");      // "Farben" enabled at the end
    QTest::addColumn<bool>("editorAfter");     // the editor still loaded

    const QStringList defaults = {"FasterOption", "PopUpCheck"};
    const QByteArray standard = prefRecord(true, true, false, false, false, false, 0);

    QTest::newRow("first run, OK") << QByteArray() << false << QList<QStringList>{{"OK"}} << 0 << defaults << standard
                                   << true << true;
    QTest::newRow("first run, cancel writes nothing")
        << QByteArray() << false << QList<QStringList>{{"AttachCheck", "Abbrechen"}} << 0 << defaults << QByteArray()
        << true << true;
    QTest::newRow("8514 ticked, then mono: 8514 unticked")
        << QByteArray() << false << QList<QStringList>{{"An8514Check", "MonoChromeCheck", "OK"}, {"Abbrechen"}} << 1
        << QStringList{"FasterOption", "PopUpCheck", "MonoChromeCheck"}
        << prefRecord(true, true, false, false, false, false, 1) << false << true;
    QTest::newRow("mono ticked, then 8514: mono unticked")
        << QByteArray() << false << QList<QStringList>{{"MonoChromeCheck", "An8514Check", "OK"}, {"Abbrechen"}} << 1
        << QStringList{"FasterOption", "PopUpCheck", "An8514Check"}
        << prefRecord(true, true, false, false, false, true, 0) << true << true;
    QTest::newRow("both unticked") << prefRecord(true, true, false, false, false, true, 0) << false
                                   << QList<QStringList>{{"An8514Check", "OK"}} << 1
                                   << QStringList{"FasterOption", "PopUpCheck", "An8514Check"} << standard << true
                                   << true;
    QTest::newRow("scheme 3 kept without mono")
        << prefRecord(true, true, false, false, false, false, 3) << false << QList<QStringList>{{"OK"}} << 0 << defaults
        << prefRecord(true, true, false, false, false, false, 3) << true << true;
    QTest::newRow("scheme 3 to mono, reopened ticked")
        << prefRecord(true, true, false, false, false, false, 3) << false
        << QList<QStringList>{{"MonoChromeCheck", "OK"}, {"OK"}} << 1
        << QStringList{"FasterOption", "PopUpCheck", "MonoChromeCheck"}
        << prefRecord(true, true, false, false, false, false, 1) << false << true;
    QTest::newRow("mono off again: standard colours")
        << prefRecord(true, true, false, false, false, false, 3) << false
        << QList<QStringList>{{"MonoChromeCheck", "OK"}, {"MonoChromeCheck", "OK"}} << 2
        << QStringList{"FasterOption", "PopUpCheck", "MonoChromeCheck"} << standard << true << true;
    QTest::newRow("mono and cancel in fast mode: unticked again")
        << prefRecord(true, true, false, false, false, false, 2) << false
        << QList<QStringList>{{"MonoChromeCheck", "Abbrechen"}, {"Abbrechen"}} << 0 << defaults
        << prefRecord(true, true, false, false, false, false, 2) << true << true;
    QTest::newRow("middle group only: no message")
        << prefRecord(true, true, false, false, false, true, 4) << false
        << QList<QStringList>{{"PopUpCheck", "DistCheck", "AttachCheck", "NoConfirmCheck", "OK"}} << 0
        << QStringList{"FasterOption", "PopUpCheck", "An8514Check"}
        << prefRecord(true, false, true, true, true, true, 4) << true << true;
    QTest::newRow("low-resource mode unloads an open editor, the reload reads the file")
        << prefRecord(true, true, false, false, false, false, 0) << true
        << QList<QStringList>{{"SlowerOption", "DistCheck", "OK"}, {"Abbrechen"}} << 0
        << QStringList{"SlowerOption", "PopUpCheck", "DistCheck"}
        << prefRecord(false, true, true, false, false, false, 0) << true << false;
    QTest::newRow("cancel in low-resource mode: unticked again")
        << prefRecord(false, true, false, false, false, false, 0) << false
        << QList<QStringList>{{"MonoChromeCheck", "Abbrechen"}, {"Abbrechen"}} << 0
        << QStringList{"SlowerOption", "PopUpCheck"} << prefRecord(false, true, false, false, false, false, 0) << true
        << true;
}

void TestOptionsForm::showings()
{
    QFETCH(QByteArray, pref);
    QFETCH(bool, editorOpen);
    QFETCH(QList<QStringList>, clicks);
    QFETCH(int, monitorMessages);
    QFETCH(QStringList, lastSeen);
    QFETCH(QByteArray, fileAfter);
    QFETCH(bool, colourMenu);
    QFETCH(bool, editorAfter);

    OptionsFixture o(pref);
    Session &s = o.f.s();
    if (editorOpen) {
        // The editor is shown only in fast mode here: loaded at start-up.
        LoadEditor(s).show();
    }
    for (int i = 0; i < monitorMessages; ++i)
        o.f.po.dialogs().expectMessage(kMonitorMessage);
    for (const QStringList &showing : clicks) {
        o.open(showing);
        if (QTest::currentTestFailed())
            return;
    }

    QVERIFY2(o.f.po.dialogs().ok(), qPrintable(o.f.po.dialogs().report()));
    QCOMPARE(o.seen.size(), clicks.size());
    QCOMPARE(o.seen.last(), lastSeen);
    QCOMPARE(o.f.po.exists("JOHN/Pref.yma"), !fileAfter.isEmpty());
    if (!fileAfter.isEmpty()) {
        QCOMPARE(o.f.po.readFile("JOHN/Pref.yma"), fileAfter);
        // The options hold what the file says.
        const QString held = optionsOf(s);
        QVERIFY(startup::ReadOptionsFile(s, store::EnterPostOffice(s)));
        QCOMPARE(held, optionsOf(s));
    }
    QCOMPARE(o.f.mb->OptionsColors->isEnabled(), colourMenu);
    if (editorOpen)
        QCOMPARE(s.windows->editor != nullptr, editorAfter);
    // Fast mode keeps the window loaded; low-resource mode never does.
    QCOMPARE(s.windows->optionsForm != nullptr, s.FastMode);
}

// The window is coloured for the scheme it reads; the push buttons never.
void TestOptionsForm::colours_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QColor>("surface");
    QTest::addColumn<QColor>("text");
    QTest::newRow("0 standard") << 0 << QColor(192, 192, 192) << QColor(0, 0, 0);
    QTest::newRow("1 black and white") << 1 << QColor(255, 255, 255) << QColor(0, 0, 0);
    QTest::newRow("2 reds") << 2 << QColor(128, 0, 0) << QColor(0, 0, 0);
    QTest::newRow("3 greens") << 3 << QColor(0, 128, 0) << QColor(0, 0, 0);
    QTest::newRow("4 blues") << 4 << QColor(0, 0, 128) << QColor(255, 255, 255);
}

void TestOptionsForm::colours()
{
    QFETCH(int, scheme);
    QFETCH(QColor, surface);
    QFETCH(QColor, text);
    OptionsFixture o(prefRecord(true, true, false, false, false, false, scheme));
    const OptionsForm &w = *o.f.s().windows->optionsForm;
    const QPalette buttonBefore = QPushButton().palette();
    QCOMPARE(w.palette().color(QPalette::Window), surface);
    for (const QWidget *c : std::initializer_list<const QWidget *>{
             w.FasterOption, w.SlowerOption, w.PopUpCheck, w.NoConfirmCheck, w.An8514Check, w.MonoChromeCheck}) {
        QCOMPARE(c->palette().color(QPalette::Window), surface);
        QCOMPARE(c->palette().color(QPalette::WindowText), text);
    }
    QCOMPARE(w.Command1->palette().color(QPalette::Button), buttonBefore.color(QPalette::Button));
}

// Tab enters the option group once, on the button chosen (Qt would stop on
// the group's first button in the focus order, whichever is chosen), from
// either side.
void TestOptionsForm::tabStopsOnTheChosenOption_data()
{
    QTest::addColumn<bool>("fast");
    QTest::addColumn<bool>("backwards");
    QTest::newRow("fast mode, Tab") << true << false;
    QTest::newRow("fast mode, Shift+Tab") << true << true;
    QTest::newRow("low resources, Tab") << false << false;
    QTest::newRow("low resources, Shift+Tab") << false << true;
}

void TestOptionsForm::tabStopsOnTheChosenOption()
{
    QFETCH(bool, fast);
    QFETCH(bool, backwards);
    OptionsFixture o(prefRecord(fast, true, false, false, false, false, 0));
    OptionsForm &w = *o.f.s().windows->optionsForm;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget *from = backwards ? static_cast<QWidget *>(w.NoConfirmCheck) : w.CancelButton;
    from->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(from, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(fast ? w.FasterOption : w.SlowerOption));
    w.hide();
}

// A file that cannot be written: the box with the system's text, the old
// file as it was (never a short one), no monitor message, and yet the
// options and the colour menu changed and step 7 done (low-resource mode:
// the editor and the window unloaded).
void TestOptionsForm::failedWrite_data()
{
    QTest::addColumn<int>("step"); // a FileSystem::FaultStep, or -1: the user's directory is gone
    QTest::addColumn<int>("errorNumber");
    QTest::newRow("disk full creating") << int(FileSystem::FaultStep::Create) << ENOSPC;
    QTest::newRow("disk full writing") << int(FileSystem::FaultStep::Write) << ENOSPC;
    QTest::newRow("I/O error at sync") << int(FileSystem::FaultStep::Sync) << EIO;
    QTest::newRow("rename refused") << int(FileSystem::FaultStep::Rename) << EACCES;
    QTest::newRow("directory missing") << -1 << ENOENT;
}

void TestOptionsForm::failedWrite()
{
    QFETCH(int, step);
    QFETCH(int, errorNumber);
    const QByteArray old = prefRecord(true, true, false, false, false, false, 3);
    OptionsFixture o(old);
    Session &s = o.f.s();
    LoadEditor(s).show();
    if (step >= 0) {
        o.f.po.fs().setFault(FileSystem::Fault{FileSystem::FaultStep(step), errorNumber, 1});
    } else {
        QVERIFY(QDir(o.f.po.hostPath("JOHN")).removeRecursively());
    }
    o.f.po.dialogs().expectMessage(QStringLiteral("Error in setting options: ") +
                                   platform::SystemError::fromErrno(errorNumber).text());

    o.open({"SlowerOption", "MonoChromeCheck", "OK"});

    QVERIFY2(o.f.po.dialogs().ok(), qPrintable(o.f.po.dialogs().report()));
    if (step >= 0) {
        QVERIFY(!o.f.po.fs().faultPending());
        QCOMPARE(o.f.po.readFile("JOHN/Pref.yma"), old);
        QCOMPARE(QDir(o.f.po.hostPath("JOHN")).entryList(QDir::Files | QDir::Hidden), QStringList{"Pref.yma"});
    } else {
        QVERIFY(!o.f.po.exists("JOHN"));
    }
    QCOMPARE(optionsOf(s), QString("fast=0 popup=1 dist=0 attach=0 noconfirm=0 8514=0 scheme=1"));
    QVERIFY(!o.f.mb->OptionsColors->isEnabled());
    QVERIFY(!s.windows->editor);
    QVERIFY(!s.windows->optionsForm);
}

// The file is the one beside the mailbox, whatever directory another
// command left current.
void TestOptionsForm::writesIntoThePostOffice()
{
    OptionsFixture o(QByteArray{});
    o.f.po.makeDirectory("OTHER/JOHN");
    o.f.s().sys.fs.changeDirectory("F:\\OTHER");
    o.open({"DistCheck", "OK"});
    QCOMPARE(o.f.po.readFile("JOHN/Pref.yma"), prefRecord(true, true, true, false, false, false, 0));
    QVERIFY(!o.f.po.exists("OTHER/JOHN/Pref.yma"));
}

// Start-up's hidden load through the program's windows: it reads the file,
// shows nothing, and start-up's unload (low-resource mode) destroys it.
void TestOptionsForm::startupLoadsAndUnloads()
{
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    po.writeFile("JOHN/Pref.yma", prefRecord(false, false, true, false, true, true, 4));
    Session &s = po.session();
    s.CurrentUserId = "JOHN";
    s.FastMode = true;
    s.PopUpOption = true;
    ProgramWindows windows(s);
    windows.LoadOptionsWindow();
    QPointer<OptionsForm> form = windows.windows().optionsForm;
    QVERIFY(form);
    QVERIFY(!form->isVisible());
    QCOMPARE(optionsOf(s), QString("fast=0 popup=0 dist=1 attach=0 noconfirm=1 8514=1 scheme=4"));
    QCOMPARE(controlsOn(*form), QStringList({"SlowerOption", "DistCheck", "NoConfirmCheck", "An8514Check"}));
    windows.UnloadOptionsWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!form);
    QVERIFY(!windows.windows().optionsForm);
}

// "OK" in low-resource mode unloads every secondary window that is loaded,
// shown or not, in this order: the distribution list, the editor, the reply
// window, the attach-file dialog, the attachment viewer, then the options
// window itself.
void TestOptionsForm::lowResourceUnloadsEveryWindow()
{
    OptionsFixture o(prefRecord(true, true, false, false, false, false, 0));
    Session &s = o.f.s();
    QStringList destroyed;
    const auto watch = [&destroyed](QWidget *w) {
        const QString name = w->objectName();
        QObject::connect(w, &QObject::destroyed, [&destroyed, name] { destroyed << name; });
    };
    watch(&LoadDistribution(s));
    watch(&LoadEditor(s));
    watch(&LoadReply(s));
    watch(&LoadSendFileForm(s));
    watch(&LoadViewAttach(s));
    watch(s.windows->optionsForm);
    LoadEditor(s).show();
    LoadReply(s).show();

    o.open({"SlowerOption", "OK"});

    QVERIFY2(o.f.po.dialogs().ok(), qPrintable(o.f.po.dialogs().report()));
    QCOMPARE(destroyed,
             QStringList({"Distribution", "Editor", "Reply", "SendFileForm", "ViewAttachForm", "OptionsForm"}));
    QVERIFY(!s.windows->distribution && !s.windows->editor && !s.windows->reply && !s.windows->sendFileForm &&
            !s.windows->viewAttachForm && !s.windows->optionsForm);
}

// A shown editor or reply window with typed text is not unloaded without
// "Mitteilung verwerfen?", the editor's asked first; "Nein" keeps the window
// with its text (the editor with its distribution list), and the other
// windows still go.
void TestOptionsForm::lowResourceAsksForTypedText_data()
{
    QTest::addColumn<bool>("editorTyped");
    QTest::addColumn<bool>("replyTyped");
    QTest::addColumn<QList<MsgResult>>("answers");
    QTest::addColumn<bool>("editorKept");
    QTest::addColumn<bool>("replyKept");
    using R = MsgResult;
    QTest::newRow("editor, Nein") << true << false << QList<R>{R::No} << true << false;
    QTest::newRow("editor, Ja") << true << false << QList<R>{R::Yes} << false << false;
    QTest::newRow("reply window, Nein") << false << true << QList<R>{R::No} << false << true;
    QTest::newRow("both, Nein then Ja") << true << true << QList<R>{R::No, R::Yes} << true << false;
    QTest::newRow("both, Ja then Nein") << true << true << QList<R>{R::Yes, R::No} << false << true;
}

void TestOptionsForm::lowResourceAsksForTypedText()
{
    QFETCH(bool, editorTyped);
    QFETCH(bool, replyTyped);
    QFETCH(QList<MsgResult>, answers);
    QFETCH(bool, editorKept);
    QFETCH(bool, replyKept);
    OptionsFixture o(prefRecord(true, true, false, false, false, false, 0));
    Session &s = o.f.s();
    QPointer<Distribution> list = &LoadDistribution(s);
    QPointer<Editor> editor = &LoadEditor(s);
    QPointer<Reply> reply = &LoadReply(s);
    LoadSendFileForm(s);
    editor->show();
    reply->show();
    if (editorTyped)
        editor->MsgText->setPlainText("Entwurf");
    if (replyTyped)
        reply->ReplyText->setPlainText("Antwort");
    for (MsgResult answer : answers)
        o.f.po.dialogs().expectMessage("Mitteilung verwerfen?", answer);

    o.open({"SlowerOption", "OK"});

    QVERIFY2(o.f.po.dialogs().ok(), qPrintable(o.f.po.dialogs().report()));
    QCOMPARE(!editor.isNull(), editorKept);
    QCOMPARE(!list.isNull(), editorKept);
    QCOMPARE(s.windows->editor, editor.data());
    QCOMPARE(s.windows->distribution, list.data());
    if (editor) {
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->MsgText->toPlainText(), QString("Entwurf"));
    }
    QCOMPARE(!reply.isNull(), replyKept);
    QCOMPARE(s.windows->reply, reply.data());
    if (reply) {
        QVERIFY(reply->isVisible());
        QCOMPARE(reply->ReplyText->toPlainText(), QString("Antwort"));
    }
    QVERIFY(!s.windows->sendFileForm);
    QVERIFY(!s.windows->optionsForm);
    QVERIFY(!s.FastMode);
}

// As the menu shows it: 3870 x 4920 twips at the screen's logical resolution,
// in the middle of the screen's free area with its frame (the offscreen
// platform's frame is 2 pixels all round), and the frame of a fixed dialog
// without any box.
void TestOptionsForm::geometryAndFrame()
{
    OptionsFixture o(prefRecord(true, true, false, false, false, false, 0));
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const double dpiX = screen->logicalDotsPerInchX(), dpiY = screen->logicalDotsPerInchY();
    const QRect area = screen->availableGeometry();
    bool shown = false;
    o.f.windows.modalHook = [&](QDialog &d) {
        shown = true;
        QCOMPARE(d.size(), QSize(qRound(3870 * dpiX / 1440), qRound(4920 * dpiY / 1440)));
        QCOMPARE(d.minimumSize(), d.maximumSize());
        const QRect outer = d.frameGeometry();
        QCOMPARE(outer, d.geometry().marginsAdded(QMargins(2, 2, 2, 2)));
        const QPoint off = outer.center() - area.center();
        QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                 qPrintable(QStringLiteral("%1, %2").arg(off.x()).arg(off.y())));
        const std::optional<platform::WindowFrame> frame = platform::windowFrame(&d);
        QVERIFY(frame);
        QCOMPARE(frame->border, platform::Border::FixedDialog);
        const platform::MotifWmHints hints = platform::motifWmHints(*frame);
        // Movable, with border and caption only: no resize, close, minimize
        // or maximize, no window menu.
        QCOMPARE(hints.flags, 0x3u);
        QCOMPARE(hints.functions, 0x4u);
        QCOMPARE(hints.decorations, 0xau);
        QCOMPARE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
                 Qt::WindowFlags());
        static_cast<OptionsForm &>(d).CancelButton->click();
    };
    o.f.mb->OptionsOther->trigger();
    o.f.windows.modalHook = nullptr;
    QVERIFY(shown);
}

QTEST_MAIN(TestOptionsForm)
#include "tst_optionsform.moc"
