// SPDX-License-Identifier: MIT
// Attachment transfer, one post office per case: CopyFile's bytes at the
// block boundaries, every way a copy can fail (each leaving the earlier
// copy as it was and no temporary file), SendAttachment's choice of the
// recipient and its boxes, the names that are never sent, and the sweep
// that takes away what a copy stopped dead left behind.
//
// The post office is F:; H: (drive-h below it) is a user's own drive that
// the files come from. Mary sends; John, two users named Meier, Hans, and
// Ghost (registered, no directory) receive.
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "store/Attachment.h"
#include "store/Delivery.h"
#include "store/Registry.h"
#include "support/ShownOutcome.h"
#include "support/TestPostOffice.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace parcelo;
using namespace parcelo::store;
using platform::FileSystem;
using platform::SystemError;
using test::MsgIcon;
using test::TestPostOffice;

namespace {

using test::TreeSnapshot;

// Bytes that differ from block to block and from one length to the next, so
// that a block written at the wrong place or twice shows.
QByteArray pattern(qint64 length, int seed = 0)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        bytes[i] = char((i * 7 + i / 32000 * 13 + seed) % 251);
    return bytes;
}

// A name of that many bytes in UTF-8: start, then as many a's as it takes,
// then ".doc".
QString longName(int bytes, const QString &start = QString())
{
    return start + QString(bytes - start.toUtf8().size() - 4, u'a') + QStringLiteral(".doc");
}

QString errnoText(int err)
{
    return SystemError::fromErrno(err).text();
}

const QString kSelf = QStringLiteral("Quelle und Ziel sind dieselbe Datei; sie wird nicht auf sich selbst kopiert.");

// The office of every case: Mary at work on drive H, where her files are.
void setUpOffice(TestPostOffice &po)
{
    Session &s = po.session();
    s.CurrentUserId = QStringLiteral("MARY");
    s.CurrentUserName = QStringLiteral("Schmidt, Mary");
    s.HomeDrive = QStringLiteral("F");
    po.makeDirectory("MARY");
    for (const auto &[name, id] : {std::pair{QStringLiteral("Miller, John"), QStringLiteral("JOHN")},
                                   {QStringLiteral("Meier, Hans"), QStringLiteral("HMEIER")},
                                   {QStringLiteral("Meier, Hans"), QStringLiteral("HMEIER2")}}) {
        po.addUser(id, name);
        InsertRegistryLine(s.Registry, RegistryLine(name, id));
    }
    po.writeFile("GHOST.USR", TestPostOffice::registryRecord("Geist, Gustav"));
    InsertRegistryLine(s.Registry, RegistryLine("Geist, Gustav", "GHOST"));
    po.makeDirectory("drive-h/DOCS");
    // Where Mary stands: the program does not stand in the post office.
    po.fs().changeDrive(u'H');
    po.fs().changeDirectory("H:\\DOCS");
}

// Mounts a small file system over a directory of the post office, for a
// disk that fills or cannot be written. Needs the superuser.
struct Mount
{
    QByteArray dir;
    QString why; // why it could not be mounted, or empty

    Mount(const QString &hostDir, const char *options) : dir(QFile::encodeName(hostDir))
    {
        if (::geteuid() != 0)
            why = QStringLiteral("mounting a small disk needs the superuser");
        else if (::mount("tmpfs", dir.constData(), "tmpfs", 0, options) != 0)
            why = QStringLiteral("no tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    bool remountReadOnly() { return ::mount("tmpfs", dir.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
    ~Mount()
    {
        if (why.isEmpty())
            ::umount2(dir.constData(), MNT_DETACH);
    }
};

} // namespace

// A case's preparation, run on the office before the copy: why the case
// cannot run here, or empty.
using Prepare = std::function<QString(TestPostOffice &, std::unique_ptr<Mount> &)>;
Q_DECLARE_METATYPE(Prepare)

class TestAttachment : public QObject
{
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    void copyErrors_data();
    void copyErrors();
    void sourceShrinksDuringTheCopy();
    void longNames_data();
    void longNames();
    void sendAttachment_data();
    void sendAttachment();
    void resendReplacesWithExactlyTheNewContent();
    void sendableNames_data();
    void sendableNames();
    void refusedFilesAreNotSent_data();
    void refusedFilesAreNotSent();
    void sendAttachmentOutcome_data();
    void sendAttachmentOutcome();
    void sweepTakesAStoppedCopyAway_data();
    void sweepTakesAStoppedCopyAway();
};

void TestAttachment::blocks_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QList<qint64>>("told"); // bytes done, after each block
    QTest::newRow("empty") << 0LL << QList<qint64>{};
    QTest::newRow("one byte") << 1LL << QList<qint64>{1};
    QTest::newRow("a byte short of a block") << 31999LL << QList<qint64>{31999};
    QTest::newRow("one block") << 32000LL << QList<qint64>{32000};
    QTest::newRow("a block and a byte") << 32001LL << QList<qint64>{32000, 32001};
    QTest::newRow("two blocks and a byte") << 64001LL << QList<qint64>{32000, 64000, 64001};
}

void TestAttachment::blocks()
{
    QFETCH(qint64, length);
    QFETCH(QList<qint64>, told);
    TestPostOffice po(u'F', {u'H'});
    setUpOffice(po);
    const QByteArray source = pattern(length);
    po.writeFile("drive-h/DOCS/REPORT.DOC", source);
    // An earlier, longer copy: nothing of it may be left behind.
    po.writeFile("JOHN/REPORT.DOC", pattern(100000, 1));

    QList<qint64> done;
    const bool copied = test::CopyFileShown(po.session(), "H:\\DOCS\\REPORT.DOC", "F:\\JOHN\\REPORT.DOC",
                                            [&](qint64 bytes, qint64 total) {
                                                QCOMPARE(total, length);
                                                done.append(bytes);
                                            });

    QVERIFY(copied);
    QCOMPARE(done, told);
    QCOMPARE(po.readFile("JOHN/REPORT.DOC"), source);
    QCOMPARE(po.readFile("drive-h/DOCS/REPORT.DOC"), source);
    QCOMPARE(QDir(po.hostPath("JOHN")).entryList(QDir::Files | QDir::Hidden), QStringList{"REPORT.DOC"});
}

void TestAttachment::copyErrors_data()
{
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("error"); // the text after "Error in CopyFile: "

    // Every case starts with H:\DOCS\REPORT.DOC (80 blocks and a bit, more
    // than two of the mebibytes the replacing write writes at a time) and
    // John's earlier copy of it.
    const QString source = QStringLiteral("H:\\DOCS\\REPORT.DOC");
    const QString destination = QStringLiteral("F:\\JOHN\\REPORT.DOC");
    const Prepare nothing = [](TestPostOffice &, std::unique_ptr<Mount> &) { return QString(); };
    auto fault = [](FileSystem::FaultStep step, int err, int nth = 1) {
        return Prepare([=](TestPostOffice &po, std::unique_ptr<Mount> &) {
            po.fs().setFault(FileSystem::Fault{step, err, nth});
            return QString();
        });
    };
    using S = FileSystem::FaultStep;

    QTest::newRow("source vanished") << nothing << "H:\\DOCS\\GONE.DOC" << destination << errnoText(ENOENT);
    QTest::newRow("source directory missing")
        << nothing << "H:\\NOWHERE\\REPORT.DOC" << destination << errnoText(ENOENT);
    QTest::newRow("source is a directory") << Prepare([](TestPostOffice &po, std::unique_ptr<Mount> &) {
        po.makeDirectory("drive-h/DOCS/SUB.DOC");
        return QString();
    }) << "H:\\DOCS\\SUB.DOC" << destination
                                           << errnoText(EISDIR);
    // A FIFO would block an open for reading until a writer comes.
    QTest::newRow("source is a FIFO") << Prepare([](TestPostOffice &po, std::unique_ptr<Mount> &) {
        const bool made = ::mkfifo(QFile::encodeName(po.hostPath("drive-h/DOCS/PIPE.DOC")).constData(), 0644) == 0;
        return made ? QString() : QStringLiteral("no FIFO: ") + QString::fromLocal8Bit(std::strerror(errno));
    }) << "H:\\DOCS\\PIPE.DOC" << destination
                                      << "Not a regular file";
    QTest::newRow("source on a drive not mapped") << nothing << "Q:\\REPORT.DOC" << destination << errnoText(ENODEV);
    QTest::newRow("destination directory missing")
        << nothing << source << "F:\\NOBODY\\REPORT.DOC" << errnoText(ENOENT);
    QTest::newRow("destination is a directory") << Prepare([](TestPostOffice &po, std::unique_ptr<Mount> &) {
        po.makeDirectory("JOHN/OLD.DOC");
        return QString();
    }) << source << "F:\\JOHN\\OLD.DOC" << errnoText(EISDIR);
    QTest::newRow("destination on a drive not mapped") << nothing << source << "Q:\\REPORT.DOC" << errnoText(ENODEV);
    QTest::newRow("destination not writable") << Prepare([](TestPostOffice &po, std::unique_ptr<Mount> &mount) {
        // The superuser writes through any permission; a read-only disk stops it.
        if (::geteuid() == 0) {
            const QByteArray earlier = po.readFile("JOHN/REPORT.DOC");
            mount = std::make_unique<Mount>(po.hostPath("JOHN"), "size=1m");
            if (!mount->why.isEmpty())
                return mount->why;
            po.writeFile("JOHN/REPORT.DOC", earlier);
            if (!mount->remountReadOnly())
                return QStringLiteral("cannot make the disk read-only");
        } else if (!QFile::setPermissions(po.hostPath("JOHN"), QFile::ReadOwner | QFile::ExeOwner)) {
            return QStringLiteral("cannot take the right to write away");
        }
        return QString();
    }) << source << destination << errnoText(::geteuid() == 0 ? EROFS : EACCES);
    QTest::newRow("disk full") << Prepare([](TestPostOffice &po, std::unique_ptr<Mount> &mount) {
        const QByteArray earlier = po.readFile("JOHN/REPORT.DOC");
        mount = std::make_unique<Mount>(po.hostPath("JOHN"), "size=256k");
        if (!mount->why.isEmpty())
            return mount->why;
        po.writeFile("JOHN/REPORT.DOC", earlier);
        // Room for the earlier copy and less than the new one.
        po.writeFile("JOHN/filler", QByteArray(256 * 1024 - 2 * 4096 - earlier.size(), 'x'));
        return QString();
    }) << source << destination << errnoText(ENOSPC);
    QTest::newRow("creating the temporary file fails")
        << fault(S::Create, EACCES) << source << destination << errnoText(EACCES);
    QTest::newRow("the first write fails") << fault(S::Write, ENOSPC) << source << destination << errnoText(ENOSPC);
    // The copy's first mebibyte is in the temporary file already.
    QTest::newRow("a later write fails") << fault(S::Write, ENOSPC, 20) << source << destination << errnoText(ENOSPC);
    QTest::newRow("sync fails") << fault(S::Sync, EIO) << source << destination << errnoText(EIO);
    QTest::newRow("close reports a late write error")
        << fault(S::Close, EDQUOT) << source << destination << errnoText(EDQUOT);
    QTest::newRow("rename onto a file held open on a share")
        << fault(S::Rename, EEXIST) << source << destination << errnoText(EEXIST);
    QTest::newRow("onto itself") << nothing << source << source << kSelf;
    QTest::newRow("onto itself, in another letter case") << nothing << source << "h:\\docs\\report.doc" << kSelf;
    QTest::newRow("onto itself, relative to where the program stands") << nothing << source << "REPORT.DOC" << kSelf;
}

// Each failure is shown once as "Error in CopyFile: " with the system's
// text, and changes nothing: no temporary file, the earlier copy and the
// source as they were.
void TestAttachment::copyErrors()
{
    QFETCH(Prepare, prepare);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, error);
    TestPostOffice po(u'F', {u'H'});
    setUpOffice(po);
    po.writeFile("drive-h/DOCS/REPORT.DOC", pattern(80 * 32000 + 17));
    po.writeFile("JOHN/REPORT.DOC", pattern(40000, 5));
    std::unique_ptr<Mount> mount;
    if (const QString why = prepare(po, mount); !why.isEmpty())
        QSKIP(qPrintable(why));
    const TreeSnapshot before = po.snapshot();
    po.dialogs().expectMessage("Error in CopyFile: " + error);

    QElapsedTimer timer;
    timer.start();
    QVERIFY(!test::CopyFileShown(po.session(), source, destination));

    QVERIFY2(timer.elapsed() < 10000, "the copy waited");
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QCOMPARE(po.dialogs().messages(), QStringList{"Error in CopyFile: " + error});
    QCOMPARE(po.dialogs().shown().at(0).title, QStringLiteral("Email"));
    QVERIFY(!po.fs().faultPending());
    QCOMPARE(po.snapshot(), before);
}

// Another program cuts the source short while the copy runs: the copy
// fails instead of passing the rest of its buffer off as the file's end.
void TestAttachment::sourceShrinksDuringTheCopy()
{
    TestPostOffice po(u'F', {u'H'});
    setUpOffice(po);
    po.writeFile("drive-h/DOCS/REPORT.DOC", pattern(5 * 32000));
    po.writeFile("JOHN/REPORT.DOC", "earlier copy");
    const QString host = po.hostPath("drive-h/DOCS/REPORT.DOC");
    po.dialogs().expectMessage("Error in CopyFile: Die Quelldatei ist während des Kopierens kürzer geworden.");

    QVERIFY(
        !test::CopyFileShown(po.session(), "H:\\DOCS\\REPORT.DOC", "F:\\JOHN\\REPORT.DOC", [&](qint64 done, qint64) {
            if (done == 2 * 32000)
                QVERIFY(QFile::resize(host, 3 * 32000 - 5));
        }));

    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QCOMPARE(po.readFile("JOHN/REPORT.DOC"), QByteArray("earlier copy"));
    QCOMPARE(QDir(po.hostPath("JOHN")).entryList(QDir::Files | QDir::Hidden), QStringList{"REPORT.DOC"});
}

// A name of up to 255 bytes, the most the file system takes, is copied;
// the temporary name beside it never makes it too long.
void TestAttachment::longNames_data()
{
    QTest::addColumn<QString>("name");
    for (const int bytes : {233, 234, 240, 254, 255})
        QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(bytes))) << longName(bytes);
    QTest::newRow("255 bytes of two-byte characters") << longName(255, QString(125, u'ü'));
}

void TestAttachment::longNames()
{
    QFETCH(QString, name);
    TestPostOffice po(u'F', {u'H'});
    setUpOffice(po);
    const QByteArray source = pattern(64001);
    po.writeFile("drive-h/DOCS/" + name, source);
    po.writeFile("JOHN/" + name, pattern(100, 1)); // an earlier copy

    QVERIFY2(test::CopyFileShown(po.session(), "H:\\DOCS\\" + name, "F:\\JOHN\\" + name),
             qPrintable(po.dialogs().report()));

    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QCOMPARE(po.readFile("JOHN/" + name), source);
    QCOMPARE(QDir(po.hostPath("JOHN")).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestAttachment::sendAttachment_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("pickName"); // the address book's choice; empty: cancelled
    QTest::addColumn<QString>("pickId");
    QTest::addColumn<bool>("distribution");
    QTest::addColumn<bool>("bookOpens");
    QTest::addColumn<QString>("directory"); // where the file lands; empty: nowhere
    QTest::addColumn<QStringList>("editorGot");
    QTest::addColumn<QStringList>("boxes");

    const QStringList none;
    const QString sent = QStringLiteral("Diese Datei wurde gesendet an %1.");
    QTest::newRow("by name") << "Miller, John"
                             << ""
                             << ""
                             << "" << false << false << "JOHN" << none << QStringList{sent.arg("Miller, John")};
    QTest::newRow("by name, in lower case, with trailing blanks")
        << "miller, john  "
        << ""
        << ""
        << "" << false << false << "JOHN" << none << QStringList{sent.arg("miller, john  ")};
    QTest::newRow("by name: the first of two")
        << "Meier, Hans"
        << ""
        << ""
        << "" << false << false << "HMEIER" << none << QStringList{sent.arg("Meier, Hans")};
    QTest::newRow("by id: the second of two")
        << "Meier, Hans"
        << "hmeier2"
        << ""
        << "" << false << false << "HMEIER2" << none << QStringList{sent.arg("Meier, Hans")};
    QTest::newRow("by id: the id, not the name")
        << "Miller, John"
        << "HMEIER2"
        << ""
        << "" << false << false << "HMEIER2" << none << QStringList{sent.arg("Meier, Hans")};
    QTest::newRow("an id not registered: by name")
        << "Miller, John"
        << "OTTO"
        << ""
        << "" << false << false << "JOHN" << none << QStringList{sent.arg("Miller, John")};
    QTest::newRow("an id that is no valid id: by name")
        << "Miller, John"
        << "..\\MARY"
        << ""
        << "" << false << false << "JOHN" << none << QStringList{sent.arg("Miller, John")};
    QTest::newRow("unknown name: the picked entry")
        << "Meir"
        << ""
        << "Meier, Hans"
        << "HMEIER2" << false << true << "HMEIER2" << QStringList{"Meier, Hans"}
        << QStringList{sent.arg("Meier, Hans")};
    QTest::newRow("unknown name, cancelled") << "Meir"
                                             << ""
                                             << ""
                                             << "" << false << true << "" << none << none;
    QTest::newRow("distribution: no confirmation") << "Miller, John"
                                                   << ""
                                                   << ""
                                                   << "" << true << false << "JOHN" << none << none;
    // Registered (by other means) under an id that names the directory
    // above the post office.
    QTest::newRow("an entry whose id is no valid id")
        << "Sonder, Fall"
        << ""
        << ""
        << "" << false << false << "" << none << QStringList{"Error in CopyFile: " + errnoText(ENOENT)};
    QTest::newRow("a picked entry whose id is no valid id")
        << "Meir"
        << ""
        << "Sonder, Fall"
        << ".." << false << true << "" << QStringList{"Sonder, Fall"}
        << QStringList{"Error in CopyFile: " + errnoText(ENOENT)};
    QTest::newRow("registered without a directory")
        << "Geist, Gustav"
        << ""
        << ""
        << "" << false << false << "" << none << QStringList{"Error in CopyFile: " + errnoText(ENOENT)};
}

void TestAttachment::sendAttachment()
{
    QFETCH(QString, recipient);
    QFETCH(QString, id);
    QFETCH(QString, pickName);
    QFETCH(QString, pickId);
    QFETCH(bool, distribution);
    QFETCH(bool, bookOpens);
    QFETCH(QString, directory);
    QFETCH(QStringList, editorGot);
    QFETCH(QStringList, boxes);
    TestPostOffice po(u'F', {u'H'});
    setUpOffice(po);
    Session &s = po.session();
    s.DistributionMode = distribution;
    // A choice left from an earlier use of the address book.
    s.PickedUserName = QStringLiteral("Miller, John");
    s.PickedUserId = QStringLiteral("JOHN");
    bool opened = false;
    // The address book of the editor's dialog, whose pick goes into MsgTo.
    QStringList intoEditor;
    const test::AddressBook book = [&]() -> std::optional<RegisteredUser> {
        opened = true;
        if (pickName.isEmpty())
            return std::nullopt;
        intoEditor.append(pickName);
        return RegisteredUser{pickName, pickId};
    };
    InsertRegistryLine(s.Registry, RegistryLine("Sonder, Fall", ".."));
    const QByteArray file = pattern(70000, 3);
    po.writeFile("drive-h/DOCS/Report.doc", file);
    TreeSnapshot expected = po.snapshot();
    if (!directory.isEmpty())
        expected.insert(directory + "/Report.doc", file);
    for (const QString &box : boxes)
        po.dialogs().expectMessage(box);

    QList<qint64> done;
    // The path as the dialog gives it: relative to where the program stands.
    QCOMPARE(test::SendAttachmentShown(
                 s, "Report.doc", recipient, id, [&](qint64 bytes, qint64) { done.append(bytes); }, false, book),
             !directory.isEmpty());

    QCOMPARE(opened, bookOpens);
    QCOMPARE(intoEditor, editorGot);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QCOMPARE(po.dialogs().messages(), boxes);
    for (const test::ShownBox &box : po.dialogs().shown()) {
        QCOMPARE(box.title,
                 box.text.startsWith(u"Error") ? QStringLiteral("Email") : QStringLiteral("Verbundene Datei"));
        QCOMPARE(box.icon, MsgIcon::None);
    }
    QCOMPARE(po.snapshot(), expected);
    QVERIFY(!QFileInfo::exists(po.root() + "/../Report.doc"));
    // A copy that failed says so once (-1), for a progress display to close.
    const bool copyFailed = !boxes.filter(QRegularExpression("^Error in CopyFile: ")).isEmpty();
    const QList<qint64> blocks = !directory.isEmpty() ? QList<qint64>{32000, 64000, 70000}
                                 : copyFailed         ? QList<qint64>{-1}
                                                      : QList<qint64>();
    QCOMPARE(done, blocks);
}

void TestAttachment::resendReplacesWithExactlyTheNewContent()
{
    TestPostOffice po(u'F', {u'H'});
    setUpOffice(po);
    Session &s = po.session();
    s.DistributionMode = true;
    po.writeFile("drive-h/DOCS/REPORT.DOC", pattern(64001, 1));
    QVERIFY(test::SendAttachmentShown(s, "H:\\DOCS\\REPORT.DOC", "Miller, John"));
    QCOMPARE(po.readFile("JOHN/REPORT.DOC"), pattern(64001, 1));
    // A shorter version, sent again under the name in another case.
    po.writeFile("drive-h/DOCS/report.doc", pattern(31999, 2));
    QVERIFY(test::SendAttachmentShown(s, "H:\\DOCS\\report.doc", "Miller, John"));
    QCOMPARE(po.readFile("JOHN/REPORT.DOC"), pattern(31999, 2));
    QCOMPARE(QDir(po.hostPath("JOHN")).entryList(QDir::Files | QDir::Hidden), QStringList{"REPORT.DOC"});
}

void TestAttachment::sendableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("sendable");
    // The program's own files in a user's directory, in any letter case.
    QTest::newRow("password file") << "pref.ymp" << false;
    QTest::newRow("options file") << "Pref.YMA" << false;
    QTest::newRow("mailbox message") << "EMAIL001.YMM" << false;
    QTest::newRow("new message") << "email002.yms" << false;
    QTest::newRow("a replacing write's temporary file") << ".REPORT.DOC.5e1f.YTW" << false;
    QTest::newRow("extension y") << "x.y" << false;
    QTest::newRow("extension Y1") << "x.Y1" << false;
    // No plain file name.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("a directory, backslash") << "..\\JOHN\\REPORT.DOC" << false;
    QTest::newRow("a directory, slash") << "JOHN/REPORT.DOC" << false;
    QTest::newRow("a drive") << "C:REPORT.DOC" << false;
    QTest::newRow("wildcard") << "*.DOC" << false;
    QTest::newRow("control character") << "RE\nPORT.DOC" << false;
    // A Windows server drops trailing dots and blanks.
    QTest::newRow("trailing dot") << "pref.ymp." << false;
    QTest::newRow("trailing blank") << "Pref.yma " << false;
    // What may be sent.
    QTest::newRow("document") << "REPORT.DOC" << true;
    QTest::newRow("y inside the extension") << "DATA.XYZ" << true;
    QTest::newRow("y before the extension") << "Y.DOC" << true;
    QTest::newRow("a Y extension followed by another") << "EMAIL001.YMM.TXT" << true;
    QTest::newRow("blanks and umlauts") << "Bericht März 1995.doc" << true;
    QTest::newRow("z") << "archiv.zip" << true;
    // What the recipient's viewer would never list.
    QTest::newRow("no extension") << "README" << false;
    QTest::newRow("digits") << "DATA.123" << false;
    QTest::newRow("an umlaut first") << "brief.ärger" << false;
    QTest::newRow("underscore first") << "liste._txt" << false;
}

void TestAttachment::sendableNames()
{
    QFETCH(QString, name);
    QFETCH(bool, sendable);
    QCOMPARE(IsSendableFileName(name), sendable);
}

void TestAttachment::refusedFilesAreNotSent_data()
{
    QTest::addColumn<QString>("fileName"); // written in H:\DOCS
    QTest::addColumn<QString>("fullPath");
    QTest::addColumn<QString>("shownName");
    QTest::newRow("password file") << "pref.ymp"
                                   << "H:\\DOCS\\pref.ymp"
                                   << "pref.ymp";
    QTest::newRow("options file") << "Pref.YMA"
                                  << "H:\\DOCS\\Pref.YMA"
                                  << "Pref.YMA";
    QTest::newRow("a message") << "EMAIL001.YMM"
                               << "H:\\DOCS\\EMAIL001.YMM"
                               << "EMAIL001.YMM";
    QTest::newRow("extension y") << "x.y"
                                 << "x.y"
                                 << "x.y";
    QTest::newRow("extension Y1") << "x.Y1"
                                  << "H:x.Y1"
                                  << "x.Y1";
    QTest::newRow("trailing dot") << "pref.ymp."
                                  << "H:\\DOCS\\pref.ymp."
                                  << "pref.ymp.";
    QTest::newRow("a directory's path") << ""
                                        << "H:\\DOCS\\"
                                        << "";
    QTest::newRow("a drive") << ""
                             << "H:"
                             << "";
    QTest::newRow("dot dot") << ""
                             << "H:\\DOCS\\.."
                             << "..";
    QTest::newRow("no extension, never listed") << "README"
                                                << "H:\\DOCS\\README"
                                                << "README";
    QTest::newRow("digits, never listed") << "DATA.123"
                                          << "H:\\DOCS\\DATA.123"
                                          << "DATA.123";
}

// Refused before anything else: no address book, nothing into the editor,
// nothing copied, one box that names the file.
void TestAttachment::refusedFilesAreNotSent()
{
    QFETCH(QString, fileName);
    QFETCH(QString, fullPath);
    QFETCH(QString, shownName);
    TestPostOffice po(u'F', {u'H'});
    setUpOffice(po);
    Session &s = po.session();
    bool opened = false;
    const test::AddressBook book = [&]() -> std::optional<RegisteredUser> {
        opened = true;
        return std::nullopt;
    };
    if (!fileName.isEmpty())
        po.writeFile("drive-h/DOCS/" + fileName, "\"-1\",\"-1\"\r\n");
    const TreeSnapshot before = po.snapshot();
    po.dialogs().expectMessage("Die Datei \"" + shownName + "\" wird nicht gesendet: ");

    QVERIFY(!test::SendAttachmentShown(s, fullPath, "Unbekannt", {}, {}, false, book));

    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QCOMPARE(po.dialogs().shown().size(), 1);
    QCOMPARE(po.dialogs().shown().at(0).title, QStringLiteral("Verbundene Datei"));
    QCOMPARE(po.dialogs().shown().at(0).icon, MsgIcon::Exclamation);
    QVERIFY(!opened);
    QCOMPARE(po.snapshot(), before);
}

// What SendAttachment itself reports, with no window around it: the name
// refused whatever the recipient, an id that is no valid id and a missing
// source failed with the system's text (a progress display told to close),
// and done with the file in place.
void TestAttachment::sendAttachmentOutcome_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("kind"); // Outcome::Kind
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("landed"); // where the file is then; empty: nowhere
    QTest::addColumn<QList<qint64>>("told");

    const int done = int(Outcome::Kind::Done), refused = int(Outcome::Kind::Refused),
              failed = int(Outcome::Kind::Failed);
    QTest::newRow("done") << "H:\\DOCS\\REPORT.DOC"
                          << "JOHN" << done << ""
                          << "JOHN/REPORT.DOC" << QList<qint64>{4};
    QTest::newRow("a name of the program's own")
        << "H:\\DOCS\\pref.ymp"
        << "JOHN" << refused << NotSendableFileText("pref.ymp") << "" << QList<qint64>{};
    QTest::newRow("an id that is no valid id") << "H:\\DOCS\\REPORT.DOC"
                                               << ".." << failed << errnoText(ENOENT) << "" << QList<qint64>{-1};
    QTest::newRow("no such source") << "H:\\DOCS\\GONE.DOC"
                                    << "JOHN" << failed << errnoText(ENOENT) << "" << QList<qint64>{-1};
}

void TestAttachment::sendAttachmentOutcome()
{
    QFETCH(QString, source);
    QFETCH(QString, id);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, landed);
    QFETCH(QList<qint64>, told);
    TestPostOffice po(u'F', {u'H'});
    setUpOffice(po);
    Session &s = po.session();
    po.writeFile("drive-h/DOCS/REPORT.DOC", "Text");
    po.writeFile("drive-h/DOCS/pref.ymp", "\"-1\",\"-1\"\r\n");
    TreeSnapshot expected = po.snapshot();
    if (!landed.isEmpty())
        expected.insert(landed, "Text");

    QList<qint64> progress;
    const Outcome outcome = SendAttachment(s, EnterPostOffice(s), source, RegisteredUser{"Miller, John", id},
                                           [&](qint64 bytes, qint64) { progress.append(bytes); });

    QCOMPARE(int(outcome.kind()), kind);
    QCOMPARE(outcome.text(), text);
    QCOMPARE(progress, told);
    QVERIFY2(po.dialogs().shown().isEmpty(), qPrintable(po.dialogs().report()));
    QCOMPARE(po.snapshot(), expected);
}

// A copy stopped dead leaves its temporary file in the recipient's
// directory; the recipient's sweep keeps it while it is fresh (the copy may
// still be running) and takes it away once it is stale, also where the name
// is too long to stand whole in it.
void TestAttachment::sweepTakesAStoppedCopyAway_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a short name") << QStringLiteral("REPORT.DOC");
    QTest::newRow("255 bytes") << longName(255, QStringLiteral("REPORT"));
}

void TestAttachment::sweepTakesAStoppedCopyAway()
{
    QFETCH(QString, name);
    TestPostOffice po(u'F', {u'H'});
    setUpOffice(po);
    po.writeFile("JOHN/" + name, "earlier copy");
    po.writeFile("JOHN/EMAIL001.YMM", TestPostOffice::messageRecord("07-03-95", "MARY", "Hallo", "Text"));
    Session john(po.services());
    john.PostOfficeDir = po.session().PostOfficeDir;
    john.CurrentUserId = QStringLiteral("JOHN");
    john.HomeDrive = QStringLiteral("F");

    platform::ReplaceWriter writer = po.fs().beginReplace("F:\\JOHN\\" + name);
    writer.write(pattern(32000).constData(), 32000);
    const QStringList entries = QDir(po.hostPath("JOHN")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(entries.size(), 3);
    const QString temporary = entries.at(0);
    QVERIFY2(temporary.startsWith("." + name.left(200)) && FileSystem::isReplaceTemporary(temporary),
             qPrintable(temporary));
    const TreeSnapshot withTemporary = po.snapshot();

    po.setAge("JOHN/" + temporary, kStaleReservationSeconds - 60);
    RemoveStaleReservations(john, store::EnterPostOffice(john));
    QCOMPARE(po.snapshot(), withTemporary);

    po.setAge("JOHN/" + temporary, kStaleReservationSeconds + 60);
    RemoveStaleReservations(john, store::EnterPostOffice(john));
    TreeSnapshot swept = withTemporary;
    swept.remove("JOHN/" + temporary);
    QCOMPARE(po.snapshot(), swept);
}

QTEST_GUILESS_MAIN(TestAttachment)
#include "tst_attachment.moc"
