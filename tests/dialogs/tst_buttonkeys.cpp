// Enter, Return and Space press the focused push button in every window, as
// users of the platform the program comes from expect (Qt takes Enter on a
// button only in dialogs, and there only when the button asks for it). Each
// window is built as the program builds it; the buttons' own commands are
// taken off, so that only the key's click is seen.
#include "compose/EditorFixture.h"
#include "compose/Reply.h"

#include <QApplication>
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
};

void TestButtonKeys::focusedButtonTakesTheKey_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("key");
    const std::pair<const char *, int> keys[] = {
        {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}};
    for (const char *window : {"MailBox", "Editor", "Reply", "AddrBook", "Distribution"}) {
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
    QWidget *w = nullptr;
    if (window == u"MailBox")
        w = f.mb.get();
    else if (window == u"Editor")
        w = &f.openEditor();
    else if (window == u"Reply")
        w = &LoadReply(f.s());
    else if (window == u"AddrBook")
        w = f.book.get();
    else
        w = &LoadDistribution(f.s());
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

QTEST_MAIN(TestButtonKeys)
#include "tst_buttonkeys.moc"
