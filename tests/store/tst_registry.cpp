// The registry: the fixed-column lines and their order, the three lookups
// every recipient search relies on, the scan of a shared directory that holds
// broken files among good ones, and registration's exclusive write.
#include "platform/SystemError.h"
#include "store/Records.h"
#include "store/Registry.h"
#include "support/TestPostOffice.h"

#include <QTest>

using namespace parcelo;
using namespace parcelo::store;
using platform::ErrorKind;
using platform::SystemError;
using test::TestPostOffice;

namespace {

QStringList linesOf(const QList<QPair<QString, QString>> &entries)
{
    QStringList lines;
    for (const auto &e : entries)
        lines.append(RegistryLine(e.first, e.second));
    return lines;
}

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void registryLine_data();
    void registryLine();
    void insertKeepsOrder_data();
    void insertKeepsOrder();
    void getUserName_data();
    void getUserName();
    void findUserByName_data();
    void findUserByName();
    void displayName_data();
    void displayName();
    void scan();
    void scanSkipsBrokenFiles();
    void writeRegistryFile_data();
    void writeRegistryFile();
    void writeNeverReplaces();
};

void TestRegistry::registryLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("namePart");

    QTest::newRow("padded") << "Miller, John"
                            << "JOHN"
                            << "Miller, John          JOHN"
                            << "Miller, John";
    QTest::newRow("exactly 22") << "Schmidt-Rottluff, Karl"
                                << "KARL"
                                << "Schmidt-Rottluff, KarlKARL"
                                << "Schmidt-Rottluff, Karl";
    QTest::newRow("25 cut to 22") << "Abcdefghijklmnopqrstuvwxy"
                                  << "LONG"
                                  << "AbcdefghijklmnopqrstuvLONG"
                                  << "Abcdefghijklmnopqrstuv";
    QTest::newRow("eight-character id") << "Koch"
                                        << "ABCDEFGH"
                                        << "Koch                  ABCDEFGH"
                                        << "Koch";
}

void TestRegistry::registryLine()
{
    QFETCH(QString, name);
    QFETCH(QString, id);
    QFETCH(QString, line);
    QFETCH(QString, namePart);

    const QString built = RegistryLine(name, id);
    QCOMPARE(built, line);
    QCOMPARE(RegistryLineName(built), namePart);
    QCOMPARE(RegistryLineId(built), id);
}

void TestRegistry::insertKeepsOrder_data()
{
    QTest::addColumn<QStringList>("inserted");
    QTest::addColumn<QStringList>("sorted");
    QTest::addColumn<int>("lastPosition");

    QTest::newRow("without regard to case")
        << linesOf({{"zander, anna", "AAA"}, {"Adams, Bob", "BOB"}, {"miller, john", "JOHN"}, {"Koch", "KOCH"}})
        << linesOf({{"Adams, Bob", "BOB"}, {"Koch", "KOCH"}, {"miller, john", "JOHN"}, {"zander, anna", "AAA"}}) << 1;
    QTest::newRow("padding sorts a shorter name first")
        << linesOf({{"Millerson", "M2"}, {"Miller", "M1"}}) << linesOf({{"Miller", "M1"}, {"Millerson", "M2"}}) << 0;
    QTest::newRow("lines equal but for case in code-point order")
        << linesOf({{"adams", "bob"}, {"ADAMS", "BOB"}, {"Adams", "Bob"}})
        << linesOf({{"ADAMS", "BOB"}, {"Adams", "Bob"}, {"adams", "bob"}}) << 1;
    QTest::newRow("same line twice goes after the first")
        << linesOf({{"Koch", "K"}, {"Koch", "K"}}) << linesOf({{"Koch", "K"}, {"Koch", "K"}}) << 1;
}

void TestRegistry::insertKeepsOrder()
{
    QFETCH(QStringList, inserted);
    QFETCH(QStringList, sorted);
    QFETCH(int, lastPosition);

    QStringList registry;
    int position = -1;
    for (const QString &line : inserted)
        position = InsertRegistryLine(registry, line);
    QCOMPARE(registry, sorted);
    QCOMPARE(position, lastPosition);
}

void TestRegistry::getUserName_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");

    QTest::newRow("exact id") << "JOHN"
                              << "Miller, John";
    QTest::newRow("id in another case") << "john"
                                        << "Miller, John";
    QTest::newRow("blanks removed at both ends") << "SPACE"
                                                 << "Leading Blank";
    QTest::newRow("first of two entries") << "TWICE"
                                          << "Erster";
    QTest::newRow("id is the whole id part") << "JOH"
                                             << "";
    QTest::newRow("unknown id") << "GONE"
                                << "";
}

void TestRegistry::getUserName()
{
    QFETCH(QString, id);
    QFETCH(QString, name);

    TestPostOffice po;
    po.session().Registry =
        linesOf({{"Miller, John", "JOHN"}, {"  Leading Blank", "SPACE"}, {"Erster", "TWICE"}, {"Zweiter", "TWICE"}});
    QCOMPARE(GetUserName(po.session(), id), name);
}

void TestRegistry::findUserByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("position");

    QTest::newRow("as registered") << "Miller, John" << 1;
    QTest::newRow("typed in lower case") << "miller, john" << 1;
    QTest::newRow("umlauts in another case") << QStringLiteral("MÜLLER, JÖRG") << 2;
    QTest::newRow("trailing blanks typed") << "Miller, John   " << 1;
    QTest::newRow("leading blank typed") << " Miller, John" << -1;
    QTest::newRow("long name by its first 22") << "Abcdefghijklmnopqrstuv" << 0;
    QTest::newRow("long name typed whole") << "Abcdefghijklmnopqrstuvwxy" << -1;
    QTest::newRow("unknown") << "Niemand" << -1;
}

void TestRegistry::findUserByName()
{
    QFETCH(QString, name);
    QFETCH(int, position);

    const QStringList registry = linesOf(
        {{"Abcdefghijklmnopqrstuvwxy", "LONG"}, {"Miller, John", "JOHN"}, {QStringLiteral("Müller, Jörg"), "JMUE"}});
    QCOMPARE(FindUserByName(registry, name), position);
}

void TestRegistry::displayName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("display");

    QTest::newRow("comma and blank") << "Miller, John"
                                     << "John Miller";
    QTest::newRow("comma without blank") << "Miller,John"
                                         << "John Miller";
    QTest::newRow("several blanks") << "Miller,   John"
                                    << "John Miller";
    QTest::newRow("second comma stays") << "Miller, John, Jr."
                                        << "John, Jr. Miller";
    QTest::newRow("no comma") << "Madonna"
                              << "Madonna";
}

void TestRegistry::displayName()
{
    QFETCH(QString, name);
    QFETCH(QString, display);
    QCOMPARE(DisplayName(name), display);
}

void TestRegistry::scan()
{
    TestPostOffice po;
    Session &s = po.session();
    s.CurrentUserId = "john";
    po.addUser("AAA", "Zander, Anna");
    po.addUser("bob", "adams, bob");
    po.addUser("JOHN", "Miller, John");
    po.addUser("LONG", "Abcdefghijklmnopqrstuvwxy");
    po.writeFile("KOCH.USR", "\"Koch   \"\r\n");
    po.writeFile("JMUE.USR", "\"M\xfcller, J\xf6rg\"\r\n");
    po.writeFile("NOTE.TXT", "\"Not a user\"\r\n");

    QStringList errors;
    ScanRegistry(s,
                 [&](const QString &file, const QString &text) { errors.append(file + QStringLiteral(": ") + text); });

    QCOMPARE(errors, QStringList());
    QCOMPARE(s.Registry, linesOf({{"Abcdefghijklmnopqrstuv", "LONG"},
                                  {"adams, bob", "bob"},
                                  {"Koch", "KOCH"},
                                  {"Miller, John", "JOHN"},
                                  {QStringLiteral("Müller, Jörg"), "JMUE"},
                                  {"Zander, Anna", "AAA"}}));
    QCOMPARE(s.CurrentUserName, QStringLiteral("Miller, John"));
}

void TestRegistry::scanSkipsBrokenFiles()
{
    TestPostOffice po;
    Session &s = po.session();
    s.CurrentUserId = "MARY";
    s.CurrentUserName = "unverändert";
    po.addUser("JOHN", "Miller, John");
    po.writeFile("BLANKS.USR", "\"   \"\r\n");
    po.writeFile("EMPTY.USR", "");
    po.writeFile("HALF.USR", "\"Unvollst");
    po.writeFile("NONAME.USR", "\"\"\r\n");
    po.makeDirectory("DIR.USR");
    po.addUser("ZOE", "Zoe");

    QStringList files;
    QStringList texts;
    ScanRegistry(s, [&](const QString &file, const QString &text) {
        files.append(file);
        texts.append(text);
    });

    QCOMPARE(files, (QStringList{"BLANKS.USR", "DIR.USR", "EMPTY.USR", "HALF.USR", "NONAME.USR"}));
    const QString pastEnd = SystemError::pastEnd().text();
    QCOMPARE(texts.at(0), pastEnd);
    QVERIFY(!texts.at(1).isEmpty());
    QVERIFY(texts.at(1) != pastEnd);
    QCOMPARE(texts.at(2), pastEnd);
    QCOMPARE(texts.at(3), pastEnd);
    QCOMPARE(texts.at(4), pastEnd);
    QCOMPARE(s.Registry, linesOf({{"Miller, John", "JOHN"}, {"Zoe", "ZOE"}}));
    QCOMPARE(s.CurrentUserName, QStringLiteral("unverändert"));
}

void TestRegistry::writeRegistryFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("comma name") << "Miller, John" << QByteArray("\"Miller, John\"\r\n") << "Miller, John";
    QTest::newRow("umlauts") << QStringLiteral("Müller, Jörg") << QByteArray("\"M\xfcller, J\xf6rg\"\r\n")
                             << QStringLiteral("Müller, Jörg");
    QTest::newRow("double quote as apostrophe")
        << "Say \"Hi\", Bob" << QByteArray("\"Say 'Hi', Bob\"\r\n") << "Say 'Hi', Bob";
}

void TestRegistry::writeRegistryFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readBack);

    TestPostOffice po;
    Session &s = po.session();
    WriteRegistryFile(s, "NEWBIE", name);
    QCOMPARE(po.readFile("NEWBIE.USR"), bytes);

    s.CurrentUserId = "newbie";
    ScanRegistry(
        s, [](const QString &file, const QString &text) { QFAIL(qPrintable(file + QStringLiteral(": ") + text)); });
    QCOMPARE(s.CurrentUserName, readBack);
}

void TestRegistry::writeNeverReplaces()
{
    TestPostOffice po;
    po.writeFile("jdoe.USR", "\"Doe, Jane\"\r\n");
    try {
        WriteRegistryFile(po.session(), "JDOE", "Doe, John");
        QFAIL("another user's registry file was replaced");
    } catch (const SystemError &e) {
        QCOMPARE(e.kind(), ErrorKind::FileExists);
    }
    QCOMPARE(po.readFile("jdoe.USR"), QByteArray("\"Doe, Jane\"\r\n"));
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
