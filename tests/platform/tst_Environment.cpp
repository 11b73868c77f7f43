// SPDX-License-Identifier: MIT
// Environment variables as Windows programs look them up (any letter case,
// first one wins) and the command line as one string.
#include "platform/Environment.h"

#include <QTest>

#include <cstdlib>

using namespace parcelo::platform;

// Checks value, strings and commandLine on two environments: FixedEnvironment, which holds a list
// of NAME=value texts given by the test, and SystemEnvironment, which reads the process's
// variables and joins the arguments it was built with. The system test changes the real
// environment of the process, so it removes its variable again before it ends.
class TestEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void fixedValue_data();
    void fixedValue();
    void fixedSet();
    void systemEnvironment();
    void commandLine_data();
    void commandLine();
};

void TestEnvironment::fixedValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("exact") << "EMAH"
                           << "F:\\POST";
    QTest::newRow("other case") << "emah"
                                << "F:\\POST";
    // "Usr" matches both USR=JOHN and usr=MARY in the list; the earlier entry wins, though neither
    // has this spelling.
    QTest::newRow("first of two in different case") << "Usr"
                                                    << "JOHN";
    // The entry is EMAT=a=b: the name ends at the first "=", and later ones belong to the value.
    QTest::newRow("value with =") << "EMAT"
                                  << "a=b";
    QTest::newRow("empty value") << "EMAS"
                                 << "";
    // Same expected text as for the empty value above: an unset variable is no error, and a caller
    // comparing the text can't tell the two apart.
    QTest::newRow("unset") << "EMAW"
                           << "";
    QTest::newRow("prefix is not a name") << "EMA"
                                          << "";
}

void TestEnvironment::fixedValue()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    const FixedEnvironment env({"EMAH=F:\\POST", "USR=JOHN", "usr=MARY", "EMAT=a=b", "EMAS="});
    QCOMPARE(env.value(name), value);
}

void TestEnvironment::fixedSet()
{
    FixedEnvironment env({"PATH=/bin", "usr=MARY"});
    env.set("USR", "JOHN");
    env.set("EMAH", "F:\\");
    // set finds "usr" in any case and replaces that entry in its place, with the new spelling of
    // the name; a name not yet in the list goes to the end.
    QCOMPARE(env.strings(), (QStringList{"PATH=/bin", "USR=JOHN", "EMAH=F:\\"}));
    QCOMPARE(env.value("usr"), QString("JOHN"));
}

void TestEnvironment::systemEnvironment()
{
    qputenv("PaRcElO_TeSt_VaR", "F:\\POST OFFICE");
    const SystemEnvironment env({});
    QCOMPARE(env.value("PARCELO_TEST_VAR"), QString("F:\\POST OFFICE"));
    QVERIFY(env.strings().contains("PaRcElO_TeSt_VaR=F:\\POST OFFICE"));
    // In environ's order.
    QStringList direct;
    for (char **e = environ; *e; ++e)
        direct << QString::fromLocal8Bit(*e);
    QCOMPARE(env.strings(), direct);
    qunsetenv("PaRcElO_TeSt_VaR");
    // The object built before the variable was removed no longer finds it, so lookups must read
    // the live environment and not a copy taken at construction.
    QCOMPARE(env.value("PARCELO_TEST_VAR"), QString());
}

void TestEnvironment::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");

    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("one") << QStringList{"JOHN"} << "JOHN";
    QTest::newRow("three") << QStringList{"JOHN", "F:\\MAIL", "F:"} << "JOHN F:\\MAIL F:";
    // Arguments are joined with one blank and without quotes, so an empty first argument shows as
    // a leading blank.
    QTest::newRow("empty first") << QStringList{"", "F:\\MAIL"} << " F:\\MAIL";
}

void TestEnvironment::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    QCOMPARE(SystemEnvironment(arguments).commandLine(), line);
}

QTEST_GUILESS_MAIN(TestEnvironment)
#include "tst_Environment.moc"
