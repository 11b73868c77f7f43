// SPDX-License-Identifier: MIT
// What a screen reader gets from every window: each control a person can
// reach has a name it can say, and each list and read-only pane says what it
// holds. Every window and dialog the program builds is loaded as the program
// loads it, in each state that shows other controls, and its widgets are
// asked through Qt's accessibility layer, which hands the same roles, names
// and descriptions to the accessibility bus.
//
// Each row names the windows its state loads; a top-level window that shows
// up and is not in the row's list fails the row, so a window that one of
// these states starts to open cannot slip past the walk unnoticed. A window
// reached only through a new command needs a row of its own.
#include "compose/EditorFixture.h"
#include "compose/Reply.h"
#include "dialogs/CopyProgress.h"
#include "dialogs/OptionsForm.h"
#include "mainwindow/Launchers.h"
#include "platform/GuiDialogs.h"
#include "support/ModalShown.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace parcelo;
using namespace parcelo::test;

class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyControlHasAName_data();
    void everyControlHasAName();
    void namesOfTheFields_data();
    void namesOfTheFields();
};

namespace {

// The roles of the controls a person works with and a screen reader stops at.
const QSet<QAccessible::Role> kControlRoles{
    QAccessible::EditableText, QAccessible::List,       QAccessible::Table,    QAccessible::Tree,
    QAccessible::ComboBox,     QAccessible::PushButton, QAccessible::CheckBox, QAccessible::RadioButton,
    QAccessible::SpinBox,      QAccessible::Slider,     QAccessible::PageTab};
// Of those, the ones that hold data to be read through, which say what it is.
const QSet<QAccessible::Role> kListRoles{QAccessible::List, QAccessible::Table, QAccessible::Tree};

// A window or control by its object name, or by its class where it has none
// (Qt's own dialogs and their parts).
QString nameOf(const QObject *o)
{
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

QString roleName(QAccessible::Role role)
{
    static const QHash<QAccessible::Role, QString> names{{QAccessible::EditableText, QStringLiteral("editable text")},
                                                         {QAccessible::List, QStringLiteral("list")},
                                                         {QAccessible::Table, QStringLiteral("table")},
                                                         {QAccessible::Tree, QStringLiteral("tree")},
                                                         {QAccessible::ComboBox, QStringLiteral("combo box")},
                                                         {QAccessible::PushButton, QStringLiteral("button")},
                                                         {QAccessible::CheckBox, QStringLiteral("check box")},
                                                         {QAccessible::RadioButton, QStringLiteral("radio button")},
                                                         {QAccessible::SpinBox, QStringLiteral("spin box")},
                                                         {QAccessible::Slider, QStringLiteral("slider")},
                                                         {QAccessible::PageTab, QStringLiteral("page tab")},
                                                         {QAccessible::StaticText, QStringLiteral("static text")},
                                                         {QAccessible::Client, QStringLiteral("pane")}};
    return names.value(role, QStringLiteral("role 0x%1").arg(int(role), 0, 16));
}

// Menus, the drop-downs of combo boxes and tool tips are windows of their own
// to Qt, but parts of the control that opens them.
bool isPopup(const QWidget *w)
{
    const Qt::WindowType type = w->windowType();
    return type == Qt::Popup || type == Qt::ToolTip;
}

// The faults of one window: a window that does not read as one or has no
// name, each control it shows that has no name, each list and read-only pane
// without a description.
QStringList faultsOf(QWidget *window)
{
    QStringList faults;
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(window)) {
        const QAccessible::Role role = iface->role();
        if (role != QAccessible::Window && role != QAccessible::Dialog && role != QAccessible::AlertMessage)
            faults << nameOf(window) + QStringLiteral(" reads as ") + roleName(role) + QStringLiteral(", not a window");
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            faults << nameOf(window) + QStringLiteral(" has no name");
    }
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (w->window() != window || !w->isVisibleTo(window))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (!iface)
            continue;
        const QAccessible::Role role = iface->role();
        const bool reachable = (w->focusPolicy() & Qt::TabFocus) && w->focusProxy() == nullptr;
        if (!kControlRoles.contains(role) && !reachable)
            continue;
        const QString where =
            nameOf(window) + QStringLiteral(": ") + nameOf(w) + QStringLiteral(" (") + roleName(role) + u')';
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            faults << where + QStringLiteral(" has no name");
        // A read-only text the Tab key reaches is a pane (Qt calls a
        // read-only rich text static).
        const bool pane = (role == QAccessible::EditableText || role == QAccessible::StaticText) && reachable &&
                          iface->state().readOnly;
        if ((kListRoles.contains(role) || pane) && iface->text(QAccessible::Description).trimmed().isEmpty())
            faults << where + QStringLiteral(" has no description");
    }
    return faults;
}

// The editor's fixture, which also takes away the windows it leaves loaded.
struct Fixture : EditorFixture
{
    ~Fixture()
    {
        delete windows.reply;
        delete windows.optionsForm;
        settle();
    }
};

// Loads a state of the program's windows and calls `look` once they stand as
// the user sees them: inside the modal show for the dialogs that are shown
// modally, so that they are seen as they are then.
void loadState(Fixture &f, const QString &state, const std::function<void()> &look)
{
    const auto lookAndClick = [look](QAbstractButton *button) {
        look();
        QTest::mouseClick(button, Qt::LeftButton);
    };
    f.message(QStringLiteral("EMAIL001.YMM"), QStringLiteral("Hallo"), QStringLiteral("Zeile 1\r\nZeile 2"));
    f.message(QStringLiteral("EMAIL002.YMF"), QStringLiteral("Alt"), QStringLiteral("Archiviert"));

    if (state == u"log-in dialog") {
        f.windows.modalHook = [&](QDialog &) { lookAndClick(f.book->ID_CANCEL); };
        RunLoginDialog(f.s());
        return;
    }
    if (state == u"password box") {
        whenModalShown([look](QWidget *box) {
            look();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        platform::GuiDialogs().inputBox(QStringLiteral("Enter your password:"), QStringLiteral("Parcelo"), true);
        return;
    }
    if (state == u"message box") {
        whenModalShown([look](QWidget *box) {
            look();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        platform::GuiDialogs().messageBox(QStringLiteral("Mitteilung löschen?"), kProgramTitle,
                                          platform::MsgButtons::YesNo, platform::MsgIcon::Question);
        return;
    }

    f.open(state == u"archive" ? QStringLiteral("YMF") : QStringLiteral("YMM"));
    f.mb->show();
    f.mb->SelectLine(0);
    if (state == u"mailbox" || state == u"archive") {
        look();
    } else if (state == u"mailbox, minimized") {
        f.s().MailWaiting = true; // as start-up finds it for a user with mail
        f.mb->showMinimized();
        look();
    } else if (state == u"address book") {
        f.windows.modalHook = [&](QDialog &) { lookAndClick(f.book->ID_CANCEL); };
        PickRecipientInAddressBook(f.s());
    } else if (state == u"editor" || state == u"editor, remote mail") {
        if (state == u"editor, remote mail")
            f.po.env().set(QStringLiteral("EMAW"), QStringLiteral("YES"));
        f.openEditor();
        look();
    } else if (state == u"editor, minimized") {
        f.openEditor().showMinimized();
        look();
    } else if (state == u"editor, distribution list") {
        Editor &editor = f.openEditor();
        editor.DistribCheck->setChecked(true);
        f.windows.modalHook = [&](QDialog &) { lookAndClick(f.windows.distribution->CancelButton); };
        editor.RecipientButtonClick();
    } else if (state == u"attach-file dialog") {
        f.openEditor();
        f.windows.modalHook = [&](QDialog &) { lookAndClick(f.windows.sendFileForm->CancelButton); };
        ShowAttachFileDialog(f.s(), AttachCaller::Editor);
    } else if (state == u"reply") {
        OpenReplyForSelectedMessage(f.s());
        look();
    } else if (state == u"attachment viewer") {
        OpenViewAttachForUser(f.s());
        look();
    } else if (state == u"options") {
        f.windows.modalHook = [&](QDialog &) { lookAndClick(f.windows.optionsForm->CancelButton); };
        OpenOptionsDialog(f.s());
    } else if (state == u"help") {
        ShowProgramHelp(*f.mb);
        look();
    } else if (state == u"copy progress") {
        CopyProgressDialog progress(f.mb.get(), QStringLiteral("Die Datei wird gesendet: BERICHT.DOC"));
        progress.callback()(0, kWatchedCopyBytes + 1);
        look();
    } else {
        QFAIL(qPrintable(QStringLiteral("no such state: ") + state));
    }
}

// The top-level windows that stand now, popups aside.
QSet<QWidget *> topLevelWindows()
{
    QSet<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!isPopup(w))
            windows.insert(w);
    }
    return windows;
}

QAccessibleInterface *interfaceOf(QWidget *window, const QString &control)
{
    QWidget *w = control.isEmpty() ? window : window->findChild<QWidget *>(control);
    return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
}

} // namespace

void TestAccessibility::initTestCase()
{
    // What a screen reader on the bus switches on. Offscreen there is no
    // bridge to the bus, but the interfaces answer as they answer it.
    QAccessible::setActive(true);
}

void TestAccessibility::everyControlHasAName_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("windows");

    const QStringList main{QStringLiteral("MailBox"), QStringLiteral("AddrBook")};
    QTest::newRow("mailbox") << "mailbox" << main;
    QTest::newRow("archive") << "archive" << main;
    QTest::newRow("log-in dialog") << "log-in dialog" << QStringList{QStringLiteral("AddrBook")};
    QTest::newRow("address book") << "address book" << main;
    QTest::newRow("editor") << "editor" << main + QStringList{QStringLiteral("Editor")};
    QTest::newRow("editor, remote mail") << "editor, remote mail" << main + QStringList{QStringLiteral("Editor")};
    QTest::newRow("editor, distribution list")
        << "editor, distribution list" << main + QStringList{QStringLiteral("Editor"), QStringLiteral("Distribution")};
    QTest::newRow("attach-file dialog") << "attach-file dialog"
                                        << main + QStringList{QStringLiteral("Editor"), QStringLiteral("SendFileForm")};
    QTest::newRow("reply") << "reply" << main + QStringList{QStringLiteral("Reply")};
    QTest::newRow("attachment viewer") << "attachment viewer" << main + QStringList{QStringLiteral("ViewAttachForm")};
    QTest::newRow("options") << "options" << main + QStringList{QStringLiteral("OptionsForm")};
    QTest::newRow("help") << "help" << main + QStringList{QStringLiteral("HelpWindow")};
    QTest::newRow("copy progress") << "copy progress" << main + QStringList{QStringLiteral("CopyProgress")};
    QTest::newRow("password box") << "password box" << QStringList{QStringLiteral("AddrBook"), "QInputDialog"};
    QTest::newRow("message box") << "message box" << QStringList{QStringLiteral("AddrBook"), "QMessageBox"};
}

void TestAccessibility::everyControlHasAName()
{
    QFETCH(QString, state);
    QFETCH(QStringList, windows);

    const QSet<QWidget *> before = topLevelWindows();
    QStringList faults;
    QStringList seen;
    bool looked = false;
    {
        Fixture f;
        loadState(f, state, [&] {
            looked = true;
            for (QWidget *window : topLevelWindows() - before) {
                const QString name = nameOf(window);
                seen << name;
                if (!windows.contains(name))
                    faults << name + QStringLiteral(": a window the walk does not know");
                faults << faultsOf(window);
            }
        });
    }
    QVERIFY2(looked, "the state was never seen");
    seen.sort();
    windows.sort();
    faults.sort();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QCOMPARE(seen, windows);
}

void TestAccessibility::namesOfTheFields_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    QTest::newRow("main list") << "mailbox"
                               << "MailBox"
                               << "MailList"
                               << "Mitteilungen"
                               << "Eingegangene Mitteilungen: Datum, Absender, Betreff";
    QTest::newRow("main list, archive") << "archive"
                                        << "MailBox"
                                        << "MailList"
                                        << "Mitteilungen"
                                        << "Archivierte Mitteilungen: Datum, Absender, Betreff";
    QTest::newRow("main pane") << "mailbox"
                               << "MailBox"
                               << "MsgText"
                               << "Mitteilung"
                               << "Text der gewählten Mitteilung";
    // A minimized window is named by its icon title, which tells whether
    // mail is waiting.
    QTest::newRow("main window, minimized") << "mailbox, minimized"
                                            << "MailBox"
                                            << ""
                                            << "Sie Haben Alte Post"
                                            << "";
    QTest::newRow("editor, minimized") << "editor, minimized"
                                       << "Editor"
                                       << ""
                                       << "Email Editor"
                                       << "";
    QTest::newRow("editor recipient") << "editor"
                                      << "Editor"
                                      << "MsgTo"
                                      << "An:"
                                      << "";
    QTest::newRow("editor subject") << "editor"
                                    << "Editor"
                                    << "MsgSubj"
                                    << "Betr.:"
                                    << "";
    QTest::newRow("editor text") << "editor"
                                 << "Editor"
                                 << "MsgText"
                                 << "Mitteilung"
                                 << "";
    QTest::newRow("reply answer") << "reply"
                                  << "Reply"
                                  << "ReplyText"
                                  << "Antwort:"
                                  << "";
    QTest::newRow("reply pane") << "reply"
                                << "Reply"
                                << "MsgText"
                                << "Mitteilung"
                                << "Text der beantworteten Mitteilung";
}

void TestAccessibility::namesOfTheFields()
{
    QFETCH(QString, state);
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);

    QString nameSeen, descriptionSeen;
    bool found = false;
    {
        Fixture f;
        loadState(f, state, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() != window)
                    continue;
                if (QAccessibleInterface *iface = interfaceOf(w, control)) {
                    found = true;
                    nameSeen = iface->text(QAccessible::Name);
                    descriptionSeen = iface->text(QAccessible::Description);
                }
            }
        });
    }
    QVERIFY2(found, qPrintable(window + QStringLiteral(" has no ") + control));
    QCOMPARE(nameSeen, name);
    if (!description.isEmpty())
        QCOMPARE(descriptionSeen, description);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
