// Drives, DOS paths and case-insensitive names on the host: each case builds
// a small tree in a temporary post office and checks what the program would
// see, including the error kind and that nothing was replaced by mistake.
#include "platform/FileSystem.h"
#include "platform/NoReplaceRename.h"
#include "platform/SystemError.h"
#include "support/PermissionsBind.h"
#include "support/TestPostOffice.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace parcelo;
using namespace parcelo::platform;
using parcelo::test::TestPostOffice;

using FileOperation = std::function<void(FileSystem &)>;
Q_DECLARE_METATYPE(FileOperation)

Q_DECLARE_METATYPE(parcelo::platform::ErrorKind)
Q_DECLARE_METATYPE(parcelo::platform::FileSystem::FaultStep)

namespace {

// Runs f and returns the kind it threw; fails the test when it did not throw.
template <typename F> ErrorKind kindThrown(F &&f)
{
    try {
        f();
    } catch (const SystemError &e) {
        if (e.text().isEmpty())
            qWarning("SystemError without a text");
        return e.text().isEmpty() ? ErrorKind::Other : e.kind();
    }
    QTest::qFail("no SystemError was thrown", __FILE__, __LINE__);
    return ErrorKind::Other;
}

// Opens a DOS path the way a reader of a whole directory does: the
// directory once (FileSystem::openDirectory), then the file relative to it.
std::unique_ptr<QIODevice> openInDirectory(const FileSystem &fs, const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'\\');
    const QString dir = path.left(slash);
    return fs.openDirectory(dir.endsWith(u':') ? dir + u'\\' : dir).openRead(path.mid(slash + 1));
}

// Sets a host entry's access and modification time.
void setTimes(const QString &host, const struct timespec &when)
{
    const struct timespec times[2] = {when, when};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(host).constData(), times, 0), 0);
}

struct timespec secondsAgo(int seconds)
{
    struct timespec t;
    ::clock_gettime(CLOCK_REALTIME, &t);
    t.tv_sec -= seconds;
    return t;
}

// Binds a Unix socket at host; the socket stays in the directory after the
// descriptor is closed.
bool makeSocket(const QString &host)
{
    const QByteArray path = QFile::encodeName(host);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<struct sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

QStringList hostEntries(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

} // namespace

class TestFileSystem : public QObject
{
    Q_OBJECT

private slots:
    void drivesFromSetting_data();
    void drivesFromSetting();
    void malformedDriveSetting_data();
    void malformedDriveSetting();
    void startDirectory_data();
    void startDirectory();
    void absolute_data();
    void absolute();
    void perDriveCurrentDirectory();
    void changeDirectoryErrors_data();
    void changeDirectoryErrors();
    void hostPathFindsStoredCase_data();
    void hostPathFindsStoredCase();
    void hostPathFollowsRenamedEntries();
    void lookupSeesChangesAfterListing_data();
    void lookupSeesChangesAfterListing();
    void fromNative_data();
    void fromNative();
    void list_data();
    void list();
    void listPassesOverNamesOfNoComponent_data();
    void listPassesOverNamesOfNoComponent();
    void listErrors();
    void readErrors_data();
    void readErrors();
    void readRefusesWhatIsNotAFile_data();
    void readRefusesWhatIsNotAFile();
    void readBytesExactly();
    void writeReplace();
    void writeReplaceErrors();
    void writeReplaceReplacesLink_data();
    void writeReplaceReplacesLink();
    void writeReplaceFailureKeepsOldFile_data();
    void writeReplaceFailureKeepsOldFile();
    void writeReplaceOnFullDisk();
    void replaceWriterStreams_data();
    void replaceWriterStreams();
    void replaceWriterDroppedOrSpentKeepsOldFile_data();
    void replaceWriterDroppedOrSpentKeepsOldFile();
    void replaceLongNames_data();
    void replaceLongNames();
    void sameFile_data();
    void sameFile();
    void createNew();
    void createNewRefusesTakenName_data();
    void createNewRefusesTakenName();
    void rename_data();
    void rename();
    void renameRefusesTakenName_data();
    void renameRefusesTakenName();
    void removeAndMakeDirectory();
    void removeDirectory();
    void lastModified();
    void noLinkFollowedInsideThePostOffice_data();
    void noLinkFollowedInsideThePostOffice();
    void linksFollowedOutsideThePostOffice();

private:
    // The steps of replaceLongNames, which throw.
    void replaceLongName(TestPostOffice &po, const QString &path, const QString &host, const QString &name);
};

void TestFileSystem::drivesFromSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("expected"); // "L=root" in letter order

    QTest::newRow("empty") << "" << QStringList{"C=/"};
    QTest::newRow("two drives") << "F=/srv/post;H=/home/jo" << QStringList{"C=/", "F=/srv/post", "H=/home/jo"};
    QTest::newRow("replaces C") << "C=/mnt/c" << QStringList{"C=/mnt/c"};
    QTest::newRow("lower-case letter, colon, blanks") << " f: = /srv/post/ ; " << QStringList{"C=/", "F=/srv/post"};
    QTest::newRow("cleaned") << "F=/srv//post/../mail/." << QStringList{"C=/", "F=/srv/mail"};
    QTest::newRow("empty entries passed over") << ";F=/srv/post;; ;" << QStringList{"C=/", "F=/srv/post"};
}

// An entry that maps no drive stops the caller with the entry named, instead
// of being skipped (or the last of two entries for one letter winning).
void TestFileSystem::malformedDriveSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("error");

    QTest::newRow("no =") << "garbage"
                          << "PARCELO_DRIVES: \"garbage\": not of the form letter=directory";
    QTest::newRow("colon for =") << "P:/path"
                                 << "PARCELO_DRIVES: \"P:/path\": not of the form letter=directory";
    QTest::newRow("two letters") << "F=/a;GH=/y"
                                 << "PARCELO_DRIVES: \"GH=/y\": \"GH\" is no drive letter";
    QTest::newRow("a digit") << "1=/z"
                             << "PARCELO_DRIVES: \"1=/z\": \"1\" is no drive letter";
    QTest::newRow("no letter") << "=/x"
                               << "PARCELO_DRIVES: \"=/x\": \"\" is no drive letter";
    QTest::newRow("a letter outside A-Z")
        << QString::fromUtf8("Ä=/x") << QString::fromUtf8("PARCELO_DRIVES: \"Ä=/x\": \"Ä\" is no drive letter");
    QTest::newRow("no directory") << "K= "
                                  << "PARCELO_DRIVES: \"K=\": no directory";
    QTest::newRow("relative directory") << "F=post"
                                        << "PARCELO_DRIVES: \"F=post\": \"post\" is no absolute directory";
    QTest::newRow("home not expanded") << "H=~/mail"
                                       << "PARCELO_DRIVES: \"H=~/mail\": \"~/mail\" is no absolute directory";
    QTest::newRow("a letter twice") << "P=/tmp/po;;P=/etc"
                                    << "PARCELO_DRIVES: \"P=/etc\": drive P: given twice";
    QTest::newRow("a letter twice, other spelling") << "p:=/tmp/po;P=/etc"
                                                    << "PARCELO_DRIVES: \"P=/etc\": drive P: given twice";
    QTest::newRow("C twice") << "C=/mnt/c;c=/"
                             << "PARCELO_DRIVES: \"c=/\": drive C: given twice";
}

void TestFileSystem::malformedDriveSetting()
{
    QFETCH(QString, setting);
    QFETCH(QString, error);
    try {
        const DriveTable table = FileSystem::drivesFromSetting(setting);
        QFAIL(qPrintable("accepted, " + QString::number(table.size()) + " drives"));
    } catch (const SystemError &e) {
        QCOMPARE(e.text(), error);
    }
}

void TestFileSystem::drivesFromSetting()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, expected);
    const DriveTable table = FileSystem::drivesFromSetting(setting);
    QStringList got;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        got << QString(it.key()) + u'=' + it.value();
    QCOMPARE(got, expected);
}

void TestFileSystem::startDirectory_data()
{
    QTest::addColumn<QString>("start"); // below the temporary directory
    QTest::addColumn<QString>("currentDrive");
    QTest::addColumn<QString>("current");    // current directory of the current drive
    QTest::addColumn<QString>("otherDrive"); // a drive that must stay at its root

    // Drives: C=/, F=<tmp>/post, G=<tmp>/post/sub (nested: the longer root wins).
    QTest::newRow("drive root") << "post"
                                << "F"
                                << "F:\\"
                                << "G";
    QTest::newRow("below a drive") << "post/Mail/John"
                                   << "F"
                                   << "F:\\Mail\\John"
                                   << "G";
    QTest::newRow("nested drive wins") << "post/sub/x"
                                       << "G"
                                       << "G:\\x"
                                       << "F";
    QTest::newRow("name that only starts like a root") << "postal"
                                                       << "C"
                                                       << ""
                                                       << "F";
}

void TestFileSystem::startDirectory()
{
    QFETCH(QString, start);
    QFETCH(QString, currentDrive);
    QFETCH(QString, current);
    QFETCH(QString, otherDrive);
    QTemporaryDir tmp;
    const QString base = QFileInfo(tmp.path()).canonicalFilePath();
    FileSystem fs({{u'C', "/"}, {u'F', base + "/post"}, {u'G', base + "/post/sub/"}}, base + u'/' + start);
    QCOMPARE(QString(fs.currentDrive()), currentDrive);
    if (current.isEmpty()) // on C: the whole host path
        current = "C:" + QString(base + u'/' + start).replace(u'/', u'\\');
    QCOMPARE(fs.currentDirectory(), current);
    QCOMPARE(fs.currentDirectory(otherDrive.at(0)), otherDrive + ":\\");
    QCOMPARE(fs.driveRoot(u'g'), base + "/post/sub");
}

void TestFileSystem::absolute_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // Current drive F at F:\MAIL\JOHN; H's current directory is H:\DOCS.
    QTest::newRow("full") << "F:\\A\\B"
                          << "F:\\A\\B";
    QTest::newRow("other drive full") << "h:\\x"
                                      << "H:\\x";
    QTest::newRow("drive relative") << "H:notes"
                                    << "H:\\DOCS\\notes";
    QTest::newRow("bare drive") << "H:"
                                << "H:\\DOCS";
    QTest::newRow("root of current drive") << "\\POST"
                                           << "F:\\POST";
    QTest::newRow("relative") << "EMAIL001.YMM"
                              << "F:\\MAIL\\JOHN\\EMAIL001.YMM";
    QTest::newRow("empty is current") << ""
                                      << "F:\\MAIL\\JOHN";
    QTest::newRow("dot") << "."
                         << "F:\\MAIL\\JOHN";
    QTest::newRow("dotdot") << "..\\MARY"
                            << "F:\\MAIL\\MARY";
    QTest::newRow("dotdot above root") << "F:\\..\\..\\X"
                                       << "F:\\X";
    QTest::newRow("doubled backslashes") << "F:\\\\A\\\\\\B\\"
                                         << "F:\\A\\B";
    QTest::newRow("forward slashes") << "F:/A/./B/../C"
                                     << "F:\\A\\C";
    QTest::newRow("case kept") << "f:\\Post\\mIxEd"
                               << "F:\\Post\\mIxEd";
    QTest::newRow("root") << "F:\\"
                          << "F:\\";
}

void TestFileSystem::absolute()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    TestPostOffice po;
    po.makeDirectory("MAIL/JOHN");
    QTemporaryDir h;
    QDir(h.path()).mkdir("DOCS");
    FileSystem fs({{u'C', "/"}, {u'F', po.root()}, {u'H', h.path()}}, po.root() + "/MAIL/JOHN");
    fs.changeDirectory("H:\\DOCS");
    QCOMPARE(fs.absolute(path), expected);
}

void TestFileSystem::perDriveCurrentDirectory()
{
    TestPostOffice po;
    po.makeDirectory("post/mail");
    QTemporaryDir h;
    QDir(h.path()).mkdir("Docs");
    FileSystem fs({{u'C', "/"}, {u'F', po.root()}, {u'H', h.path()}}, po.root());

    // Changing H's directory leaves the current drive and F alone.
    fs.changeDirectory("H:\\DOCS");
    QCOMPARE(fs.currentDrive(), QChar(u'F'));
    QCOMPARE(fs.currentDirectory(), QString("F:\\"));
    QCOMPARE(fs.currentDirectory(u'h'), QString("H:\\DOCS"));

    fs.changeDirectory("POST\\MAIL");
    fs.changeDirectory("..");
    QCOMPARE(fs.currentDirectory(), QString("F:\\POST"));

    fs.changeDrive(u'h');
    QCOMPARE(fs.currentDirectory(), QString("H:\\DOCS"));
    QCOMPARE(fs.absolute("x"), QString("H:\\DOCS\\x"));
    QCOMPARE(fs.hostPath("x"), h.path() + "/Docs/x");
    QCOMPARE(fs.driveLetters(), (QList<QChar>{u'C', u'F', u'H'}));
}

void TestFileSystem::changeDirectoryErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ErrorKind>("kind");

    QTest::newRow("missing") << "F:\\NOWHERE" << ErrorKind::PathNotFound;
    QTest::newRow("below missing") << "F:\\NOWHERE\\DEEPER" << ErrorKind::PathNotFound;
    QTest::newRow("a file") << "F:\\JOHN.USR" << ErrorKind::PathNotFound;
    QTest::newRow("unmapped drive") << "Q:\\" << ErrorKind::DriveNotFound;
}

void TestFileSystem::changeDirectoryErrors()
{
    QFETCH(QString, path);
    QFETCH(ErrorKind, kind);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    QCOMPARE(kindThrown([&] { po.fs().changeDirectory(path); }), kind);
    QCOMPARE(po.fs().currentDirectory(), QString("F:\\"));
    QCOMPARE(kindThrown([&] { po.fs().changeDrive(u'q'); }), ErrorKind::DriveNotFound);
    QCOMPARE(po.fs().currentDrive(), QChar(u'F'));
}

void TestFileSystem::hostPathFindsStoredCase_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // below the post office

    // Stored: john/EMAIL001.yms, john/Pref.yma, Mary/, Mary/MARY/, MARY.USR, mary.usr
    QTest::newRow("as stored") << "F:\\john\\EMAIL001.yms"
                               << "john/EMAIL001.yms";
    QTest::newRow("directory in other case") << "F:\\JOHN\\EMAIL001.yms"
                                             << "john/EMAIL001.yms";
    QTest::newRow("every level in other case") << "F:\\JOHN\\email001.YMS"
                                               << "john/EMAIL001.yms";
    QTest::newRow("missing file keeps its spelling") << "F:\\JOHN\\EMAIL002.YMS"
                                                     << "john/EMAIL002.YMS";
    QTest::newRow("below a missing directory") << "F:\\NEW\\Sub\\X"
                                               << "NEW/Sub/X";
    QTest::newRow("exact name preferred") << "F:\\mary.usr"
                                          << "mary.usr";
    QTest::newRow("exact name preferred, other") << "F:\\MARY.USR"
                                                 << "MARY.USR";
    QTest::newRow("several in other case: lowest code point") << "F:\\Mary.Usr"
                                                              << "MARY.USR";
    QTest::newRow("same name at two levels") << "F:\\mary\\mary"
                                             << "Mary/MARY";
    QTest::newRow("letters beyond ASCII")
        << QStringLiteral("F:\\JOHN\\ÜBERSICHT.TXT") << QStringLiteral("john/Übersicht.Txt");
    // U+212A KELVIN SIGN folds to an ASCII k.
    QTest::newRow("stored beyond ASCII, asked in ASCII") << "F:\\JOHN\\KEY.TXT" << QStringLiteral("john/\u212Aey.txt");
    QTest::newRow("root") << "F:\\"
                          << "";
}

void TestFileSystem::hostPathFindsStoredCase()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    TestPostOffice po;
    po.writeFile("john/EMAIL001.yms", "x");
    po.writeFile("john/Pref.yma", "x");
    po.writeFile(QStringLiteral("john/Übersicht.Txt"), "x");
    po.writeFile(QStringLiteral("john/\u212Aey.txt"), "x");
    po.makeDirectory("Mary/MARY");
    po.writeFile("MARY.USR", "x");
    po.writeFile("mary.usr", "x");
    QCOMPARE(po.fs().hostPath(path), po.hostPath(expected));
    // Asked again (now from the cache) the answer is the same.
    QCOMPARE(po.fs().hostPath(path), po.hostPath(expected));
}

void TestFileSystem::hostPathFollowsRenamedEntries()
{
    // Another workstation renames or replaces entries between two lookups.
    TestPostOffice po;
    po.writeFile("john/EMAIL001.YMM", "x");
    QCOMPARE(po.fs().hostPath("F:\\JOHN\\email001.ymm"), po.hostPath("john/EMAIL001.YMM"));

    QVERIFY(QDir(po.root()).rename("john", "John"));
    QCOMPARE(po.fs().hostPath("F:\\JOHN\\email001.ymm"), po.hostPath("John/EMAIL001.YMM"));

    QVERIFY(QDir(po.hostPath("John")).rename("EMAIL001.YMM", "Email001.Ymm"));
    QCOMPARE(po.fs().hostPath("F:\\JOHN\\email001.ymm"), po.hostPath("John/Email001.Ymm"));

    QVERIFY(QFile::remove(po.hostPath("John/Email001.Ymm")));
    QCOMPARE(po.fs().hostPath("F:\\JOHN\\email001.ymm"), po.hostPath("John/email001.ymm"));
    QVERIFY(!po.fs().exists("F:\\JOHN\\email001.ymm"));
}

void TestFileSystem::lookupSeesChangesAfterListing_data()
{
    QTest::addColumn<QStringList>("stored");     // in mary/, whose last change is then ten seconds old
    QTest::addColumn<QString>("firstBy");        // what reads the directory first
    QTest::addColumn<QString>("change");         // what another program does to the directory then
    QTest::addColumn<bool>("restoreMtime");      // and whether it sets mary's mtime back as it was
    QTest::addColumn<QString>("expectedBefore"); // F:\MARY\EMAIL002.YMS before the change, below the post office
    QTest::addColumn<QString>("expectedAfter");

    const QStringList one{"EMAIL001.YMM"};
    const QStringList taken{"EMAIL001.YMM", "email002.yms"};
    for (const char *by : {"lookup", "lookup twice", "list"}) {
        QTest::addRow("created in other case, first by %s", by) << one << by << "create" << false << "mary/EMAIL002.YMS"
                                                                << "mary/email002.yms";
    }
    QTest::newRow("created in other case, mtime restored") << one << "lookup twice"
                                                           << "create" << true << "mary/EMAIL002.YMS"
                                                           << "mary/email002.yms";
    for (const char *by : {"lookup", "lookup twice"}) {
        QTest::addRow("removed, first by %s", by) << taken << by << "remove" << false << "mary/email002.yms"
                                                  << "mary/EMAIL002.YMS";
    }
    QTest::newRow("renamed to another case") << taken << "lookup twice"
                                             << "rename" << false << "mary/email002.yms"
                                             << "mary/Email002.Yms";
    QTest::newRow("directory replaced, mtime restored") << one << "lookup"
                                                        << "replace" << true << "mary/EMAIL002.YMS"
                                                        << "mary/email002.yms";
}

void TestFileSystem::lookupSeesChangesAfterListing()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, firstBy);
    QFETCH(QString, change);
    QFETCH(bool, restoreMtime);
    QFETCH(QString, expectedBefore);
    QFETCH(QString, expectedAfter);
    TestPostOffice po;
    for (const QString &name : stored)
        po.writeFile("mary/" + name, "x");
    const struct timespec old = secondsAgo(10);
    setTimes(po.hostPath("mary"), old);
    const QString asked = "F:\\MARY\\EMAIL002.YMS";

    if (firstBy == u"list")
        QCOMPARE(po.fs().list("F:\\MARY\\EMAIL*.*"), stored);
    QCOMPARE(po.fs().hostPath(asked), po.hostPath(expectedBefore));
    if (firstBy == u"lookup twice")
        QCOMPARE(po.fs().hostPath(asked), po.hostPath(expectedBefore));

    if (change == u"create") {
        po.writeFile("mary/email002.yms", "x");
    } else if (change == u"remove") {
        QVERIFY(QFile::remove(po.hostPath("mary/email002.yms")));
    } else if (change == u"rename") {
        QVERIFY(QFile::rename(po.hostPath("mary/email002.yms"), po.hostPath("mary/Email002.Yms")));
    } else if (change == u"replace") {
        // A copy of the mailbox put in its place, as a restore from a backup does.
        QVERIFY(QDir(po.root()).rename("mary", "mary.old"));
        po.writeFile("mary/EMAIL001.YMM", "x");
        po.writeFile("mary/email002.yms", "x");
    }
    if (restoreMtime)
        setTimes(po.hostPath("mary"), old);

    QCOMPARE(po.fs().hostPath(asked), po.hostPath(expectedAfter));
    QCOMPARE(po.fs().exists(asked), expectedAfter != u"mary/EMAIL002.YMS");
}

void TestFileSystem::fromNative_data()
{
    QTest::addColumn<QString>("native"); // "<po>" stands for the post office root
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("accepted"); // acceptUserPath's answer

    QTest::newRow("drive root") << "<po>"
                                << "F:\\"
                                << "F:\\";
    QTest::newRow("below the drive") << "<po>/mail/John"
                                     << "F:\\mail\\John"
                                     << "F:\\mail\\John";
    QTest::newRow("unclean") << "<po>//mail/./x/../John/"
                             << "F:\\mail\\John"
                             << "F:\\mail\\John";
    QTest::newRow("elsewhere: C") << "/usr/share"
                                  << "C:\\usr\\share"
                                  << "C:\\usr\\share";
    QTest::newRow("relative is no native path") << "mail/John"
                                                << ""
                                                << "mail/John";
    QTest::newRow("DOS path untouched") << "F:\\MAIL"
                                        << ""
                                        << "F:\\MAIL";
}

void TestFileSystem::fromNative()
{
    QFETCH(QString, native);
    QFETCH(QString, expected);
    QFETCH(QString, accepted);
    TestPostOffice po;
    native.replace("<po>", po.root());
    QCOMPARE(po.fs().fromNative(native), expected);
    QCOMPARE(po.fs().acceptUserPath(native), accepted);

    // Without a drive that covers it there is no DOS form.
    FileSystem noC({{u'F', po.root()}}, po.root());
    QCOMPARE(noC.fromNative("/usr/share"), QString());
}

void TestFileSystem::list_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");

    // JOHN holds EMAIL002.YMM, email001.ymm, EMAIL010.YMF, EMAIL003, Sub/, Pref.yma, a.b.c, a.B.c, Ärger.txt
    const QStringList all{"a.B.c",        "a.b.c",    "email001.ymm",
                          "EMAIL002.YMM", "EMAIL003", "EMAIL010.YMF",
                          "Pref.yma",     "Sub",      QStringLiteral("Ärger.txt")};
    QTest::newRow("*.* lists files and directories, sorted") << "F:\\JOHN\\*.*" << all;
    QTest::newRow("*") << "F:\\JOHN\\*" << all;
    QTest::newRow("directory in other case") << "F:\\john\\*.YMM" << QStringList{"email001.ymm", "EMAIL002.YMM"};
    QTest::newRow("stem with any extension or none") << "F:\\JOHN\\EMAIL003.*" << QStringList{"EMAIL003"};
    QTest::newRow("stem taken by another extension") << "F:\\JOHN\\email010.*" << QStringList{"EMAIL010.YMF"};
    QTest::newRow("free stem") << "F:\\JOHN\\EMAIL004.*" << QStringList{};
    QTest::newRow("question marks") << "F:\\JOHN\\EMAIL00?.Y*" << QStringList{"email001.ymm", "EMAIL002.YMM"};
    QTest::newRow("exact name in other case") << "F:\\JOHN\\PREF.YMA" << QStringList{"Pref.yma"};
    QTest::newRow("relative to current directory") << "*.yma" << QStringList{"Pref.yma"};
    QTest::newRow("bare drive: its current directory") << "F:*.USR" << QStringList{};
    QTest::newRow("trailing backslash lists all") << "F:\\JOHN\\Sub\\" << QStringList{"inner.txt"};
    QTest::newRow("extension after the last dot") << "F:\\JOHN\\*.c" << QStringList{"a.B.c", "a.b.c"};
}

void TestFileSystem::list()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    TestPostOffice po;
    for (const char *name : {"EMAIL002.YMM", "email001.ymm", "EMAIL010.YMF", "EMAIL003", "Pref.yma", "a.b.c", "a.B.c",
                             "Ärger.txt", "Sub/inner.txt"})
        po.writeFile(QStringLiteral("JOHN/") + name, "x");
    po.fs().changeDirectory("F:\\JOHN");
    QCOMPARE(po.fs().list(pattern), expected);
}

// Anyone who writes to the share can plant a name that joined to its
// directory names another path ("..\\BERND\\EMAIL001.YMS" is an ordinary name
// on a Linux directory), or bytes that are no UTF-8 and decode to the same
// text as another file's name. Every listing passes such a name over and
// tells it where asked; the lookup of a name in another case never finds it.
void TestFileSystem::listPassesOverNamesOfNoComponent_data()
{
    QTest::addColumn<QByteArray>("stored"); // the name's bytes in JOHN's directory
    QTest::addColumn<bool>("listed");
    // How the passed-over list shows it: each byte that does not decode as
    // \xNN. Empty: as it decodes.
    QTest::addColumn<QString>("shown");

    QTest::newRow("a plain name") << QByteArray("EMAIL001.YMM") << true << "";
    QTest::newRow("an umlaut in UTF-8") << QByteArray("\xc3\x84rger.txt") << true << "";
    QTest::newRow("the replacement character itself") << QByteArray("Lat\xef\xbf\xbdn1.doc") << true << "";
    QTest::newRow("a path up and into another user's directory")
        << QByteArray("..\\BERND\\EMAIL001.YMS") << false << "";
    QTest::newRow("a backslash") << QByteArray("A\\B.YMM") << false << "";
    QTest::newRow("a colon") << QByteArray("C:EMAIL002.YMM") << false << "";
    QTest::newRow("a tab") << QByteArray("EMAIL003\t.YMM") << false << "";
    QTest::newRow("an escape") << QByteArray("\x1b[31mEMAIL004.YMM") << false << "";
    QTest::newRow("DEL") << QByteArray("EMAIL005.YMM\x7f") << false << "";
    QTest::newRow("a C1 control in UTF-8") << QByteArray("EMAIL006\xc2\x85.YMM") << false << "";
    QTest::newRow("Latin-1, no UTF-8") << QByteArray("Lat\xfcn1.doc") << false << "Lat\\xFCn1.doc";
    QTest::newRow("a UTF-8 sequence cut short") << QByteArray("EMAIL007.YM\xc3") << false << "EMAIL007.YM\\xC3";
    QTest::newRow("an overlong slash") << QByteArray("A\xc0\xaf"
                                                     "B.YMM")
                                       << false << "A\\xC0\\xAFB.YMM";
    QTest::newRow("a surrogate, then an umlaut")
        << QByteArray("\xed\xa0\x80\xc3\xa4.YMM") << false << "\\xED\\xA0\\x80\u00e4.YMM";
}

void TestFileSystem::listPassesOverNamesOfNoComponent()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, listed);
    QFETCH(QString, shown);
    TestPostOffice po;
    po.writeFile("JOHN/EMAIL009.YMM", "x");
    po.writeFile("BERND/EMAIL001.YMS", "Bernds\r\n");
    const QByteArray host = QFile::encodeName(po.hostPath("JOHN")) + '/' + stored;
    const int fd = ::open(host.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // The temporary directory, removed by name, would not find it.
    const auto unplant = qScopeGuard([&] { ::unlink(host.constData()); });
    const QString name = QFile::decodeName(stored);
    QStringList expected = listed ? QStringList{name, "EMAIL009.YMM"} : QStringList{"EMAIL009.YMM"};
    expected.sort();
    const QStringList passedOver = listed ? QStringList{} : QStringList{shown.isEmpty() ? name : shown};

    QCOMPARE(FileSystem::isDirectoryComponent(stored), listed);
    QStringList unfit{"left from before"};
    QStringList all = po.fs().list("F:\\JOHN\\*.*", &unfit);
    all.sort();
    QCOMPARE(all, expected);
    QCOMPARE(unfit, passedOver);
    QStringList files = po.fs().list("F:\\JOHN\\*.*", FileSystem::EntryKind::Files, &unfit);
    files.sort();
    QCOMPARE(files, expected);
    QCOMPARE(unfit, passedOver);
    QCOMPARE(po.fs().list("F:\\JOHN\\*.*", FileSystem::EntryKind::Directories), QStringList{});
    // Asked for in another letter case, the name is found only where it is one.
    // (A name with a backslash, asked for, is a DOS path of its own.)
    const QString other = name.toLower() == name ? name.toUpper() : name.toLower();
    if (!name.contains(u'\\'))
        QCOMPARE(po.fs().exists("F:\\JOHN\\" + other), listed);
    QCOMPARE(po.readFile("BERND/EMAIL001.YMS"), QByteArray("Bernds\r\n"));
}

void TestFileSystem::listErrors()
{
    TestPostOffice po;
    po.writeFile("JOHN.USR", "x");
    QCOMPARE(kindThrown([&] { po.fs().list("F:\\NOBODY\\*.*"); }), ErrorKind::PathNotFound);
    QCOMPARE(kindThrown([&] { po.fs().list("F:\\JOHN.USR\\*.*"); }), ErrorKind::PathNotFound);
    QCOMPARE(kindThrown([&] { po.fs().list("Q:\\*.*"); }), ErrorKind::DriveNotFound);
}

void TestFileSystem::readErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ErrorKind>("kind");

    QTest::newRow("missing file") << "F:\\JOHN\\EMAIL009.YMM" << ErrorKind::FileNotFound;
    QTest::newRow("missing directory") << "F:\\NOBODY\\EMAIL001.YMM" << ErrorKind::PathNotFound;
    QTest::newRow("a file on the way") << "F:\\JOHN.USR\\X" << ErrorKind::PathNotFound;
    QTest::newRow("a directory") << "F:\\JOHN" << ErrorKind::IsDirectory;
    QTest::newRow("unmapped drive") << "Q:\\JOHN.USR" << ErrorKind::DriveNotFound;
    QTest::newRow("no permission") << "F:\\JOHN\\SECRET" << ErrorKind::AccessDenied;
}

void TestFileSystem::readErrors()
{
    QFETCH(QString, path);
    QFETCH(ErrorKind, kind);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    po.writeFile("JOHN/SECRET", "x");
    QFile::setPermissions(po.hostPath("JOHN/SECRET"), QFile::WriteOwner);
    // As root too: without the capabilities that pass over permissions.
    const test::PermissionsBind bind;
    if (!bind.binds())
        QSKIP("this process cannot give up the capabilities that pass over permissions");
    QCOMPARE(kindThrown([&] { po.fs().openRead(path); }), kind);
    QCOMPARE(kindThrown([&] { po.fs().readAll(path); }), kind);
    QCOMPARE(kindThrown([&] { openInDirectory(po.fs(), path); }), kind);
    QVERIFY(!po.fs().exists(path) || kind == ErrorKind::IsDirectory || kind == ErrorKind::AccessDenied);
}

// Anyone who can write to the share can put something other than a file under
// a name the program reads. Each must fail at once: a FIFO opened the plain
// way waits for a writer, so the alarm ends a test that hangs.
void TestFileSystem::readRefusesWhatIsNotAFile_data()
{
    QTest::addColumn<QString>("entry"); // what JOHN\EMAIL001.YMM is
    QTest::addColumn<QString>("path");
    QTest::addColumn<ErrorKind>("kind");

    const QString message = QStringLiteral("F:\\JOHN\\EMAIL001.YMM");
    QTest::newRow("FIFO") << "fifo" << message << ErrorKind::Other;
    QTest::newRow("link to a file") << "link to a file" << message << ErrorKind::Other;
    QTest::newRow("link to a FIFO") << "link to a fifo" << message << ErrorKind::Other;
    QTest::newRow("link to a directory") << "link to a directory" << message << ErrorKind::Other;
    QTest::newRow("link to a device") << "link to a device" << message << ErrorKind::Other;
    QTest::newRow("socket") << "socket" << message << ErrorKind::Other;
    QTest::newRow("directory") << "directory" << message << ErrorKind::IsDirectory;
    QTest::newRow("device") << ""
                            << "C:\\dev\\null" << ErrorKind::Other;
}

void TestFileSystem::readRefusesWhatIsNotAFile()
{
    QFETCH(QString, entry);
    QFETCH(QString, path);
    QFETCH(ErrorKind, kind);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    po.writeFile("JOHN/EMAIL002.YMM", "a message");
    po.makeDirectory("JOHN/SUB");
    const QString host = po.hostPath("JOHN/EMAIL001.YMM");
    const QByteArray name = QFile::encodeName(host);
    const QByteArray fifo = QFile::encodeName(po.hostPath("JOHN/FIFO"));
    QCOMPARE(::mkfifo(fifo.constData(), 0666), 0);
    if (entry == u"fifo")
        QCOMPARE(::mkfifo(name.constData(), 0666), 0);
    else if (entry == u"link to a file")
        QCOMPARE(::symlink("EMAIL002.YMM", name.constData()), 0);
    else if (entry == u"link to a fifo")
        QCOMPARE(::symlink("FIFO", name.constData()), 0);
    else if (entry == u"link to a directory")
        QCOMPARE(::symlink("SUB", name.constData()), 0);
    else if (entry == u"link to a device")
        QCOMPARE(::symlink("/dev/null", name.constData()), 0);
    else if (entry == u"socket" && !makeSocket(host))
        QSKIP("no Unix socket can be bound here");
    else if (entry == u"directory")
        po.makeDirectory("JOHN/EMAIL001.YMM");

    ::alarm(10);
    const ErrorKind opened = kindThrown([&] { po.fs().openRead(path); });
    const ErrorKind read = kindThrown([&] { po.fs().readAll(path); });
    const ErrorKind inDirectory = kindThrown([&] { openInDirectory(po.fs(), path); });
    ::alarm(0);
    QCOMPARE(opened, kind);
    QCOMPARE(read, kind);
    QCOMPARE(inDirectory, kind);
    // What the entry points at is left as it was.
    QCOMPARE(po.readFile("JOHN/EMAIL002.YMM"), QByteArray("a message"));
}

void TestFileSystem::readBytesExactly()
{
    TestPostOffice po;
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    bytes = bytes.repeated(700); // more than one read buffer
    po.writeFile("john/EMAIL001.YMM", bytes);
    QCOMPARE(po.fs().readAll("F:\\JOHN\\EMAIL001.YMM"), bytes);
    const auto device = po.fs().openRead("F:\\JOHN\\EMAIL001.YMM");
    QVERIFY(device->isOpen());
    QCOMPARE(device->read(3), QByteArray("\x00\x01\x02", 3));
    QCOMPARE(device->size(), bytes.size());
    // The message view reads the tail of a long body after a seek, and the
    // rest where it left off.
    QVERIFY(device->seek(bytes.size() - 2));
    QCOMPARE(device->read(10), QByteArray("\xfe\xff", 2));
    QCOMPARE(device->read(1), QByteArray());
    QVERIFY(device->seek(3));
    QCOMPARE(device->readAll(), bytes.mid(3));
    // The same through the directory, the name stored in another case.
    for (const QString &name : {QStringLiteral("EMAIL001.YMM"), QStringLiteral("email001.ymm")}) {
        const auto inDirectory = po.fs().openDirectory("F:\\JOHN").openRead(name);
        QCOMPARE(inDirectory->size(), bytes.size());
        QCOMPARE(inDirectory->read(5), bytes.left(5));
        QCOMPARE(inDirectory->readAll(), bytes.mid(5));
    }
}

void TestFileSystem::writeReplace()
{
    TestPostOffice po;
    po.writeFile("john/pref.yma", "old content that is longer");
    QVERIFY(QFile::setPermissions(po.hostPath("john/pref.yma"), QFile::ReadOwner | QFile::WriteOwner));
    po.fs().writeReplace("F:\\JOHN\\Pref.yma", "new\r\n");
    // The stored name is the one replaced; no second file, no temporary left.
    QCOMPARE(hostEntries(po.hostPath("john")), QStringList{"pref.yma"});
    QCOMPARE(po.readFile("john/pref.yma"), QByteArray("new\r\n"));
    // A file kept from the other users of the share stays so.
    struct stat replaced;
    QCOMPARE(::stat(QFile::encodeName(po.hostPath("john/pref.yma")).constData(), &replaced), 0);
    QCOMPARE(replaced.st_mode & 0777, 0600u);

    // A new file is created as spelled and readable by the other workstations' users.
    po.fs().writeReplace("F:\\JOHN\\New.Yma", QByteArray());
    QCOMPARE(hostEntries(po.hostPath("john")), (QStringList{"New.Yma", "pref.yma"}));
    QCOMPARE(po.readFile("john/New.Yma"), QByteArray());
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(po.hostPath("john/New.Yma")).constData(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(st.st_mode & 0777, 0666u & ~mask);
}

void TestFileSystem::writeReplaceErrors()
{
    TestPostOffice po;
    po.makeDirectory("JOHN");
    QCOMPARE(kindThrown([&] { po.fs().writeReplace("F:\\NOBODY\\Pref.yma", "x"); }), ErrorKind::PathNotFound);
    QCOMPARE(kindThrown([&] { po.fs().writeReplace("F:\\john", "x"); }), ErrorKind::IsDirectory);
    QVERIFY(QFileInfo(po.hostPath("JOHN")).isDir());
}

void TestFileSystem::writeReplaceReplacesLink_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("link to a file") << true;
    QTest::newRow("link to nowhere") << false;
}

void TestFileSystem::writeReplaceReplacesLink()
{
    QFETCH(bool, targetExists);
    TestPostOffice po;
    po.makeDirectory("JOHN");
    const QString elsewhere = po.hostPath("elsewhere.conf");
    if (targetExists)
        po.writeFile("elsewhere.conf", "important\n");
    QCOMPARE(::symlink(QFile::encodeName(elsewhere).constData(),
                       QFile::encodeName(po.hostPath("JOHN/Pref.yma")).constData()),
             0);

    po.fs().writeReplace("F:\\JOHN\\Pref.yma", "new\r\n");

    // The link itself is replaced by the file; what it pointed at is untouched.
    QVERIFY(!QFileInfo(po.hostPath("JOHN/Pref.yma")).isSymLink());
    QCOMPARE(po.readFile("JOHN/Pref.yma"), QByteArray("new\r\n"));
    QCOMPARE(hostEntries(po.hostPath("JOHN")), QStringList{"Pref.yma"});
    if (targetExists)
        QCOMPARE(po.readFile("elsewhere.conf"), QByteArray("important\n"));
    else
        QVERIFY(!QFileInfo::exists(elsewhere));
}

void TestFileSystem::writeReplaceFailureKeepsOldFile_data()
{
    QTest::addColumn<FileSystem::FaultStep>("step");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<bool>("fails");

    using S = FileSystem::FaultStep;
    QTest::newRow("disk full at once") << S::Write << 1 << ENOSPC << true;
    QTest::newRow("disk full after a part") << S::Write << 2 << ENOSPC << true;
    QTest::newRow("sync fails") << S::Sync << 1 << EIO << true;
    QTest::newRow("sync not supported") << S::Sync << 1 << EINVAL << false;
    QTest::newRow("close reports a late write error") << S::Close << 1 << EDQUOT << true;
    QTest::newRow("rename onto a file held open on a share") << S::Rename << 1 << EEXIST << true;
    QTest::newRow("rename refused") << S::Rename << 1 << EACCES << true;
}

void TestFileSystem::writeReplaceFailureKeepsOldFile()
{
    QFETCH(FileSystem::FaultStep, step);
    QFETCH(int, nth);
    QFETCH(int, errorNumber);
    QFETCH(bool, fails);
    TestPostOffice po;
    QByteArray old;
    for (int i = 0; i < 300; ++i)
        old.append(char(i));
    po.writeFile("JOHN/pref.yma", old);
    const QByteArray replacement = QByteArray("new record ").repeated(20000); // several pieces

    po.fs().setFault(FileSystem::Fault{step, errorNumber, nth});
    if (fails) {
        try {
            po.fs().writeReplace("F:\\JOHN\\Pref.yma", replacement);
            QFAIL("no SystemError was thrown");
        } catch (const SystemError &e) {
            QCOMPARE(e.text(), SystemError::fromErrno(errorNumber).text());
        }
    } else {
        po.fs().writeReplace("F:\\JOHN\\Pref.yma", replacement);
    }
    QVERIFY(!po.fs().faultPending());

    QCOMPARE(po.readFile("JOHN/pref.yma"), fails ? old : replacement);
    QCOMPARE(hostEntries(po.hostPath("JOHN")), QStringList{"pref.yma"}); // no temporary file left
}

void TestFileSystem::writeReplaceOnFullDisk()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small disk needs the superuser");
    TestPostOffice po;
    po.makeDirectory("JOHN");
    const QByteArray dir = QFile::encodeName(po.hostPath("JOHN"));
    if (::mount("tmpfs", dir.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP(qPrintable(QStringLiteral("no tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno))));
    struct Unmount
    {
        QByteArray dir;
        ~Unmount() { ::umount2(dir.constData(), MNT_DETACH); }
    } unmount{dir};

    const QByteArray old = "\"-1\",\"-1\",\" 0\",\" 0\",\"\",\"-1\",\"\",\"\",\" 0\",\" 3\",\"\"\r\n";
    po.writeFile("JOHN/Pref.yma", old);
    // Fill the disk to the last byte.
    QFile filler(po.hostPath("JOHN/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    filler.close();

    try {
        po.fs().writeReplace("F:\\JOHN\\Pref.yma",
                             "\"-1\",\"-1\",\" 0\",\" 0\",\"\",\"-1\",\"\",\"\",\" 0\",\" 2\",\"\"\r\n");
        QFAIL("no SystemError was thrown");
    } catch (const SystemError &e) {
        QCOMPARE(e.kind(), ErrorKind::DiskFull);
    }
    QCOMPARE(po.readFile("JOHN/Pref.yma"), old);
    QCOMPARE(hostEntries(po.hostPath("JOHN")), (QStringList{"Pref.yma", "filler"}));
}

void TestFileSystem::replaceWriterStreams_data()
{
    QTest::addColumn<QList<qint64>>("pieces"); // sizes of the write() calls, in order
    const qint64 mib = 1 << 20;
    QTest::newRow("small pieces") << QList<qint64>{6, 0, 6};
    QTest::newRow("blocks of 32000 across mebibytes") << QList<qint64>(70, 32000);
    QTest::newRow("a mebibyte, then odd pieces") << QList<qint64>{mib, 1, mib - 1, 5};
    QTest::newRow("odd, then more than two mebibytes at once") << QList<qint64>{7, 2 * mib + 3, mib - 10, 32000};
}

void TestFileSystem::replaceWriterStreams()
{
    QFETCH(QList<qint64>, pieces);
    TestPostOffice po;
    po.writeFile("JOHN/report.doc", "old");
    QByteArray content;
    for (const qint64 piece : pieces) {
        for (qint64 i = 0; i < piece; ++i)
            content.append(char((content.size() * 7 + content.size() / 4096) % 253));
    }
    {
        ReplaceWriter writer = po.fs().beginReplace("F:\\JOHN\\REPORT.DOC");
        qint64 at = 0;
        for (const qint64 piece : pieces) {
            writer.write(content.constData() + at, piece);
            at += piece;
        }
        // Until the commit the old file stands; the new one is a hidden
        // temporary file that the sweeps recognise.
        QCOMPARE(po.readFile("JOHN/report.doc"), QByteArray("old"));
        const QStringList entries = hostEntries(po.hostPath("JOHN"));
        QCOMPARE(entries.size(), 2);
        QVERIFY2(FileSystem::isReplaceTemporary(entries.at(0)) && entries.at(0).startsWith(".report.doc."),
                 qPrintable(entries.at(0)));
        writer.commit();
        // Spent once committed.
        QCOMPARE(kindThrown([&] { writer.write("x", 1); }), ErrorKind::Other);
    }
    QCOMPARE(hostEntries(po.hostPath("JOHN")), QStringList{"report.doc"});
    QCOMPARE(po.readFile("JOHN/report.doc"), content);
}

void TestFileSystem::replaceWriterDroppedOrSpentKeepsOldFile_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<qint64>("second"); // size of the second write
    QTest::addColumn<bool>("secondFails");
    QTest::newRow("dropped without commit") << false << 1LL << false;
    // A write error shows where bytes go to the file: at the write that
    // completes a mebibyte, or at the commit that writes the rest.
    QTest::newRow("the write of a mebibyte fails") << true << qint64(1 << 20) << true;
    QTest::newRow("the rest fails at commit") << true << 1LL << false;
}

void TestFileSystem::replaceWriterDroppedOrSpentKeepsOldFile()
{
    QFETCH(bool, fails);
    QFETCH(qint64, second);
    QFETCH(bool, secondFails);
    TestPostOffice po;
    po.writeFile("JOHN/report.doc", "old");
    if (fails)
        po.fs().setFault(FileSystem::Fault{FileSystem::FaultStep::Write, ENOSPC, 1});
    const QByteArray bytes(second, 'b');
    {
        ReplaceWriter writer = po.fs().beginReplace("F:\\JOHN\\report.doc");
        writer.write("a", 1);
        if (secondFails)
            QCOMPARE(kindThrown([&] { writer.write(bytes.constData(), bytes.size()); }), ErrorKind::DiskFull);
        else
            writer.write(bytes.constData(), bytes.size());
        if (fails) {
            if (!secondFails)
                QCOMPARE(kindThrown([&] { writer.commit(); }), ErrorKind::DiskFull);
            QVERIFY(!po.fs().faultPending());
            // A writer that failed once writes nothing more and commits nothing.
            QCOMPARE(hostEntries(po.hostPath("JOHN")), QStringList{"report.doc"});
            QCOMPARE(kindThrown([&] { writer.write("c", 1); }), ErrorKind::Other);
            QCOMPARE(kindThrown([&] { writer.commit(); }), ErrorKind::Other);
        }
    }
    QCOMPARE(hostEntries(po.hostPath("JOHN")), QStringList{"report.doc"});
    QCOMPARE(po.readFile("JOHN/report.doc"), QByteArray("old"));
}

// A name the file system takes is never refused because of its temporary
// name: near 255 bytes the part of the name in it is shortened, at a
// character's boundary, so that the sweeps still know it and every listing
// reads it back as it is.
void TestFileSystem::replaceLongNames_data()
{
    QTest::addColumn<QString>("name");
    // bytes: the length of the name in UTF-8.
    auto named = [](const QString &start, int bytes) {
        const QString tail = QStringLiteral(".doc");
        return start + QString(bytes - start.toUtf8().size() - tail.size(), u'a') + tail;
    };
    for (const int bytes : {233, 234, 240, 254, 255})
        QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(bytes))) << named(QString(), bytes);
    // Where 233 bytes of the name would end inside a character.
    QTest::newRow("255 bytes, a two-byte character at every cut") << named(QString(125, u'ä'), 255);
    QTest::newRow("255 bytes, a three-byte character across the cut") << named(QString(231, u'a') + u'€', 255);
    QTest::newRow("255 bytes, a four-byte character across the cut")
        << named(QString(230, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80"), 255);
}

void TestFileSystem::replaceLongNames()
{
    QFETCH(QString, name);
    TestPostOffice po;
    po.makeDirectory("JOHN");
    const QString path = QStringLiteral("F:\\JOHN\\") + name;
    const QString host = po.hostPath("JOHN");
    try {
        replaceLongName(po, path, host, name);
    } catch (const SystemError &e) {
        QFAIL(qPrintable(e.text()));
    }
}

void TestFileSystem::replaceLongName(TestPostOffice &po, const QString &path, const QString &host, const QString &name)
{
    po.fs().writeReplace(path, "first");
    QCOMPARE(hostEntries(host), QStringList{name});
    QCOMPARE(po.readFile("JOHN/" + name), QByteArray("first"));

    ReplaceWriter writer = po.fs().beginReplace(path);
    writer.write("second", 6);
    const QStringList entries = hostEntries(host);
    QCOMPARE(entries.size(), 2);
    const QString temporary = entries.at(entries.at(0) == name ? 1 : 0);
    const QByteArray bytes = QFile::encodeName(temporary);
    QVERIFY2(bytes.size() <= 255, qPrintable(QString::number(bytes.size())));
    QVERIFY2(FileSystem::isReplaceTemporary(temporary), qPrintable(temporary));
    // The whole of it is valid UTF-8: it reads back byte for byte.
    QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
    QVERIFY(!temporary.contains(QChar::ReplacementCharacter));
    // It begins with the name, as much of it as there is room for beside a
    // random part of 64 bits (less than a character of the name may be
    // lost to the cut).
    const QString kept = temporary.mid(1, temporary.lastIndexOf(u'.', -5) - 1);
    QVERIFY2(name.startsWith(kept), qPrintable(temporary));
    QVERIFY2(kept.toUtf8().size() >= qMin(name.toUtf8().size(), 255 - 22 - 3), qPrintable(temporary));
    writer.commit();
    QCOMPARE(hostEntries(host), QStringList{name});
    QCOMPARE(po.readFile("JOHN/" + name), QByteArray("second"));
}

void TestFileSystem::sameFile_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    // F: is the post office, G: is F:\JOHN mapped once more; JOHN\HARD is a
    // hard link of JOHN\REPORT.DOC, JOHN\LINK a symbolic one.
    QTest::newRow("one path") << "F:\\JOHN\\REPORT.DOC"
                              << "F:\\JOHN\\REPORT.DOC" << true;
    QTest::newRow("other letter case") << "F:\\JOHN\\REPORT.DOC"
                                       << "f:\\john\\report.doc" << true;
    QTest::newRow("relative and with dots") << "F:\\JOHN\\REPORT.DOC"
                                            << "JOHN\\..\\JOHN\\.\\Report.Doc" << true;
    QTest::newRow("another drive onto the directory") << "F:\\JOHN\\REPORT.DOC"
                                                      << "G:\\REPORT.DOC" << true;
    QTest::newRow("hard link") << "F:\\JOHN\\REPORT.DOC"
                               << "F:\\JOHN\\HARD" << true;
    QTest::newRow("symbolic link") << "F:\\JOHN\\REPORT.DOC"
                                   << "F:\\JOHN\\LINK" << false;
    QTest::newRow("same name elsewhere") << "F:\\JOHN\\REPORT.DOC"
                                         << "F:\\MARY\\REPORT.DOC" << false;
    QTest::newRow("one missing") << "F:\\JOHN\\REPORT.DOC"
                                 << "F:\\JOHN\\MISSING.DOC" << false;
    QTest::newRow("both missing") << "F:\\JOHN\\MISSING.DOC"
                                  << "F:\\JOHN\\MISSING.DOC" << false;
    QTest::newRow("unmapped drive") << "F:\\JOHN\\REPORT.DOC"
                                    << "Q:\\REPORT.DOC" << false;
}

void TestFileSystem::sameFile()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    TestPostOffice po;
    po.writeFile("JOHN/REPORT.DOC", "report");
    po.writeFile("MARY/REPORT.DOC", "report");
    QCOMPARE(::link(QFile::encodeName(po.hostPath("JOHN/REPORT.DOC")).constData(),
                    QFile::encodeName(po.hostPath("JOHN/HARD")).constData()),
             0);
    QCOMPARE(::symlink("REPORT.DOC", QFile::encodeName(po.hostPath("JOHN/LINK")).constData()), 0);
    FileSystem fs({{QChar(u'F'), po.root()}, {QChar(u'G'), po.hostPath("JOHN")}}, po.root());
    QCOMPARE(fs.sameFile(a, b), same);
    QCOMPARE(fs.sameFile(b, a), same);
}

void TestFileSystem::createNew()
{
    TestPostOffice po;
    po.makeDirectory("mary");
    const QByteArray record = TestPostOffice::messageRecord("07-03-95", "JOHN", "Hallo", "Text");
    po.fs().createNew("F:\\MARY\\EMAIL001.YMS", record);
    QCOMPARE(hostEntries(po.hostPath("mary")), QStringList{"EMAIL001.YMS"});
    QCOMPARE(po.readFile("mary/EMAIL001.YMS"), record);
    QCOMPARE(kindThrown([&] { po.fs().createNew("F:\\NOBODY\\EMAIL001.YMS", "x"); }), ErrorKind::PathNotFound);
}

void TestFileSystem::createNewRefusesTakenName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("path");

    QTest::newRow("same spelling") << "EMAIL001.YMS"
                                   << "F:\\MARY\\EMAIL001.YMS";
    QTest::newRow("other case") << "email001.yms"
                                << "F:\\MARY\\EMAIL001.YMS";
    QTest::newRow("a directory") << "Email001.YMS"
                                 << "F:\\MARY\\EMAIL001.YMS";
}

void TestFileSystem::createNewRefusesTakenName()
{
    QFETCH(QString, stored);
    QFETCH(QString, path);
    TestPostOffice po;
    if (QByteArray(QTest::currentDataTag()) == "a directory")
        po.makeDirectory("mary/" + stored);
    else
        po.writeFile("mary/" + stored, "the first message");
    QCOMPARE(kindThrown([&] { po.fs().createNew(path, "the second message"); }), ErrorKind::FileExists);
    QCOMPARE(hostEntries(po.hostPath("mary")), QStringList{stored});
    if (QFileInfo(po.hostPath("mary/" + stored)).isFile())
        QCOMPARE(po.readFile("mary/" + stored), QByteArray("the first message"));
}

void TestFileSystem::rename_data()
{
    QTest::addColumn<int>("strategy");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("after"); // entries of mary/

    const int fs = -1; // through FileSystem::rename
    QTest::newRow("extension") << fs << "F:\\MARY\\EMAIL001.YMS"
                               << "F:\\MARY\\EMAIL001.YMM" << QStringList{"EMAIL001.YMM", "EMAIL002.YMF"};
    QTest::newRow("source in other case") << fs << "F:\\mary\\email001.yms"
                                          << "F:\\MARY\\EMAIL001.YMF" << QStringList{"EMAIL001.YMF", "EMAIL002.YMF"};
    QTest::newRow("letter case only") << fs << "F:\\MARY\\EMAIL001.YMS"
                                      << "F:\\MARY\\email001.yms" << QStringList{"EMAIL002.YMF", "email001.yms"};
    QTest::newRow("into another directory") << fs << "F:\\MARY\\EMAIL001.YMS"
                                            << "F:\\JOHN\\EMAIL001.YMS" << QStringList{"EMAIL002.YMF"};
    for (int s : {int(fileio::NoReplaceRename::LinkUnlink), int(fileio::NoReplaceRename::CheckThenRename)}) {
        QTest::addRow("fallback %d", s) << s << "EMAIL001.YMS"
                                        << "EMAIL001.YMM" << QStringList{"EMAIL001.YMM", "EMAIL002.YMF"};
    }
}

void TestFileSystem::rename()
{
    QFETCH(int, strategy);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, after);
    TestPostOffice po;
    po.writeFile("mary/EMAIL001.YMS", "one");
    po.writeFile("mary/EMAIL002.YMF", "two");
    po.makeDirectory("JOHN");
    if (strategy < 0)
        po.fs().rename(from, to);
    else
        fileio::renameWithoutReplacing(po.hostPath("mary/" + from), po.hostPath("mary/" + to),
                                       fileio::NoReplaceRename(strategy));
    QCOMPARE(hostEntries(po.hostPath("mary")), after);
    QCOMPARE(po.fs().readAll(to.contains(u'\\') ? to : "F:\\MARY\\" + to), QByteArray("one"));
}

void TestFileSystem::renameRefusesTakenName_data()
{
    QTest::addColumn<int>("strategy");
    QTest::addColumn<QString>("to");
    QTest::addColumn<ErrorKind>("kind");

    const int fs = -1;
    QTest::newRow("same spelling") << fs << "F:\\MARY\\EMAIL002.YMF" << ErrorKind::FileExists;
    QTest::newRow("other case") << fs << "F:\\MARY\\email002.ymf" << ErrorKind::FileExists;
    QTest::newRow("onto itself") << fs << "F:\\MARY\\EMAIL001.YMS" << ErrorKind::FileExists;
    QTest::newRow("missing directory") << fs << "F:\\NOBODY\\EMAIL001.YMS" << ErrorKind::PathNotFound;
    QTest::newRow("unmapped drive") << fs << "Q:\\EMAIL001.YMS" << ErrorKind::DriveNotFound;
    for (int s : {int(fileio::NoReplaceRename::RenameAt2), int(fileio::NoReplaceRename::LinkUnlink),
                  int(fileio::NoReplaceRename::CheckThenRename)}) {
        QTest::addRow("strategy %d", s) << s << "EMAIL002.YMF" << ErrorKind::FileExists;
    }
}

void TestFileSystem::renameRefusesTakenName()
{
    QFETCH(int, strategy);
    QFETCH(QString, to);
    QFETCH(ErrorKind, kind);
    TestPostOffice po;
    po.writeFile("mary/EMAIL001.YMS", "one");
    po.writeFile("mary/EMAIL002.YMF", "two");
    if (strategy < 0)
        QCOMPARE(kindThrown([&] { po.fs().rename("F:\\MARY\\EMAIL001.YMS", to); }), kind);
    else
        QCOMPARE(kindThrown([&] {
                     fileio::renameWithoutReplacing(po.hostPath("mary/EMAIL001.YMS"), po.hostPath("mary/" + to),
                                                    fileio::NoReplaceRename(strategy));
                 }),
                 kind);
    QCOMPARE(hostEntries(po.hostPath("mary")), (QStringList{"EMAIL001.YMS", "EMAIL002.YMF"}));
    QCOMPARE(po.readFile("mary/EMAIL001.YMS"), QByteArray("one"));
    QCOMPARE(po.readFile("mary/EMAIL002.YMF"), QByteArray("two"));
    QCOMPARE(kindThrown([&] { po.fs().rename("F:\\MARY\\EMAIL003.YMS", "F:\\MARY\\EMAIL003.YMM"); }),
             ErrorKind::FileNotFound);
}

void TestFileSystem::removeAndMakeDirectory()
{
    TestPostOffice po;
    po.writeFile("mary/EMAIL001.YMM", "one");
    po.fs().remove("F:\\MARY\\email001.ymm");
    QCOMPARE(hostEntries(po.hostPath("mary")), QStringList{});
    QCOMPARE(kindThrown([&] { po.fs().remove("F:\\MARY\\EMAIL001.YMM"); }), ErrorKind::FileNotFound);
    QCOMPARE(kindThrown([&] { po.fs().remove("F:\\NOBODY\\EMAIL001.YMM"); }), ErrorKind::PathNotFound);
    QCOMPARE(kindThrown([&] { po.fs().remove("F:\\MARY"); }), ErrorKind::IsDirectory);
    QVERIFY(QFileInfo(po.hostPath("mary")).isDir());

    po.fs().makeDirectory("F:\\Anna");
    QVERIFY(QFileInfo(po.hostPath("Anna")).isDir());
    QVERIFY(po.fs().isDirectory("F:\\ANNA"));
    QCOMPARE(kindThrown([&] { po.fs().makeDirectory("F:\\MARY"); }), ErrorKind::FileExists);
    QCOMPARE(kindThrown([&] { po.fs().makeDirectory("F:\\NOBODY\\X"); }), ErrorKind::PathNotFound);
    QCOMPARE(hostEntries(po.root()), (QStringList{"Anna", "mary"}));
}

void TestFileSystem::removeDirectory()
{
    TestPostOffice po;
    po.makeDirectory("mary/EMAIL001.YTM");
    po.writeFile("mary/EMAIL002.YTM/EMAIL002.YMS", "draft");
    po.writeFile("mary/EMAIL003.YMM", "three");
    po.fs().removeDirectory("F:\\MARY\\email001.ytm");
    QCOMPARE(kindThrown([&] { po.fs().removeDirectory("F:\\MARY\\EMAIL001.YTM"); }), ErrorKind::FileNotFound);
    QCOMPARE(kindThrown([&] { po.fs().removeDirectory("F:\\NOBODY\\EMAIL001.YTM"); }), ErrorKind::PathNotFound);
    // A directory that holds something, and a file, stay as they are.
    QCOMPARE(kindThrown([&] { po.fs().removeDirectory("F:\\MARY\\EMAIL002.YTM"); }), ErrorKind::Other);
    QCOMPARE(kindThrown([&] { po.fs().removeDirectory("F:\\MARY\\EMAIL003.YMM"); }), ErrorKind::Other);
    QCOMPARE(hostEntries(po.hostPath("mary")), (QStringList{"EMAIL002.YTM", "EMAIL003.YMM"}));
    QCOMPARE(po.readFile("mary/EMAIL002.YTM/EMAIL002.YMS"), QByteArray("draft"));
    QCOMPARE(po.readFile("mary/EMAIL003.YMM"), QByteArray("three"));

    // Flushing is best effort: a directory that is not there is no error.
    po.fs().flushDirectory("F:\\MARY");
    po.fs().flushDirectory("F:\\NOBODY");
    po.fs().flushDirectory("Q:\\");
    QCOMPARE(hostEntries(po.hostPath("mary")), (QStringList{"EMAIL002.YTM", "EMAIL003.YMM"}));
}

void TestFileSystem::lastModified()
{
    TestPostOffice po;
    po.writeFile("mary/EMAIL001.YMM", "one");
    po.makeDirectory("mary/EMAIL002.YTM");
    const QDateTime when(QDate(1995, 3, 7), QTime(10, 30, 15, 250));
    for (const char *entry : {"mary/EMAIL001.YMM", "mary/EMAIL002.YTM"}) {
        const qint64 ms = when.toMSecsSinceEpoch();
        const struct timespec times[2] = {{static_cast<time_t>(ms / 1000), (ms % 1000) * 1000000},
                                          {static_cast<time_t>(ms / 1000), (ms % 1000) * 1000000}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(po.hostPath(entry)).constData(), times, 0), 0);
    }
    QCOMPARE(po.fs().lastModified("F:\\MARY\\email001.ymm"), when);
    QCOMPARE(po.fs().lastModified("F:\\Mary\\EMAIL002.YTM"), when);
    QCOMPARE(kindThrown([&] { po.fs().lastModified("F:\\MARY\\EMAIL003.YMM"); }), ErrorKind::FileNotFound);
}

// A link planted in the post office in place of a user's directory, or of a
// reservation, is an error for everything that reads, writes, removes or
// renames through it; what it points at stays as it was, and nothing of it is
// read.
void TestFileSystem::noLinkFollowedInsideThePostOffice_data()
{
    QTest::addColumn<FileOperation>("operation");
    QTest::newRow("list it") << FileOperation([](FileSystem &fs) { fs.list("F:\\JOHN\\*.*"); });
    QTest::newRow("list its files") << FileOperation(
        [](FileSystem &fs) { fs.list("F:\\JOHN\\*.YMM", FileSystem::EntryKind::Files); });
    QTest::newRow("list it in another case") << FileOperation([](FileSystem &fs) { fs.list("F:\\john\\*.*"); });
    QTest::newRow("open it to read its files") << FileOperation([](FileSystem &fs) { fs.openDirectory("F:\\JOHN"); });
    QTest::newRow("open a file in it") << FileOperation([](FileSystem &fs) { fs.openRead("F:\\JOHN\\EMAIL001.YMM"); });
    QTest::newRow("read a file in it") << FileOperation([](FileSystem &fs) { fs.readAll("F:\\JOHN\\EMAIL001.YMM"); });
    QTest::newRow("read a file in it by positions")
        << FileOperation([](FileSystem &fs) { fs.openPositioned("F:\\JOHN\\email001.ymm"); });
    QTest::newRow("create a file") << FileOperation(
        [](FileSystem &fs) { fs.createNew("F:\\JOHN\\EMAIL002.YMS", "neu\r\n"); });
    QTest::newRow("make a directory") << FileOperation(
        [](FileSystem &fs) { fs.makeDirectory("F:\\JOHN\\EMAIL003.YTM"); });
    QTest::newRow("remove a directory") << FileOperation(
        [](FileSystem &fs) { fs.removeDirectory("F:\\JOHN\\EMAIL500.YTM"); });
    QTest::newRow("remove a file") << FileOperation([](FileSystem &fs) { fs.remove("F:\\JOHN\\EMAIL001.YMM"); });
    QTest::newRow("rename in it") << FileOperation(
        [](FileSystem &fs) { fs.rename("F:\\JOHN\\EMAIL001.YMM", "F:\\JOHN\\EMAIL001.YMF"); });
    QTest::newRow("rename into it") << FileOperation(
        [](FileSystem &fs) { fs.rename("F:\\MARY\\EMAIL001.YMM", "F:\\JOHN\\EMAIL009.YMS"); });
    QTest::newRow("rename out of it") << FileOperation(
        [](FileSystem &fs) { fs.rename("F:\\JOHN\\EMAIL001.YMM", "F:\\MARY\\EMAIL009.YMS"); });
    QTest::newRow("replace a file") << FileOperation(
        [](FileSystem &fs) { fs.writeReplace("F:\\JOHN\\Pref.yma", "\"1\"\r\n"); });
    QTest::newRow("a reservation that is a link")
        << FileOperation([](FileSystem &fs) { fs.createNew("F:\\MARY\\EMAIL004.YTM\\EMAIL004.YMS", "neu\r\n"); });
}

void TestFileSystem::noLinkFollowedInsideThePostOffice()
{
    QFETCH(FileOperation, operation);
    TestPostOffice po; // confined to its root, as the program is
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QVERIFY(QDir().mkpath(outside.filePath("EMAIL500.YTM")));
    QFile kept(outside.filePath("EMAIL001.YMM"));
    QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("keep me\r\n") == 9);
    kept.close();
    QFile pref(outside.filePath("Pref.yma"));
    QVERIFY(pref.open(QIODevice::WriteOnly) && pref.write("\"0\"\r\n") == 5);
    pref.close();
    QVERIFY(QFile::link(outside.path(), po.hostPath("JOHN")));
    po.writeFile("MARY/EMAIL001.YMM", "Marys\r\n");
    QVERIFY(QFile::link(outside.path(), po.hostPath("MARY/EMAIL004.YTM")));
    const QStringList before = QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    try {
        operation(po.fs());
        QFAIL("the operation went through the link");
    } catch (const SystemError &e) {
        QCOMPARE(e.text(), SystemError::fromErrno(ELOOP).text());
    }
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QCOMPARE(po.readFile("MARY/EMAIL001.YMM"), QByteArray("Marys\r\n"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me\r\n"));
    QVERIFY(pref.open(QIODevice::ReadOnly));
    QCOMPARE(pref.readAll(), QByteArray("\"0\"\r\n"));
}

// Outside the post office (another drive, a user's own directories) a path
// is what it names, links and all.
void TestFileSystem::linksFollowedOutsideThePostOffice()
{
    TestPostOffice po(u'F', {u'H'});
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QVERIFY(QFile::link(outside.path(), po.hostPath("drive-h/Dokumente")));
    // Drive H lies below F's root: here the post office is a directory beside it.
    po.makeDirectory("POST");
    po.fs().confineTo("F:\\POST");

    po.fs().createNew("H:\\Dokumente\\BRIEF.DOC", "Brief\r\n");
    po.fs().rename("H:\\Dokumente\\BRIEF.DOC", "H:\\Dokumente\\BRIEF2.DOC");
    QFile moved(outside.filePath("BRIEF2.DOC"));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), QByteArray("Brief\r\n"));
}

QTEST_GUILESS_MAIN(TestFileSystem)
#include "tst_FileSystem.moc"
