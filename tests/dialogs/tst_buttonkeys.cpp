// SPDX-License-Identifier: MIT
// Enter, Return and Space press the focused push button in every window, as
// users of the platform the program comes from expect (Qt takes Enter on a
// button only in dialogs, and there only when the button asks for it). Each
// window is built as the program builds it; the buttons' own commands are
// taken off, so that only the key's click is seen.
#include "compose/EditorFixture.h"
#include "compose/Reply.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace parcelo;
using namespace parcelo::test;

class TestButtonKeys : public QObject
{
    Q_OBJECT
private slots:
    void focusedButtonTakesTheKey_data();
    void focusedButtonTakesTheKey();
    void noDefaultButtonButTheNamedOne_data();
    void noDefaultButtonButTheNamedOne();
    void enterInTheDistributionListsConfirmsNothing();
};

namespace {

QWidget *windowOf(EditorFixture &f, const QString &window)
{
    if (window == u"MailBox")
        return f.mb.get();
    if (window == u"Editor")
        return &f.openEditor();
    if (window == u"Reply")
        return &LoadReply(f.s());
    if (window == u"AddrBook")
        return f.book.get();
    return &LoadDistribution(f.s());
}

const char *const kWindows[] = {"MailBox", "Editor", "Reply", "AddrBook", "Distribution"};

} // namespace

void TestButtonKeys::focusedButtonTakesTheKey_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("key");
    const std::pair<const char *, int> keys[] = {
        {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}};
    for (const char *window : kWindows) {
        for (const auto &[name, key] : keys)
            QTest::addRow("%s, %s", window, name) << QString::fromLatin1(window) << key;
    }
}

void TestButtonKeys::focusedButtonTakesTheKey()
{
    QFETCH(QString, window);
    QFETCH(int, key);

    EditorFixture f;
    f.message(QStringLiteral("EMAIL001.YMM"));
    f.open();
    QWidget *w = windowOf(f, window);
    w->show();
    QApplication::setActiveWindow(w);

    const QList<QPushButton *> buttons = w->findChildren<QPushButton *>();
    QVERIFY(!buttons.isEmpty());
    for (QPushButton *b : buttons) {
        if (!b->isVisibleTo(w))
            continue;
        b->setEnabled(true);
        QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
        QSignalSpy clicked(b, &QPushButton::clicked);
        b->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(b, Qt::Key(key));
        QVERIFY2(clicked.count() == 1, qPrintable(b->objectName() + QStringLiteral(" did not take the key")));
    }
    w->hide();
    if (window == u"Reply")
        UnloadReply(f.s());
    EditorFixture::settle();
}

void TestButtonKeys::noDefaultButtonButTheNamedOne_data()
{
    QTest::addColumn<QString>("window");
    for (const char *window : kWindows)
        QTest::newRow(window) << QString::fromLatin1(window);
}

// Taking the focus makes no button the window's default, which would take
// Enter in the window's lists and fields too: only the address book names
// one ("&OK").
void TestButtonKeys::noDefaultButtonButTheNamedOne()
{
    QFETCH(QString, window);
    EditorFixture f;
    f.message(QStringLiteral("EMAIL001.YMM"));
    f.open();
    QWidget *w = windowOf(f, window);
    w->show();
    QApplication::setActiveWindow(w);
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
        if (!b->isVisibleTo(w))
            continue;
        b->setEnabled(true);
        b->setFocus(Qt::TabFocusReason);
        for (QPushButton *other : w->findChildren<QPushButton *>()) {
            const bool named = window == u"AddrBook" && other->objectName() == u"ID_OK";
            QVERIFY2(other->isDefault() == named,
                     qPrintable(other->objectName() + QStringLiteral(" with the focus on ") + b->objectName()));
        }
    }
    w->hide();
    if (window == u"Reply")
        UnloadReply(f.s());
    EditorFixture::settle();
}

// Enter in the lists of the distribution window chooses nothing and confirms
// nothing: only "OK" confirms a list.
void TestButtonKeys::enterInTheDistributionListsConfirmsNothing()
{
    EditorFixture f;
    Editor &e = f.openEditor();
    e.DistribCheck->setChecked(true);
    f.onModal([](QDialog &dialog) {
        auto &d = static_cast<Distribution &>(dialog);
        EditorFixture::clickNames(d, {QStringLiteral("Adams, Al"), QStringLiteral("Zander, Zoe")});
        QVERIFY(d.DoneButton->isEnabled());
        for (QWidget *list : {static_cast<QWidget *>(d.UserName), static_cast<QWidget *>(d.DistribList)}) {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Return);
            QVERIFY(d.isVisible());
        }
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
    });
    QTest::mouseClick(e.RecipientButton, Qt::LeftButton);
    QVERIFY(f.modalSteps.empty());
    QVERIFY(e.MsgTo->text().isEmpty());
    EditorFixture::settle();
}

QTEST_MAIN(TestButtonKeys)
#include "tst_buttonkeys.moc"
