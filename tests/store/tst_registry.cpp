// SPDX-License-Identifier: MIT
// The registry: the fixed-column lines and their German order, the three
// lookups every recipient search relies on, the scan of a shared directory
// that holds broken files and unsafe ids among good ones, and registration's
// write under a reservation, also by several processes racing for one id.
#include "platform/SystemError.h"
#include "store/Delivery.h"
#include "store/PostOffice.h"
#include "store/Records.h"
#include "store/Registry.h"
#include "support/TestPostOffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace parcelo;
using namespace parcelo::store;
using platform::ErrorKind;
using platform::SystemError;
using test::TestPostOffice;
using test::TreeSnapshot;

namespace {

// Builds the lines in the order given and does not sort them. An expected list is therefore sorted
// by hand in the row, and the order under test comes from the code alone.
QStringList linesOf(const QList<QPair<QString, QString>> &entries)
{
    QStringList lines;
    for (const auto &e : entries)
        lines.append(RegistryLine(e.first, e.second));
    return lines;
}

// Makes a file or directory look as if last changed the given number of seconds before now.
// Creating an entry in a directory renews the directory's own time, so a directory has to be aged
// after everything in it has been written.
void setAge(const TestPostOffice &po, const QString &relative, const QDateTime &now, qint64 seconds)
{
    const qint64 when = now.toSecsSinceEpoch() - seconds;
    // The first element is the access time, the second the modification time; both get the same
    // whole second.
    const struct timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
    // A symbolic link would have its own time set, not that of its target. qFail records the
    // failure but does not leave the calling test, which goes on with the wrong age.
    if (::utimensat(AT_FDCWD, QFile::encodeName(po.hostPath(relative)).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        QTest::qFail("cannot set the modification time", __FILE__, __LINE__);
}

} // namespace

// The class has no fields: what a row needs it sets up itself, in a post office or directory of
// its own, so rows can be run singly and in any order.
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
    void scanOneFile_data();
    void scanOneFile();
    void writeRegistryFile_data();
    void writeRegistryFile();
    void registerAgain_data();
    void registerAgain();
    void reservations_data();
    void reservations();
    void sweepPassesOverTakenOverRegistration();
    void racingRegistrations_data();
    void racingRegistrations();
};

// A registry line is the name in 22 columns with the id directly behind it. No separator marks the
// border, so both parts can be found again only by their position.
void TestRegistry::registryLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("line");
    // The name as it is read back from the line: without padding, and cut if it was too long.
    QTest::addColumn<QString>("namePart");

    // "Miller, John" has 12 characters, so 10 blanks follow before the id.
    QTest::newRow("padded") << "Miller, John"
                            << "JOHN"
                            << "Miller, John          JOHN"
                            << "Miller, John";
    // A name of 22 characters leaves no blank before the id. Splitting the line at blanks would
    // take KarlKARL for one word.
    QTest::newRow("exactly 22") << "Schmidt-Rottluff, Karl"
                                << "KARL"
                                << "Schmidt-Rottluff, KarlKARL"
                                << "Schmidt-Rottluff, Karl";
    // The last three letters are lost for good: the line keeps a to v, and the id still starts in
    // its column.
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
    // Taking the built line apart must give back what went in, except for the cut name.
    QCOMPARE(RegistryLineName(built), namePart);
    QCOMPARE(RegistryLineId(built), id);
}

// Each row inserts its lines one by one into an empty list. Umlauts and other marked letters sort
// with their base letters, ß as ss and Æ as ae; lines that are still equal are told apart by code
// point.
void TestRegistry::insertKeepsOrder_data()
{
    QTest::addColumn<QStringList>("inserted");
    QTest::addColumn<QStringList>("sorted");
    // The index InsertRegistryLine returns for the last line inserted, counted in the finished
    // list.
    QTest::addColumn<int>("lastPosition");

    QTest::newRow("without regard to case")
        << linesOf({{"zander, anna", "AAA"}, {"Adams, Bob", "BOB"}, {"miller, john", "JOHN"}, {"Koch", "KOCH"}})
        << linesOf({{"Adams, Bob", "BOB"}, {"Koch", "KOCH"}, {"miller, john", "JOHN"}, {"zander, anna", "AAA"}}) << 1;
    // The names are compared with their padding: in the seventh place a blank stands against the s
    // of Millerson, and the blank comes first.
    QTest::newRow("padding sorts a shorter name first")
        << linesOf({{"Millerson", "M2"}, {"Miller", "M1"}}) << linesOf({{"Miller", "M1"}, {"Millerson", "M2"}}) << 0;
    // Equal without regard to case, so code points decide: A comes before a, and in the second
    // place D before d. That gives ADAMS, Adams, adams.
    QTest::newRow("lines equal but for case in code-point order")
        << linesOf({{"adams", "bob"}, {"ADAMS", "BOB"}, {"Adams", "Bob"}})
        << linesOf({{"ADAMS", "BOB"}, {"Adams", "Bob"}, {"adams", "bob"}}) << 1;
    // Duplicates are kept and not merged; the new one goes behind its equal, at index 1.
    QTest::newRow("same line twice goes after the first")
        << linesOf({{"Koch", "K"}, {"Koch", "K"}}) << linesOf({{"Koch", "K"}, {"Koch", "K"}}) << 1;
    // Mueller comes before Müller because ü counts as u and not as ue: in the third place e stands
    // against l. The code points alone would put Ärger and Özdemir behind Zander.
    QTest::newRow("umlauts with their base letters") << linesOf({{"Zander", "Z"},
                                                                 {QStringLiteral("Ärger"), "AE"},
                                                                 {"Mzyk", "MZ"},
                                                                 {QStringLiteral("Müller"), "MU"},
                                                                 {QStringLiteral("Özdemir"), "OE"},
                                                                 {"Otto", "O"},
                                                                 {"Pabst", "P"},
                                                                 {"Mueller", "MUE"}})
                                                     << linesOf({{QStringLiteral("Ärger"), "AE"},
                                                                 {"Mueller", "MUE"},
                                                                 {QStringLiteral("Müller"), "MU"},
                                                                 {"Mzyk", "MZ"},
                                                                 {"Otto", "O"},
                                                                 {QStringLiteral("Özdemir"), "OE"},
                                                                 {"Pabst", "P"},
                                                                 {"Zander", "Z"}})
                                                     << 1;
    // Strauß is compared as Strauss, which lies between Straub and Strauz since b, s and z decide
    // in the sixth place.
    QTest::newRow("sharp s as ss")
        << linesOf({{QStringLiteral("Strauß"), "S1"}, {"Strauz", "S2"}, {"Straub", "S3"}, {"strauss", "S4"}})
        << linesOf({{"Straub", "S3"}, {QStringLiteral("Strauß"), "S1"}, {"strauss", "S4"}, {"Strauz", "S2"}}) << 2;
    // Æbelø counts as Aebelo and falls behind Adler, d being before e. Émile counts as Emile and
    // falls between Eder and Ernst.
    QTest::newRow("other marks and ligatures") << linesOf({{"Ernst", "E1"},
                                                           {QStringLiteral("Émile"), "E2"},
                                                           {"Eder", "E3"},
                                                           {QStringLiteral("Æbelø"), "AE"},
                                                           {"Adler", "A"}})
                                               << linesOf({{"Adler", "A"},
                                                           {QStringLiteral("Æbelø"), "AE"},
                                                           {"Eder", "E3"},
                                                           {QStringLiteral("Émile"), "E2"},
                                                           {"Ernst", "E1"}})
                                               << 0;
    // The four differ only in marks and case, so code points decide: M comes before m, and within
    // the second place u (U+0075) before Ü (U+00DC) before ü (U+00FC). The result does not depend
    // on the order of insertion.
    QTest::newRow("equal but for marks and case: a total order")
        << linesOf({{"muller", "M"}, {QStringLiteral("Müller"), "M"}, {QStringLiteral("MÜLLER"), "M"}, {"Muller", "M"}})
        << linesOf({{"Muller", "M"}, {QStringLiteral("MÜLLER"), "M"}, {QStringLiteral("Müller"), "M"}, {"muller", "M"}})
        << 0;
    QTest::newRow("same name: by id") << linesOf({{QStringLiteral("Müller"), "MZ"}, {"Muller", "MA"}})
                                      << linesOf({{"Muller", "MA"}, {QStringLiteral("Müller"), "MZ"}}) << 0;
    // The same function also orders plain names that have neither padding nor id, so it must not
    // rely on a line having 22 columns.
    QTest::newRow("names without ids, as the distribution list keeps them")
        << QStringList{"Zander, Zoe", QStringLiteral("Özdemir, Oya"), "Adams, Al", QStringLiteral("Ärger, Anna")}
        << QStringList{"Adams, Al", QStringLiteral("Ärger, Anna"), QStringLiteral("Özdemir, Oya"), "Zander, Zoe"} << 1;
}

void TestRegistry::insertKeepsOrder()
{
    QFETCH(QStringList, inserted);
    QFETCH(QStringList, sorted);
    QFETCH(int, lastPosition);

    QStringList registry;
    // Overwritten by each insertion; after the loop it holds the position of the last one.
    int position = -1;
    for (const QString &line : inserted)
        position = InsertRegistryLine(registry, line);
    QCOMPARE(registry, sorted);
    QCOMPARE(position, lastPosition);
}

// The expected name is empty where no entry matches. An entry whose name is blank would look the
// same to the caller.
void TestRegistry::getUserName_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");

    QTest::newRow("exact id") << "JOHN"
                              << "Miller, John";
    QTest::newRow("id in another case") << "john"
                                        << "Miller, John";
    // The entry is registered with two leading blanks. They go along with the padding when the
    // name is taken from the line.
    QTest::newRow("blanks removed at both ends") << "SPACE"
                                                 << "Leading Blank";
    // The first entry has its id as "twice", the second as "TWICE". The first wins although the
    // second matches in case as well: position decides, not the closer match.
    QTest::newRow("first of two entries") << "TWICE"
                                          << "Erster";
    QTest::newRow("first of two entries in other cases") << "Twice"
                                                         << "Erster";
    // JOH is the start of JOHN but not the whole id, so it must find nothing.
    QTest::newRow("id is the whole id part") << "JOH"
                                             << "";
    // The id searched for is not trimmed, so the blank makes it a different id.
    QTest::newRow("a trailing blank is part of the id") << "JOHN "
                                                        << "";
    QTest::newRow("umlaut in another case") << "müller"
                                            << "Müller, Jörg";
    // Upper-casing ß to SS would make this match STRAßE. Ids are compared character by character,
    // so seven characters cannot equal six.
    QTest::newRow("no folding that changes the length") << "STRASSE"
                                                        << "";
    // The letters around it match without regard to case, while ß matches only itself.
    QTest::newRow("sharp s as itself") << "straße"
                                       << "Straße, Anna";
    QTest::newRow("unknown id") << "GONE"
                                << "";
    QTest::newRow("empty id") << ""
                              << "";
}

// The main list's fill looks senders up through UserNames; every row holds
// for it as for GetUserName.
void TestRegistry::getUserName()
{
    QFETCH(QString, id);
    QFETCH(QString, name);

    TestPostOffice po;
    // Assigned directly and not through InsertRegistryLine, so the lines stay in this order, with
    // "twice" before "TWICE".
    po.session().Registry = linesOf({{"Miller, John", "JOHN"},
                                     {"  Leading Blank", "SPACE"},
                                     {"Erster", "twice"},
                                     {"Zweiter", "TWICE"},
                                     {"Müller, Jörg", "MÜLLER"},
                                     {"Straße, Anna", "STRAßE"}});
    QCOMPARE(GetUserName(po.session(), id), name);
    // UserNames is built from the list and asked for one id. It must agree with GetUserName even
    // where two entries share an id, which an index that let later entries overwrite earlier ones
    // would not do.
    QCOMPARE(UserNames(po.session().Registry).of(id), name);
}

void TestRegistry::findUserByName_data()
{
    QTest::addColumn<QString>("name");
    // The index in the registry that findUserByName sets up, or -1 for no match.
    QTest::addColumn<int>("position");

    QTest::newRow("as registered") << "Miller, John" << 1;
    QTest::newRow("typed in lower case") << "miller, john" << 1;
    QTest::newRow("umlauts in another case") << QStringLiteral("MÜLLER, JÖRG") << 2;
    // Trailing blanks cannot be told from the padding of the line, so they are ignored.
    QTest::newRow("trailing blanks typed") << "Miller, John   " << 1;
    // Leading blanks are not ignored, since the name starts in the first column.
    QTest::newRow("leading blank typed") << " Miller, John" << -1;
    QTest::newRow("long name by its first 22") << "Abcdefghijklmnopqrstuv" << 0;
    // The registry holds just the first 22 characters, and the typed name is not cut to match: 25
    // typed characters find nothing, although the same person is found by the row before.
    QTest::newRow("long name typed whole") << "Abcdefghijklmnopqrstuvwxy" << -1;
    QTest::newRow("unknown") << "Niemand" << -1;
}

void TestRegistry::findUserByName()
{
    QFETCH(QString, name);
    QFETCH(int, position);

    // These lines are in sorted order, which gives LONG index 0, JOHN 1 and JMUE 2.
    const QStringList registry = linesOf(
        {{"Abcdefghijklmnopqrstuvwxy", "LONG"}, {"Miller, John", "JOHN"}, {QStringLiteral("Müller, Jörg"), "JMUE"}});
    QCOMPARE(FindUserByName(registry, name), position);
}

// The part before the first comma goes to the end; the blanks after that comma are dropped, and a
// single blank joins the two parts.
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
    // The split is at the first comma only: "John, Jr." stays together and "Miller" moves behind
    // it.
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
    // In lower case, while the file is JOHN.USR: the user's own entry is recognised without regard
    // to case.
    s.CurrentUserId = "john";
    // The files are created in an order that is not the sorted one, so the order found at the end
    // comes from the insertion.
    po.addUser("AAA", "Zander, Anna");
    po.addUser("bob", "adams, bob");
    po.addUser("JOHN", "Miller, John");
    po.addUser("LONG", "Abcdefghijklmnopqrstuvwxy");
    // Trailing blanks in the file must not reach the name: the line expected below is that of
    // plain "Koch".
    po.writeFile("KOCH.USR", "\"Koch   \"\r\n");
    // Written as raw code page bytes, so that the conversion to ü and ö is part of the test.
    po.writeFile("JMUE.USR", "\"M\xfcller, J\xf6rg\"\r\n");
    // Its content would make a good entry; the extension alone keeps it out, without an error.
    po.writeFile("NOTE.TXT", "\"Not a user\"\r\n");

    QStringList errors;
    ScanRegistry(s, EnterPostOffice(s),
                 [&](const QString &file, const QString &text) { errors.append(file + QStringLiteral(": ") + text); });

    QCOMPARE(errors, QStringList());
    // The ids keep the case of their file names, as "bob" shows, while the sorting ignores it.
    QCOMPARE(s.Registry, linesOf({{"Abcdefghijklmnopqrstuv", "LONG"},
                                  {"adams, bob", "bob"},
                                  {"Koch", "KOCH"},
                                  {"Miller, John", "JOHN"},
                                  {QStringLiteral("Müller, Jörg"), "JMUE"},
                                  {"Zander, Anna", "AAA"}}));
    // The scan sets the name on the session as a by-product of meeting the file of the current id.
    // The test never sets it.
    QCOMPARE(s.CurrentUserName, QStringLiteral("Miller, John"));
}

// One file of the shared directory beside John's good one: what the scan
// makes of it. Names are host names below the post office, written as they
// stand (a backslash is part of the name); a trailing slash makes a
// directory.
void TestRegistry::scanOneFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("entry"); // the name listed for it, or "-" for none
    QTest::addColumn<QString>("error"); // what onError hears: "" nothing, "past end", "bad name", "other"

    // A file that names nobody is still listed, with an empty name. registerAgain_data has such
    // files as ones that a registration may replace.
    QTest::newRow("empty name") << "NONAME.USR" << QByteArray("\"\"\r\n") << ""
                                << "";
    QTest::newRow("only blanks") << "BLANKS.USR" << QByteArray("\"   \"\r\n") << ""
                                 << "";
    // Without a single field the file is an error and gives no entry, unlike the file with an
    // empty quoted name above.
    QTest::newRow("empty file") << "EMPTY.USR" << QByteArray() << "-"
                                << "past end";
    QTest::newRow("only a line end") << "CRLF.USR" << QByteArray("\r\n") << "-"
                                     << "past end";
    // The quote is never closed, so the part of the name that is there is not used.
    QTest::newRow("half written") << "HALF.USR" << QByteArray("\"Unvollst") << "-"
                                  << "past end";
    // A directory can have a name like that of a registry file. It is reported like a file that
    // cannot be read, and the scan goes on.
    QTest::newRow("a directory") << "DIR.USR/" << QByteArray() << "-"
                                 << "other";
    QTest::newRow("a FIFO") << "ZED.USR|" << QByteArray() << "-"
                            << "other";
    // A link is refused even though it points to John's good file, so one user's file cannot be
    // listed under a second id.
    QTest::newRow("a link to a registry file") << "LINK.USR>" << QByteArray() << "-"
                                               << "other";
    QTest::newRow("id of nine characters") << "ABCDEFGHI.USR" << QByteArray("\"Neun\"\r\n") << "-"
                                           << "bad name";
    // Eight characters are the longest id accepted; the row before has nine.
    QTest::newRow("id of eight") << "ABCDEFGH.USR" << QByteArray("\"Acht\"\r\n") << "Acht"
                                 << "";
    QTest::newRow("id with a blank") << "J DOE.USR" << QByteArray("\"Doe\"\r\n") << "-"
                                     << "bad name";
    QTest::newRow("id with a dot") << "J.DOE.USR" << QByteArray("\"Doe\"\r\n") << "-"
                                   << "bad name";
    // The id before .USR is "..", which as a directory name would mean the parent of the post
    // office.
    QTest::newRow("id of dots") << "...USR" << QByteArray("\"Oben\"\r\n") << "-"
                                << "bad name";
    QTest::newRow("no id") << ".USR" << QByteArray("\"Niemand\"\r\n") << "-"
                           << "bad name";
    // A name that is no single component of the post office never reaches
    // the scan: the listing passes it over, without a box.
    QTest::newRow("id with a drive") << "C:.USR" << QByteArray("\"Laufwerk\"\r\n") << "-"
                                     << "";
    QTest::newRow("id with a backslash") << "..\\X.USR" << QByteArray("\"Pfad\"\r\n") << "-"
                                         << "";
    QTest::newRow("id with a control character") << "A\tB.USR" << QByteArray("\"Tab\"\r\n") << "-"
                                                 << "";
    // Planted files that every workstation reads at start-up: never read whole.
    QTest::newRow("a name that never ends") << "HUGE.USR" << ("\"" + QByteArray(1024 * 1024, 'A')) << "-"
                                            << "other";
    // The zero bytes are one bare field that finds no end. The limit has to hold for bare fields
    // as well as for quoted ones.
    QTest::newRow("a megabyte without a separator") << "BARE.USR" << QByteArray(1024 * 1024, '\0') << "-"
                                                    << "other";
    // The draft is a .USR file, but it lies in a reservation directory. The scan does not go down
    // into that, so a half-written name causes neither an entry nor an error.
    QTest::newRow("a registration in progress") << "JDOE.YTU/JDOE.USR" << QByteArray("\"Doe, Ja") << "-"
                                                << "";
    // The extension .YTW keeps the unfinished replacement out, although .USR stands within its
    // name.
    QTest::newRow("a replacement being written") << ".ANNA.USR.5e1f09ab.YTW" << QByteArray("\"Adams, An") << "-"
                                                 << "";
}

void TestRegistry::scanOneFile()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, entry);
    QFETCH(QString, error);

    TestPostOffice po;
    Session &s = po.session();
    po.addUser("JOHN", "Miller, John");
    // A file ending in '/' is made a directory, in '|' a FIFO, in '>' a
    // symbolic link to JOHN.USR.
    const QString spelled = file.chopped(file.endsWith(u'|') || file.endsWith(u'>') ? 1 : 0);
    // A trailing slash is still there for a directory, since only the marks | and > have been cut
    // off.
    const QString host = po.root() + u'/' + spelled;
    if (file.endsWith(u'/')) {
        QVERIFY(QDir().mkpath(host));
    } else if (file.endsWith(u'|')) {
        // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
        QCOMPARE(::mkfifo(QFile::encodeName(host).constData(), 0666), 0);
    } else if (file.endsWith(u'>')) {
        // The target is relative and is looked up in the directory of the link, so it means the
        // JOHN.USR beside it.
        QCOMPARE(::symlink("JOHN.USR", QFile::encodeName(host).constData()), 0);
    } else {
        // Creates the parent directory, which is needed for the draft in JDOE.YTU; for the other
        // files it is the post office itself.
        QVERIFY(QDir().mkpath(QFileInfo(host).path()));
        QFile f(host);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    // The first component is what the scan can see in the post office: "JDOE.YTU/JDOE.USR" gives
    // "JDOE.YTU".
    const QString fileName = spelled.section(u'/', 0, 0);
    // Takes four characters off the end: "J DOE.USR" gives "J DOE", and "JDOE.YTU" gives "JDOE".
    // For the draft this is the id the scan must not take a name from.
    const QString id = fileName.left(fileName.size() - 4);
    s.CurrentUserId = id;
    // A marker that no file contains. If it is still there after the scan, no entry has set the
    // name.
    s.CurrentUserName = "unverändert";

    QStringList files, texts;
    ::alarm(10); // a FIFO opened the plain way would wait here for good
    ScanRegistry(s, EnterPostOffice(s), [&](const QString &f, const QString &text) {
        files.append(f);
        texts.append(text);
    });
    ::alarm(0);

    // John's entry must come through in each row: one bad file must not stop the scan or push out
    // a good entry.
    QStringList expected = linesOf({{"Miller, John", "JOHN"}});
    if (entry != u"-")
        InsertRegistryLine(expected, RegistryLine(entry, id));
    QCOMPARE(s.Registry, expected);
    // The entry of the logged-in id gives the name, an empty one too.
    QCOMPARE(s.CurrentUserName, entry != u"-" ? entry : QStringLiteral("unverändert"));
    if (error.isEmpty()) {
        QCOMPARE(files, QStringList());
        // The checks below index the first report and need at least one.
        return;
    }
    // Exactly one report, with the file's name as it stands in the directory and not its path.
    QCOMPARE(files, QStringList{fileName});
    // The marks of the error column are checked here. For "other" the text may vary with the
    // system, so it must only be there and must not be the one for data that ended too early.
    if (error == u"past end")
        QCOMPARE(texts.at(0), SystemError::pastEnd().text());
    else if (error == u"bad name")
        QCOMPARE(texts.at(0), QStringLiteral("Bad file name"));
    else
        QVERIFY(!texts.at(0).isEmpty() && texts.at(0) != SystemError::pastEnd().text());
}

void TestRegistry::writeRegistryFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("comma name") << "Miller, John" << QByteArray("\"Miller, John\"\r\n") << "Miller, John";
    QTest::newRow("umlauts") << QStringLiteral("Müller, Jörg") << QByteArray("\"M\xfcller, J\xf6rg\"\r\n")
                             << QStringLiteral("Müller, Jörg");
    // The name is stored between double quotes, so one inside it would end it early: Say "Hi", Bob
    // would read back as "Say ". The apostrophe is what later readers see.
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
    const PostOffice office = EnterPostOffice(s);
    WriteRegistryFile(s, office, "NEWBIE", name);
    // The bytes are compared before the scan, so a mistake in writing is not hidden by a matching
    // mistake in reading.
    QCOMPARE(po.readFile("NEWBIE.USR"), bytes);

    s.CurrentUserId = "newbie";
    // QFAIL leaves only the lambda here; the scan goes on, and the test counts as failed
    // nevertheless.
    ScanRegistry(s, office, [](const QString &file, const QString &text) {
        QFAIL(qPrintable(file + QStringLiteral(": ") + text));
    });
    QCOMPARE(s.CurrentUserName, readBack);
}

// Registering an id whose registry file exists already: only a file that
// names nobody is replaced, whole, and only that one.
void TestRegistry::registerAgain_data()
{
    // The spelling matters twice: the file must be found without regard to case, and its
    // replacement is expected under this same spelling.
    QTest::addColumn<QString>("ownFile"); // as spelled in the post office
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("empty name") << "JDOE.USR" << QByteArray("\"\"\r\n") << true;
    QTest::newRow("only blanks") << "JDOE.USR" << QByteArray("\"   \"\r\n") << true;
    // An empty or half-written file does not block the id, or a registration broken off while
    // writing would lock its user out for good.
    QTest::newRow("empty file") << "JDOE.USR" << QByteArray() << true;
    QTest::newRow("half written") << "JDOE.USR" << QByteArray("\"Do") << true;
    QTest::newRow("in another case") << "jdoe.usr" << QByteArray("\"\"\r\n") << true;
    QTest::newRow("a name: never replaced") << "jdoe.USR" << QByteArray("\"Doe, Jane\"\r\n") << false;
}

void TestRegistry::registerAgain()
{
    QFETCH(QString, ownFile);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, replaced);

    TestPostOffice po;
    po.writeFile(ownFile, bytes);
    // Two neighbours that name nobody either, one with an id that starts with JDOE. Both would
    // qualify for replacement if the wrong file were picked.
    po.writeFile("ANNA.USR", "");
    po.writeFile("JDOEX.USR", "\"\"\r\n");
    QMap<QString, QByteArray> expected{{ownFile, bytes}, {"ANNA.USR", ""}, {"JDOEX.USR", "\"\"\r\n"}};

    if (replaced) {
        QVERIFY(WriteRegistryFile(po.session(), EnterPostOffice(po.session()), "JDOE", "Doe, John"));
        // Still under the old spelling: for "jdoe.usr" a second file JDOE.USR beside it would make
        // the comparison below fail.
        expected[ownFile] = "\"Doe, John\"\r\n";
    } else {
        try {
            WriteRegistryFile(po.session(), EnterPostOffice(po.session()), "JDOE", "Doe, John");
            QFAIL("another user's registry file was replaced");
        } catch (const SystemError &e) {
            // The caller sees the id as taken. The comparison below then shows that the other
            // user's name has stayed as it was.
            QCOMPARE(e.kind(), ErrorKind::FileExists);
        }
    }
    // Nothing else written, no reservation left behind.
    QCOMPARE(po.snapshot(), expected);
}

// A registration holds the id by its reservation: while another workstation
// holds it, nothing is written; one left behind long ago is taken away.
void TestRegistry::reservations_data()
{
    QTest::addColumn<QString>("reservation"); // a trailing slash makes a directory
    // The age of the reservation directory itself, as opposed to that of the draft in it.
    QTest::addColumn<qint64>("age");          // seconds
    QTest::addColumn<qint64>("innerAge");     // of the draft inside it
    // Null and empty differ here: null, as in none, means that no file is created, while an empty
    // array would create an empty file.
    QTest::addColumn<QByteArray>("ownFile");  // JDOE.USR before, or empty for none
    QTest::addColumn<bool>("registered");

    // Rows are placed 60 seconds to either side of the limit, so they stay valid if its value
    // changes; only the names of the rows speak of an hour.
    const qint64 limit = kStaleRegistrationSeconds;
    const QByteArray none;
    QTest::newRow("held by another workstation") << "JDOE.YTU/" << 60LL << 60LL << none << false;
    QTest::newRow("held, in another case") << "jdoe.ytu/" << 60LL << 60LL << none << false;
    // A registry file that names nobody may be replaced, but not past a reservation: the holder
    // may be about to replace it.
    QTest::newRow("held while the own file is empty") << "JDOE.YTU/" << 60LL << 60LL << QByteArray("\"\"\r\n") << false;
    QTest::newRow("an hour less a minute") << "JDOE.YTU/" << limit - 60 << limit - 60 << none << false;
    QTest::newRow("an hour and a minute") << "JDOE.YTU/" << limit + 60 << limit + 60 << none << true;
    // The old directory alone would count as stale, but the fresh draft shows that someone is at
    // work in it. Both have to be old before the reservation is taken away.
    QTest::newRow("old, with a new draft inside") << "JDOE.YTU/" << limit + 60 << 60LL << none << false;
    // Something with the name of a reservation that is not a directory must not block the id for
    // ever. There is no draft in it, so its age for the draft is not used.
    QTest::newRow("left as a file") << "JDOE.YTU" << limit + 60 << 0LL << none << true;
    QTest::newRow("stale, own file empty") << "JDOE.YTU/" << limit + 60 << limit + 60 << QByteArray("\"\"\r\n") << true;
    // It is fresh but belongs to another id. It neither holds up JDOE nor is removed.
    QTest::newRow("another id's") << "ANNA.YTU/" << 60LL << 60LL << none << true;
}

void TestRegistry::reservations()
{
    QFETCH(QString, reservation);
    QFETCH(qint64, age);
    QFETCH(qint64, innerAge);
    QFETCH(QByteArray, ownFile);
    QFETCH(bool, registered);

    TestPostOffice po;
    const QString path = reservation.endsWith(u'/') ? reservation.chopped(1) : reservation;
    if (reservation.endsWith(u'/')) {
        // A draft cut off within the name, as a workstation leaves it when it stops while writing.
        po.writeFile(path + "/JDOE.USR", "\"Doe, Ja");
        setAge(po, path + "/JDOE.USR", po.clock().now(), innerAge);
    } else {
        po.writeFile(path, "");
    }
    // Set last, because writing the draft has just given the directory a new time.
    setAge(po, path, po.clock().now(), age);
    if (!ownFile.isNull())
        po.writeFile("JDOE.USR", ownFile);
    // Taken before the attempt. A refused registration must leave exactly this, the other
    // workstation's draft included.
    TreeSnapshot expected = po.snapshot();

    if (registered) {
        WriteRegistryFile(po.session(), EnterPostOffice(po.session()), "JDOE", "Doe, John");
        expected.insert("JDOE.USR", "\"Doe, John\"\r\n");
        // JDOE's stale reservation goes with all its content once the id is registered; ANNA's
        // stays as it was. Where the reservation was a file, the second removal finds nothing to
        // take out.
        if (!path.startsWith(u"ANNA")) {
            expected.remove(path);
            expected.remove(path + "/JDOE.USR");
        }
    } else {
        try {
            WriteRegistryFile(po.session(), EnterPostOffice(po.session()), "JDOE", "Doe, John");
            QFAIL("registered while another workstation held the id");
        } catch (const SystemError &e) {
            QCOMPARE(e.kind(), ErrorKind::FileExists);
        }
    }
    QCOMPARE(po.snapshot(), expected);
}

// The sweep of stopped registrations passes over a reservation that another
// workstation has taken over (old itself, a fresh file inside): nothing of it
// goes, not even the stale entries listed before the fresh one, and nothing
// is thrown; a reservation stale as a whole goes.
void TestRegistry::sweepPassesOverTakenOverRegistration()
{
    TestPostOffice po;
    // One minute past the limit, so an entry of this age counts as left behind.
    const qint64 old = kStaleRegistrationSeconds + 60;
    // Stale, and sorted before JDOE.USR. A sweep that deleted entry by entry while checking would
    // have removed it before it came to the fresh one.
    po.writeFile("JDOE.YTU/A.TMP", "alt");
    setAge(po, "JDOE.YTU/A.TMP", po.clock().now(), old);
    po.writeFile("JDOE.YTU/JDOE.USR", "\"Doe, Ja");
    // The one fresh entry, a minute old, which keeps the whole reservation.
    setAge(po, "JDOE.YTU/JDOE.USR", po.clock().now(), 60);
    // The directory is aged after both of its files are in place, since each new file renews its
    // time.
    setAge(po, "JDOE.YTU", po.clock().now(), old);
    // The counterpart: draft and directory are both old, so nothing speaks for a workstation still
    // at work.
    po.writeFile("ANNA.YTU/ANNA.USR", "\"Adams, A");
    setAge(po, "ANNA.YTU/ANNA.USR", po.clock().now(), old);
    setAge(po, "ANNA.YTU", po.clock().now(), old);
    TreeSnapshot expected = po.snapshot();
    expected.remove("ANNA.YTU");
    expected.remove("ANNA.YTU/ANNA.USR");

    QStringList removed;
    // The callback collects the paths reported as removed. The last check expects the directory
    // alone, not its draft as well.
    const SweepLog log{false, [&](const QString &path) { removed.append(path); }, {}};
    // An exception would also count as a failure, so it is caught here to report its text.
    try {
        RemoveStaleRegistrations(po.session(), EnterPostOffice(po.session()), &log);
    } catch (const SystemError &e) {
        QFAIL(qPrintable(e.text()));
    }
    QCOMPARE(po.snapshot(), expected);
    QCOMPARE(removed, QStringList{"ANNA.YTU"});
}

// Workstations registering one id at the same moment, each a process of its
// own: exactly one wins, and the registry file holds its name whole. On a
// share (PARCELO_SHARE_DIR, and PARCELO_SHARE_DIR2 for the same directory
// through a second mount, which half the racers use) this is where exclusive
// file creation fails; elsewhere a local directory.
void TestRegistry::racingRegistrations_data()
{
    QTest::addColumn<QByteArray>("ownFile"); // JDOE.USR before the race; null for none
    QTest::newRow("new id") << QByteArray();
    // Here the file exists for each racer from the start and may be replaced. Creating it
    // exclusively cannot pick the winner; the reservation has to.
    QTest::newRow("own file names nobody") << QByteArray("\"\"\r\n");
}

// Starts this same program six times as racers, waits until each has reported "ready", then
// creates the barrier file that they all poll for. Each racer prints its result, and those lines
// and the directory decide the test.
void TestRegistry::racingRegistrations()
{
    QFETCH(QByteArray, ownFile);
    constexpr int kRounds = 10;
    constexpr int kRacers = 6;

    QString base = qEnvironmentVariable("PARCELO_SHARE_DIR");
    QString base2 = qEnvironmentVariable("PARCELO_SHARE_DIR2");
    // With PARCELO_RACE_ON_SHARE set, a run without a share is reported as skipped. It must not
    // pass on a local directory and look like a result for the share.
    if (qEnvironmentVariableIsSet("PARCELO_RACE_ON_SHARE") && base.isEmpty())
        QSKIP("no network share to race on");
    // A directory that is named but does not exist is a failure; falling back to a local one would
    // hide a share that is not mounted.
    QVERIFY2(base.isEmpty() || QDir(base).exists(), qPrintable(base + QStringLiteral(" does not exist")));
    QVERIFY2(base2.isEmpty() || QDir(base2).exists(), qPrintable(base2 + QStringLiteral(" does not exist")));
    QTemporaryDir local;
    if (base.isEmpty()) {
        QVERIFY(local.isValid());
        base = local.path();
        // A second mount has a meaning only together with the first, so with a local base it is
        // ignored.
        base2.clear();
    }
    if (base2.isEmpty())
        base2 = base;

    for (int round = 0; round < kRounds; ++round) {
        // The process id keeps two test runs on one share apart, "new" and "again" the two rows,
        // and the number the rounds.
        const QString caseDir = QStringLiteral("race-%1-%2-%3")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(ownFile.isNull() ? "new" : "again")
                                    .arg(round);
        const QString office = base + u'/' + caseDir;
        QVERIFY(QDir().mkpath(office));
        // Guards run in reverse order of their creation: this one comes before stopRacers, so the
        // racers are stopped before their post office is deleted. It also runs when a check below
        // leaves the test early.
        const auto removeOffice = qScopeGuard([&] { QDir(office).removeRecursively(); });
        if (!ownFile.isNull()) {
            QFile f(office + QStringLiteral("/JDOE.USR"));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(ownFile) == ownFile.size());
        }
        // The barrier lies outside the post office, so the listing at the end of the round does
        // not contain it.
        QTemporaryDir barrierDir;
        QVERIFY(barrierDir.isValid());
        const QString barrier = barrierDir.filePath(QStringLiteral("go"));

        // A QProcess can be neither copied nor moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QProcess>> racers;
        // A failed check returns from the test at once, and a racer that never sees the barrier
        // would wait without end. This stops those that are still running.
        const auto stopRacers = qScopeGuard([&] {
            for (auto &p : racers) {
                if (p->state() != QProcess::NotRunning) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        });
        for (int i = 0; i < kRacers; ++i) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Racers 1, 3 and 5 go through the second mount, the others through the first; both
            // paths lead to the same directory. The parts are joined by '|', so none of them may
            // contain one.
            env.insert(QStringLiteral("PARCELO_REGISTER_RACER"), (i % 2 ? base2 : base) + u'/' + caseDir + u'|' +
                                                                     barrier + u'|' +
                                                                     QStringLiteral("Racer %1, Nummer").arg(i));
            p->setProcessEnvironment(env);
            // Errors of a racer appear among the test's own, and standard output carries the
            // agreed lines only.
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Starts this executable without arguments. The variable set above is what makes its
            // main() turn into a racer.
            p->start(QCoreApplication::applicationFilePath(), {});
            QVERIFY2(p->waitForStarted(), qPrintable(p->errorString()));
            racers.push_back(std::move(p));
        }
        for (auto &p : racers) {
            QByteArray out;
            // The output may arrive in pieces, so it is collected until the line is complete. A
            // racer that sends nothing for 30 seconds fails the test.
            while (!out.contains("ready\n")) {
                QVERIFY2(p->waitForReadyRead(30000), "a racer never got ready");
                out += p->readAllStandardOutput();
            }
        }
        // Creating the file gives the start. That is done only after each racer is ready, so the
        // time a process takes to start does not decide the race.
        QFile go(barrier);
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();

        QStringList winners;
        for (int i = 0; i < kRacers; ++i) {
            QProcess &p = *racers[size_t(i)];
            QVERIFY(p.waitForFinished(60000));
            // The "ready" line has been read above, and a racer prints nothing more before the
            // barrier exists, so what is left here is its result.
            const QByteArray out = p.readAllStandardOutput();
            // The losers must fail because the id is taken. Any other error, such as one of the
            // share itself, fails the test even if there is a single winner.
            QVERIFY2(out == "won\n" || out == "File exists\n", out.constData());
            if (out == "won\n")
                winners << QStringLiteral("Racer %1, Nummer").arg(i);
        }
        QCOMPARE(winners.size(), 1);
        QFile registry(office + QStringLiteral("/JDOE.USR"));
        QVERIFY(registry.open(QIODevice::ReadOnly));
        // The whole record of the racer that reported the win: not a mixture, not cut short, and
        // not the name of one that was told it had lost.
        QCOMPARE(registry.readAll(), TestPostOffice::registryRecord(winners.at(0)));
        // With hidden entries listed too, a forgotten draft, reservation or replacement whose name
        // starts with a dot would show up.
        QCOMPARE(QDir(office).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"JDOE.USR"});
    }
}

// A racer of racingRegistrations: "<post office>|<barrier file>|<name>".
static int registerAsRacer(const QString &job)
{
    // Parts are taken with value(), which gives an empty string where an index does not exist
    // instead of failing.
    const QStringList parts = job.split(u'|');
    const QString office = parts.value(0);
    // Drive F: is the shared post office and C: the root of the host's file system. The racer
    // builds a session of its own, as a separate workstation would.
    platform::FileSystem fs({{QChar(u'C'), QStringLiteral("/")}, {QChar(u'F'), office}}, office);
    test::FakeDialogs dialogs;
    platform::SystemClock clock;
    platform::FixedEnvironment env;
    Session s(platform::Services{fs, dialogs, clock, env});
    s.PostOfficeDir = QStringLiteral("F:\\");
    std::fputs("ready\n", stdout);
    // Standard output to a pipe is buffered. Without the flush the test would wait for "ready"
    // while the racer waits for the barrier.
    std::fflush(stdout);
    // Polled every 200 microseconds so that the racers start close together. There is no time
    // limit here; the test kills racers that are left over.
    while (!QFileInfo::exists(parts.value(1)))
        QThread::usleep(200);
    try {
        // The post office is entered after the barrier, so this step takes part in the race as
        // well.
        WriteRegistryFile(s, EnterPostOffice(s), QStringLiteral("JDOE"), parts.value(2));
        std::fputs("won\n", stdout);
    } catch (const SystemError &e) {
        // For a loser this has to come out as "File exists", which is compared literally in
        // racingRegistrations.
        std::fputs(e.text().toUtf8().constData(), stdout);
        std::fputs("\n", stdout);
    }
    // Zero for winners and losers alike: the result is in the printed line, and the exit code is
    // not looked at.
    return 0;
}

// Takes the place of QTEST_GUILESS_MAIN because the program has two roles: racingRegistrations
// starts it again as a racer, which must not run the tests, or each racer would start racers of
// its own.
int main(int argc, char **argv)
{
    const QString racer = qEnvironmentVariable("PARCELO_REGISTER_RACER");
    if (!racer.isEmpty())
        return registerAsRacer(racer);
    // Needed before the tests run: racingRegistrations asks it for the path of this executable,
    // and QProcess relies on it.
    QCoreApplication app(argc, argv);
    TestRegistry test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_registry.moc"
