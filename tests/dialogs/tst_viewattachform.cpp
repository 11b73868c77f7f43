// SPDX-License-Identifier: MIT
// The attachment viewer: the window as it is loaded (layout, colours of each
// scheme, focus order, place), the files it offers, deleting and moving with
// and without their questions and the selection after each, moves that fail
// or would copy a file onto itself, the target drive and its keys, "OK", and
// the target kept between openings in fast mode only.
#include "dialogs/FileLists.h"
#include "dialogs/ViewAttachForm.h"
#include "dialogs/WindowHelpers.h"
#include "dialogs/WindowSet.h"
#include "platform/GuiUnits.h"
#include "support/TestPostOffice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace parcelo;
using platform::MsgIcon;
using platform::MsgResult;
using test::TestPostOffice;

namespace {

// John's post office on F:, with the drives C: and H: mapped below it (so that
// a move to C:\ stays inside the test's directory), and G: mapped onto a
// directory that is not there, a drive that is not ready.
struct ViewerFixture
{
    // Declared before windows and therefore destroyed after it. The session inside po holds the
    // address of windows, and the destructor's body removes the viewer while both still exist.
    TestPostOffice po{u'F', {u'C', u'G', u'H'}};
    WindowSet windows;

    explicit ViewerFixture(bool fastMode = false)
    {
        po.addUser(QStringLiteral("JOHN"), QStringLiteral("Miller, John"));
        // Takes away the host directory behind G:, so that the letter stays mapped but reading the
        // drive fails. driveNotReady depends on this.
        QVERIFY(QDir(po.hostPath(QStringLiteral("drive-g"))).removeRecursively());
        Session &s = po.session();
        s.windows = &windows;
        s.CurrentUserId = QStringLiteral("JOHN");
        s.FastMode = fastMode;
    }
    ~ViewerFixture()
    {
        // The pointer is null once the viewer has been unloaded, and deleting null does nothing.
        // The settle call then destroys a viewer that was unloaded but still waits for its
        // deferred deletion, before the post office goes.
        delete windows.viewAttachForm;
        settle();
    }

    Session &s() { return po.session(); }
    // The unloaded windows are destroyed, as once control is back in the event loop.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The name is relative to JOHN's directory and may contain a subdirectory, as in
    // X.DOC/inner.doc.
    void file(const QString &name, const QByteArray &bytes = QByteArrayLiteral("Inhalt"))
    {
        po.writeFile(QStringLiteral("JOHN/") + name, bytes);
    }

    // The viewer is fetched from windows, where OpenViewAttachForUser leaves it. The wait for
    // exposure matters because the tests go on to click in the window. QVERIFY cannot be used
    // here, since it returns without a value and this method has to return a reference; hence the
    // direct call of qFail.
    ViewAttachForm &open()
    {
        OpenViewAttachForUser(s());
        ViewAttachForm *v = windows.viewAttachForm;
        if (!v || !QTest::qWaitForWindowExposed(v))
            QTest::qFail("the viewer is not shown", __FILE__, __LINE__);
        return *v;
    }
    ViewAttachForm &v() { return *windows.viewAttachForm; }

    // Clicks the item with the mouse instead of setting the current item, so that the form reacts
    // as it does for a user and switches its buttons on. visualItemRect is given in viewport
    // coordinates, which is why the viewport gets the event. A failed count check leaves only this
    // helper; the calling test runs on with the failure recorded.
    void click(const QString &name)
    {
        const QList<QListWidgetItem *> found = v().AttachFile->findItems(name, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        QTest::mouseClick(v().AttachFile->viewport(), Qt::LeftButton, {},
                          v().AttachFile->visualItemRect(found.front()).center());
    }

    // This and commandsDisabled are not opposites: with just one of the two buttons enabled both
    // return false. Tests that care about a mixed state therefore ask both.
    bool commandsEnabled() { return v().MoveButton->isEnabled() && v().DeleteButton->isEnabled(); }
    bool commandsDisabled() { return !v().MoveButton->isEnabled() && !v().DeleteButton->isEnabled(); }
};

// Reads the colour set in the palette, not a painted pixel; framesArePainted looks at the pixels.
QColor colourOf(const QWidget *w, QPalette::ColorRole role)
{
    return w->palette().color(role);
}

// Bytes that show a torn or shifted copy: longer than two copy blocks, no
// two neighbouring blocks alike.
QByteArray payload(int size)
{
    // The buffer may start uninitialized because the loop writes each byte.
    QByteArray bytes(size, Qt::Uninitialized);
    // The term i / 251 shifts the pattern, which would otherwise repeat after 256 bytes. Byte 0 is
    // 0, while byte 256 is (1792 + 1) & 0xFF = 1, so a block copied to the wrong place shows up in
    // the comparison.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

} // namespace

class TestViewAttachForm : public QObject
{
    Q_OBJECT

private slots:
    // Tests close the viewer, often the last window open. Without this Qt would take that as the
    // signal to quit the application, while later tests still need its event loop.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // --- the window as it is loaded ---------------------------------------------------

    void loadedWindow()
    {
        ViewerFixture f;
        ViewAttachForm &v = f.open();
        QCOMPARE(v.windowTitle(), QString("Dateiverbindungen"));
        QVERIFY(!(v.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!(v.windowFlags() & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)));
        QVERIFY(!v.windowIcon().isNull());
        QCOMPARE(v.size(), platform::twipsSize(5685, 4710));
        QCOMPARE(v.minimumSize(), v.maximumSize());
        // 240 twips from the screen's left edge, and centred from top to
        // bottom with its frame (the offscreen platform's is 2 pixels all
        // round): the frame's left edge there, the frame's middle the
        // screen's.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect outer = v.frameGeometry();
        QVERIFY(outer != v.geometry());
        QCOMPARE(outer.left(), screen.left() + platform::twipsToPixelsX(240));
        QVERIFY2(qAbs(outer.center().y() - screen.center().y()) <= 1,
                 qPrintable(QStringLiteral("frame from %1, %2 high").arg(outer.top()).arg(outer.height())));

        const QList<std::pair<QWidget *, QRect>> places{
            {v.Label1, {240, 240, 2172, 252}},      {v.AttachFile, {240, 540, 2172, 2520}},
            {v.Label4, {240, 3120, 2172, 132}},     {v.Label2, {2880, 240, 2532, 252}},
            {v.MoveDrive, {2880, 540, 2532, 288}},  {v.MoveDir, {2880, 960, 2532, 1968}},
            {v.Label5, {2880, 3120, 2532, 132}},    {v.Label3, {240, 3540, 5172, 252}},
            {v.MoveButton, {240, 4080, 1572, 372}}, {v.DeleteButton, {2040, 4080, 1572, 372}},
            {v.Command1, {3840, 4080, 1572, 372}},
        };
        for (const auto &[w, r] : places) {
            QCOMPARE(w->geometry(), platform::twipsRect(r.x(), r.y(), r.width(), r.height()));
            QCOMPARE(w->parentWidget(), &v);
        }
        QCOMPARE(v.Label1->text(), QString("Verbundene Dateien:"));
        QCOMPARE(v.Label2->text(), QString("Verschiebe Datei nach:"));
        QCOMPARE(v.Label3->text(), QString("Zielpfad: = C:\\"));
        QCOMPARE(v.MoveButton->text(), QString("Verschiebe Datei"));
        QCOMPARE(v.DeleteButton->text(), QStringLiteral("Lösche Datei"));
        QCOMPARE(v.Command1->text(), QString("OK"));
        QVERIFY(!v.Label4->isVisible());
        QVERIFY(!v.Label5->isVisible());
        QVERIFY(v.Label4->text().isEmpty() && v.Label5->text().isEmpty());
        QVERIFY(f.commandsDisabled());
        for (QLabel *l : {v.Label1, v.Label2}) {
            QCOMPARE(WindowsFontName(l), QString("MS Sans Serif"));
            QCOMPARE(l->font().pointSizeF(), 8.25);
            QVERIFY(l->font().bold());
        }
        QCOMPARE(v.AttachFile->pattern(), QString("*.a*;*.b*;*.c*;*.d*;*.e*;*.f*;*.g*;*.h*;*.i*;*.j*;*.k*;*.l*;*.m*;"
                                                  "*.n*;*.o*;*.p*;*.q*;*.r*;*.s*;*.t*;*.u*;*.v*;*.w*;*.x*;*.z*"));
        QCOMPARE(v.AttachFile->path(), QString("F:\\JOHN"));
        QCOMPARE(v.MoveDrive->drive(), QChar(u'C'));
        QCOMPARE(v.MoveDir->path(), QString("C:\\"));

        // Focus order: Command1, DeleteButton, MoveButton, AttachFile, MoveDir,
        // MoveDrive (the disabled buttons are passed over by Tab, not left out).
        QList<QWidget *> order{v.Command1};
        for (QWidget *w = v.Command1->nextInFocusChain(); w != v.Command1 && order.size() < 6;
             w = w->nextInFocusChain()) {
            if (w->focusPolicy() & Qt::TabFocus)
                order << w;
        }
        QCOMPARE(order,
                 QList<QWidget *>({v.Command1, v.DeleteButton, v.MoveButton, v.AttachFile, v.MoveDir, v.MoveDrive}));
    }

    void colourSchemes_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("lists");
        QTest::addColumn<QColor>("listText");
        QTest::addColumn<QColor>("labelText");
        const QColor grey(192, 192, 192), cyan(0, 255, 255), black(0, 0, 0), white(255, 255, 255);
        QTest::newRow("0 standard") << 0 << grey << cyan << black << black;
        QTest::newRow("1 black and white") << 1 << white << white << black << black;
        QTest::newRow("2 reds") << 2 << QColor(128, 0, 0) << QColor(255, 0, 0) << black << black;
        QTest::newRow("3 greens") << 3 << QColor(0, 128, 0) << QColor(0, 255, 0) << black << black;
        // The one scheme with white text. Lists and labels have separate columns because their
        // text is set in different palette roles, Text and WindowText, even though the two colours
        // agree in each row.
        QTest::newRow("4 blues") << 4 << QColor(0, 0, 128) << QColor(0, 0, 255) << white << white;
    }

    void colourSchemes()
    {
        QFETCH(int, scheme);
        QFETCH(QColor, window);
        QFETCH(QColor, lists);
        QFETCH(QColor, listText);
        QFETCH(QColor, labelText);
        ViewerFixture f;
        // Set before open(), so that the scheme is in place when the viewer is loaded.
        f.s().ColorScheme = scheme;
        ViewAttachForm &v = f.open();
        QCOMPARE(colourOf(&v, QPalette::Window), window);
        for (QWidget *w : std::initializer_list<QWidget *>{v.AttachFile, v.MoveDir, v.MoveDrive}) {
            QCOMPARE(colourOf(w, QPalette::Base), lists);
            QCOMPARE(colourOf(w, QPalette::Text), listText);
        }
        // The drive list must carry the list colour in the Button role as well as in Base, which
        // the other two lists are not asked for.
        QCOMPARE(colourOf(v.MoveDrive, QPalette::Button), lists);
        for (QLabel *l : {v.Label1, v.Label2, v.Label3})
            QCOMPARE(colourOf(l, QPalette::WindowText), labelText);
    }

    void framesArePainted()
    {
        ViewerFixture f;
        // White for the light edges makes them plainly different from the black ones, and 0xFFFFFF
        // is white whichever end the red byte is at.
        f.s().FrameHighlightColor = 0xFFFFFF;
        ViewAttachForm &v = f.open();
        // Renders the window into an image, hand-drawn frames included, so that single pixels can
        // be read back by their twips position.
        const QImage image = v.grab().toImage();
        const auto at = [&](int x, int y) {
            return image.pixelColor(platform::twipsToPixelsX(x), platform::twipsToPixelsY(y));
        };
        const QColor white(255, 255, 255), black(0, 0, 0);
        // Left group, Label1 to Label4: 120 twips outside.
        QCOMPARE(at(1200, 120), white);
        // The outer frames look raised, with light top and left edges and dark right and bottom
        // ones. Label1 starts at 240, so the left edge lies at 240 - 120 = 120.
        QCOMPARE(at(120, 1500), white);
        QCOMPARE(at(1200, 3120 + 132 + 120), black);
        // Right group, Label2 to Label5, and the buttons.
        QCOMPARE(at(2880 + 2532 + 120, 1500), black);
        // The button frame runs from 4080 - 120 = 3960 down to 4080 + 372 + 120 = 4572 twips. The
        // x of 3000 is just a point along these horizontal edges.
        QCOMPARE(at(3000, 4080 - 120), white);
        QCOMPARE(at(3000, 4080 + 372 + 120), black);
        // The sunken border of the directory list: dark top, light bottom.
        QCOMPARE(at(4000, 960 - 18), black);
        // The colours are the reverse of the outer frames, which makes the list look sunken. The
        // list ends at 960 + 1968 = 2928, and the light line is read 4 twips below that.
        QCOMPARE(at(4000, 960 + 1968 + 4), white);
    }

    // --- what is listed ------------------------------------------------------------------

    // The program's own files (extensions beginning with Y, a copy's
    // temporary file among them), names without an extension or with one
    // beginning with a digit, and directories are never offered.
    void onlyForeignFilesAreListed()
    {
        ViewerFixture f;
        // The last entry makes X.DOC a directory whose name fits the pattern, so it can only be
        // left out for being a directory. Its inner.doc must not appear either, as the list does
        // not descend.
        for (const char *name : {"EMAIL001.YMM", "EMAIL002.YMF", "Pref.yma", "pref.ymp", "REPORT.DOC", "DATA.123",
                                 "README", ".REPORT.DOC.k3J9xQ.YTW", "notes.txt", "X.DOC/inner.doc"})
            f.file(QLatin1String(name));
        ViewAttachForm &v = f.open();
        // The order shows that sorting ignores case: by character code the capital R would come
        // before the small n.
        QCOMPARE(v.AttachFile->fileNames(), QStringList({"notes.txt", "REPORT.DOC"}));
    }

    void clickInTheList_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty directory") << QStringList{} << false;
        QTest::newRow("one of the program's own files") << QStringList{"EMAIL001.YMM"} << false;
        QTest::newRow("a file") << QStringList{"REPORT.DOC"} << true;
    }

    void clickInTheList()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, enabled);
        ViewerFixture f;
        for (const QString &name : files)
            f.file(name);
        ViewAttachForm &v = f.open();
        // A fixed point near the top left corner hits the first row if there is one and blank
        // space otherwise. The click helper would not do here, since it insists on finding an
        // item.
        QTest::mouseClick(v.AttachFile->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(f.commandsEnabled(), enabled);
        QCOMPARE(f.commandsDisabled(), !enabled);
    }

    // --- delete --------------------------------------------------------------------------

    void deleteSelectsANeighbour_data()
    {
        // The selection goes by position. With A, B and C listed, deleting B at index 1 selects C,
        // which moves up to index 1. Deleting C at index 2 leaves no such index, so the new last
        // file, B at index 1, is taken.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<bool>("noConfirm");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("selected");
        const QStringList three{"A.DOC", "B.DOC", "C.DOC"};
        QTest::newRow("first: the new first") << three << "A.DOC" << false << QStringList{"B.DOC", "C.DOC"} << "B.DOC";
        QTest::newRow("middle: the one in its place")
            << three << "B.DOC" << false << QStringList{"A.DOC", "C.DOC"} << "C.DOC";
        QTest::newRow("last: the new last") << three << "C.DOC" << false << QStringList{"A.DOC", "B.DOC"} << "B.DOC";
        QTest::newRow("NoConfirmOption: no question")
            << three << "B.DOC" << true << QStringList{"A.DOC", "C.DOC"} << "C.DOC";
        QTest::newRow("the only file: commands off") << QStringList{"A.DOC"} << "A.DOC" << false << QStringList{} << "";
    }

    void deleteSelectsANeighbour()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, deleted);
        QFETCH(bool, noConfirm);
        QFETCH(QStringList, left);
        QFETCH(QString, selected);
        ViewerFixture f;
        f.s().NoConfirmOption = noConfirm;
        for (const QString &name : files)
            f.file(name);
        ViewAttachForm &v = f.open();
        f.click(deleted);
        if (!noConfirm)
            f.po.dialogs().expectMessage(QStringLiteral("Lösche ") + deleted + u'?', MsgResult::Yes);
        QTest::mouseClick(v.DeleteButton, Qt::LeftButton);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        // Without a question there is no box whose title, buttons and icon could be looked at.
        if (!noConfirm) {
            const test::ShownBox &box = f.po.dialogs().shown().at(0);
            QCOMPARE(box.title, QStringLiteral("Lösche Datei"));
            QCOMPARE(box.buttons, platform::MsgButtons::YesNo);
            QCOMPARE(box.icon, MsgIcon::Question);
        }
        QVERIFY(!f.po.exists(QStringLiteral("JOHN/") + deleted));
        QCOMPARE(v.AttachFile->fileNames(), left);
        QCOMPARE(v.AttachFile->fileName(), selected);
        QCOMPARE(f.commandsEnabled(), !left.isEmpty());
        QCOMPARE(f.commandsDisabled(), left.isEmpty());
        // With files left, the focus must be on the list and not on the button just clicked, so
        // that the keyboard can go on from the newly selected file.
        if (!left.isEmpty())
            QCOMPARE(v.focusWidget(), static_cast<QWidget *>(v.AttachFile));
    }

    // A name whose bytes are no UTF-8 (Latin-1 from an old archive) would be
    // listed as the text it decodes to, a replacement character in place of
    // the byte, and "Lösche Datei" would act on that look-alike name: fail,
    // or delete another file that holds the replacement character. Such a
    // name is not offered at all; the file that truly has the name is the
    // one listed and deleted.
    void namesThatDoNotRoundTripAreNotOffered()
    {
        ViewerFixture f;
        f.s().NoConfirmOption = true;
        f.file("A.DOC");
        const QString lookAlike = QStringLiteral("Lat\uFFFDn1.doc");
        f.file(lookAlike, "utf-8");
        const QByteArray latin1 = QFile::encodeName(f.po.hostPath("JOHN")) + "/Lat\xfcn1.doc";
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "latin-1", 7), ssize_t(7));
        ::close(fd);
        const auto unplant = qScopeGuard([&] { ::unlink(latin1.constData()); });

        ViewAttachForm &v = f.open();
        QCOMPARE(v.AttachFile->fileNames(), QStringList({"A.DOC", lookAlike}));
        f.click(lookAlike);
        QTest::mouseClick(v.DeleteButton, Qt::LeftButton);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(!f.po.exists(QStringLiteral("JOHN/") + lookAlike));
        QCOMPARE(v.AttachFile->fileNames(), QStringList({"A.DOC"}));
        char kept[16] = {};
        const int in = ::open(latin1.constData(), O_RDONLY);
        QVERIFY(in >= 0);
        QCOMPARE(::read(in, kept, sizeof kept), ssize_t(7));
        ::close(in);
        QCOMPARE(QByteArray(kept), QByteArray("latin-1"));
    }

    // A file that cannot be removed: the box, and the list read again.
    void deleteThatFails()
    {
        ViewerFixture f;
        f.s().NoConfirmOption = true;
        f.file("A.DOC");
        f.file("B.DOC");
        ViewAttachForm &v = f.open();
        f.click("B.DOC");
        // Set only after the viewer is open and the file is chosen, so that it is the delete
        // command that meets the failing removal. EACCES is what becomes "Permission denied" in
        // the box.
        f.po.fs().setFault(platform::FileSystem::Fault{platform::FileSystem::FaultStep::Remove, EACCES});
        f.po.dialogs().expectMessage("Error in ViewAttach Delete: Permission denied");
        QTest::mouseClick(v.DeleteButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(f.po.exists("JOHN/B.DOC"));
        QCOMPARE(v.AttachFile->fileNames(), QStringList({"A.DOC", "B.DOC"}));
        // Reading the list again must not lose the selection: B.DOC is still there and stays
        // chosen.
        QCOMPARE(v.AttachFile->fileName(), QString("B.DOC"));
    }

    // --- move ----------------------------------------------------------------------------

    void move_data()
    {
        QTest::addColumn<QString>("targetDir"); // host directory below the post office, made by the test
        QTest::addColumn<QString>("dosDir");
        QTest::addColumn<bool>("noConfirm");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("target");
        // The root already ends in a backslash, so the file name is appended directly, while
        // C:\TEMP in the next row needs one in between. The size of 64001 is 2 * 32000 + 1, which
        // leaves a single odd byte at the end.
        QTest::newRow("drive root: no doubled backslash") << "drive-c"
                                                          << "C:\\" << false << 64001 << "C:\\REPORT.DOC";
        QTest::newRow("subdirectory") << "drive-c/TEMP"
                                      << "C:\\TEMP" << false << 64001 << "C:\\TEMP\\REPORT.DOC";
        QTest::newRow("NoConfirmOption: reported all the same")
            << "drive-h/Archiv"
            << "H:\\Archiv" << true << 32000 << "H:\\Archiv\\REPORT.DOC";
        QTest::newRow("empty file") << "drive-h"
                                    << "H:\\" << true << 0 << "H:\\REPORT.DOC";
        // Three bytes more than five whole mebibytes, so that a copy which dropped a short last
        // piece would fail the comparison of the contents.
        QTest::newRow("big file, watched") << "drive-h"
                                           << "H:\\" << true << 5 * 1024 * 1024 + 3 << "H:\\REPORT.DOC";
    }

    void move()
    {
        QFETCH(QString, targetDir);
        QFETCH(QString, dosDir);
        QFETCH(bool, noConfirm);
        QFETCH(int, size);
        QFETCH(QString, target);
        ViewerFixture f;
        f.s().NoConfirmOption = noConfirm;
        // The target has to exist before it is chosen, because the directory list refuses a path
        // that is not there.
        f.po.makeDirectory(targetDir);
        const QByteArray bytes = payload(size);
        f.file("REPORT.DOC", bytes);
        f.file("ZETA.TXT");
        ViewAttachForm &v = f.open();
        // The drive comes first. Changing it makes the directory list show that drive's current
        // directory, which would overwrite a path set earlier.
        v.MoveDrive->setDrive(dosDir);
        v.MoveDir->setPath(dosDir);
        QCOMPARE(v.Label3->text(), QStringLiteral("Zielpfad: = ") + dosDir);
        f.click("REPORT.DOC");
        if (!noConfirm)
            f.po.dialogs().expectMessage(QStringLiteral("Move REPORT.DOC to ") + dosDir + u'?', MsgResult::Yes);
        // The report is expected in each row: NoConfirmOption drops the question but not this
        // message.
        f.po.dialogs().expectMessage(QStringLiteral("F:\\JOHN\\REPORT.DOC wurde verschoben nach ") + target);
        QTest::mouseClick(v.MoveButton, Qt::LeftButton);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        const QList<test::ShownBox> &shown = f.po.dialogs().shown();
        // One box without the question, two with it. In the first case front() and back() are the
        // same box, the report.
        QCOMPARE(shown.size(), noConfirm ? 1 : 2);
        if (!noConfirm) {
            QCOMPARE(shown.front().title, QString("Move File"));
            QCOMPARE(shown.front().buttons, platform::MsgButtons::YesNo);
            QCOMPARE(shown.front().icon, MsgIcon::Question);
        }
        QCOMPARE(shown.back().title, QString("Email"));
        QCOMPARE(shown.back().text, QStringLiteral("F:\\JOHN\\REPORT.DOC wurde verschoben nach ") + target);
        QVERIFY(!f.po.exists("JOHN/REPORT.DOC"));
        QCOMPARE(f.po.readFile(targetDir + QStringLiteral("/REPORT.DOC")), bytes);
        // Hidden files are listed too, because the temporary file of a copy starts with a dot, and
        // one left behind has to show up here.
        QCOMPARE(QDir(f.po.hostPath(targetDir)).entryList(QDir::Files | QDir::Hidden), QStringList{"REPORT.DOC"});
        // ZETA.TXT moves up into the place of the moved file and is selected, so the commands stay
        // enabled.
        QCOMPARE(v.AttachFile->fileNames(), QStringList{"ZETA.TXT"});
        QCOMPARE(v.AttachFile->fileName(), QString("ZETA.TXT"));
        QVERIFY(f.commandsEnabled());
        // The wait pointer, if the move set one, must be gone again by the end.
        QVERIFY(v.cursor().shape() != Qt::WaitCursor);
    }

    // A move into the directory the file is in would copy it onto itself;
    // a target whose name a directory holds, or whose directory has gone,
    // cannot be written. CopyFile says so, and the file stays where it was,
    // listed and selected.
    void moveThatFails_data()
    {
        QTest::addColumn<QString>("dosDir");
        QTest::addColumn<QString>("prepare"); // host directory made before the move
        QTest::addColumn<QString>("vanish");  // host directory removed after choosing the target
        QTest::newRow("onto itself") << "F:\\JOHN"
                                     << ""
                                     << "";
        // DOS names ignore case, so F:\john and F:\JOHN are the same directory. Comparing the two
        // paths letter by letter would miss that and let the file be copied onto itself.
        QTest::newRow("onto itself, other letter case") << "F:\\john"
                                                        << ""
                                                        << "";
        // The directory made here bears the very name that the copy needs in C:\TEMP.
        QTest::newRow("target name taken by a directory") << "C:\\TEMP"
                                                          << "drive-c/TEMP/REPORT.DOC"
                                                          << "";
        QTest::newRow("target directory vanished") << "C:\\TEMP"
                                                   << "drive-c/TEMP"
                                                   << "drive-c/TEMP";
    }

    void moveThatFails()
    {
        QFETCH(QString, dosDir);
        QFETCH(QString, prepare);
        QFETCH(QString, vanish);
        ViewerFixture f;
        f.s().NoConfirmOption = true;
        if (!prepare.isEmpty())
            f.po.makeDirectory(prepare);
        const QByteArray bytes = payload(70000);
        f.file("A.DOC");
        f.file("REPORT.DOC", bytes);
        ViewAttachForm &v = f.open();
        v.MoveDrive->setDrive(dosDir);
        v.MoveDir->setPath(vanish.isEmpty() ? dosDir : QStringLiteral("C:\\TEMP"));
        // Removed only after the directory list has accepted it. A path already gone would be
        // refused there, and the copy would never be tried with it.
        if (!vanish.isEmpty())
            QVERIFY(QDir(f.po.hostPath(vanish)).removeRecursively());
        f.click("REPORT.DOC");
        // Only the start of the message is given, since the reason that follows can differ from
        // row to row.
        f.po.dialogs().expectMessage("Error in CopyFile: ");
        QTest::mouseClick(v.MoveButton, Qt::LeftButton);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.dialogs().shown().size(), 1);
        // The source must be unharmed to the last byte, above all where source and target are the
        // same file.
        QCOMPARE(f.po.readFile("JOHN/REPORT.DOC"), bytes);
        // No temporary file may remain beside the source either, which is why hidden files are
        // included.
        QCOMPARE(QDir(f.po.hostPath("JOHN")).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"A.DOC", "REPORT.DOC"}));
        QCOMPARE(v.AttachFile->fileNames(), QStringList({"A.DOC", "REPORT.DOC"}));
        QCOMPARE(v.AttachFile->fileName(), QString("REPORT.DOC"));
        QVERIFY(f.commandsEnabled());
        QVERIFY(v.cursor().shape() != Qt::WaitCursor);
    }

    // A copy in place whose source cannot be removed: the file is in both
    // places, which is no move; the error says so, and no report claims it.
    void moveWhoseSourceStays()
    {
        ViewerFixture f;
        f.s().NoConfirmOption = true;
        f.po.makeDirectory("drive-c");
        f.file("REPORT.DOC", payload(100));
        ViewAttachForm &v = f.open();
        f.click("REPORT.DOC");
        // The copy itself goes through; the fault strikes when the original is to be removed.
        f.po.fs().setFault(platform::FileSystem::Fault{platform::FileSystem::FaultStep::Remove, EACCES});
        // The wording differs from that of a failed copy: it is the form's own message, not the
        // one that starts with "Error in CopyFile".
        f.po.dialogs().expectMessage("ErrorIn ViewAttachForm Permission denied");
        QTest::mouseClick(v.MoveButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.dialogs().shown().size(), 1);
        // The payload depends on its size alone, so it can be computed afresh for the comparison.
        QCOMPARE(f.po.readFile("drive-c/REPORT.DOC"), payload(100));
        QCOMPARE(v.AttachFile->fileNames(), QStringList{"REPORT.DOC"});
    }

    // The main window minimized (without fast mode: the viewer unloaded)
    // while a command's box is up, in the box's own event loop: the viewer
    // lives on until its command is done, then goes.
    void unloadedWhileItsBoxIsUp_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("delete") << false;
        QTest::newRow("move") << true;
    }

    void unloadedWhileItsBoxIsUp()
    {
        QFETCH(bool, move);
        ViewerFixture f;
        f.po.makeDirectory("drive-c");
        f.file("A.DOC");
        ViewAttachForm &v = f.open();
        // Turns null when the viewer is destroyed, so it can be asked about an object that may no
        // longer exist. The reference v must not be used once the click has returned.
        QPointer<ViewAttachForm> viewer(&v);
        f.click("A.DOC");
        bool aliveInTheBox = false;
        // Runs inside the box that the click below brings up, so the command is still on the stack
        // of the viewer's own methods. The settle call delivers deferred deletions there and then;
        // a viewer that merely posted its deletion would die in the middle of its command.
        f.po.dialogs().whileNextBoxIsUp([&] {
            UnloadViewAttach(f.s());
            ViewerFixture::settle();
            aliveInTheBox = !viewer.isNull();
        });
        if (move) {
            f.po.dialogs().expectMessage("Move A.DOC to C:\\?", MsgResult::Yes);
            f.po.dialogs().expectMessage("F:\\JOHN\\A.DOC wurde verschoben nach C:\\A.DOC");
            QTest::mouseClick(v.MoveButton, Qt::LeftButton);
        } else {
            f.po.dialogs().expectMessage("Lösche A.DOC?", MsgResult::Yes);
            QTest::mouseClick(v.DeleteButton, Qt::LeftButton);
        }
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(aliveInTheBox);
        QVERIFY(!f.po.exists("JOHN/A.DOC"));
        QCOMPARE(f.po.exists("drive-c/A.DOC"), move);
        // The entry in windows is already cleared, while the object itself may still wait for its
        // deferred deletion, which the next call delivers.
        QCOMPARE(f.windows.viewAttachForm, nullptr);
        ViewerFixture::settle();
        QVERIFY(viewer.isNull());
    }

    // A big copy that fails: its progress dialog is gone before the error
    // is shown, not left at a stopped bar in front of the box.
    void progressGoneBeforeTheError()
    {
        ViewerFixture f;
        f.s().NoConfirmOption = true;
        f.po.makeDirectory("drive-c");
        f.file("BIG.DAT", payload(6 * 1024 * 1024));
        ViewAttachForm &v = f.open();
        f.click("BIG.DAT");
        // The third write of the copy (the writes gather a mebibyte each).
        f.po.fs().setFault(platform::FileSystem::Fault{platform::FileSystem::FaultStep::Write, ENOSPC, 3});
        // The starting values are the failing ones: if the function below never ran, both checks
        // at the end would fail.
        bool progressThere = false, progressShown = true;
        f.po.dialogs().whileNextBoxIsUp([&] {
            progressShown = false;
            // Hidden top-level windows are in this list as well, so existence and visibility are
            // recorded separately.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == u"CopyProgress") {
                    progressThere = true;
                    progressShown = progressShown || w->isVisible();
                }
            }
        });
        f.po.dialogs().expectMessage("Error in CopyFile: No space left on device");
        QTest::mouseClick(v.MoveButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        // Shows that there was a progress dialog at all. Without this, the next check would also
        // pass for a copy that never opened one.
        QVERIFY(progressThere);
        QVERIFY(!progressShown);
        QVERIFY(f.po.exists("JOHN/BIG.DAT"));
        // Two mebibytes had been written when the third write failed. Neither a partial BIG.DAT
        // nor a hidden temporary file may be left of them.
        QCOMPARE(QDir(f.po.hostPath("drive-c")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // No to either question: the file, the list, its selection and the
    // pointer as they were.
    void noChangesNothing_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("Lösche Datei") << false;
        QTest::newRow("Verschiebe Datei") << true;
    }

    void noChangesNothing()
    {
        QFETCH(bool, move);
        ViewerFixture f;
        f.po.makeDirectory("drive-c/TEMP");
        f.file("A.DOC");
        // Contents unlike the fixture's default, so that the check below compares this very file.
        f.file("B.DOC", "bbb");
        f.file("C.DOC");
        ViewAttachForm &v = f.open();
        // No setDrive is needed, since C: is the drive the viewer starts with.
        v.MoveDir->setPath("C:\\TEMP");
        f.click("B.DOC");
        f.po.dialogs().expectMessage(move ? QStringLiteral("Move B.DOC to C:\\TEMP?") : QStringLiteral("Lösche B.DOC?"),
                                     MsgResult::No);
        QTest::mouseClick(move ? v.MoveButton : v.DeleteButton, Qt::LeftButton);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.readFile("JOHN/B.DOC"), QByteArray("bbb"));
        // For the move, No has to come before any copying and not just before the original is
        // removed.
        QVERIFY(!f.po.exists("drive-c/TEMP/B.DOC"));
        QCOMPARE(v.AttachFile->fileNames(), QStringList({"A.DOC", "B.DOC", "C.DOC"}));
        QCOMPARE(v.AttachFile->fileName(), QString("B.DOC"));
        QVERIFY(f.commandsEnabled());
        QVERIFY(v.cursor().shape() != Qt::WaitCursor);
    }

    // --- the target ----------------------------------------------------------------------

    // A letter typed in the drive list chooses that drive; Enter keeps the
    // drive shown. Either way the focus goes on to the directories.
    void keysInTheDriveList_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QChar>("drive");
        QTest::addColumn<QString>("path");
        QTest::newRow("letter h") << int(Qt::Key_H) << QChar(u'H') << "H:\\";
        // F: opens at F:\JOHN because the test changes to that directory beforehand. H: has had no
        // such change, so the row above ends at its root.
        QTest::newRow("letter f: its current directory") << int(Qt::Key_F) << QChar(u'F') << "F:\\JOHN";
        QTest::newRow("Enter") << int(Qt::Key_Return) << QChar(u'C') << "C:\\";
    }

    void keysInTheDriveList()
    {
        QFETCH(int, key);
        QFETCH(QChar, drive);
        QFETCH(QString, path);
        ViewerFixture f;
        f.po.fs().changeDirectory("F:\\JOHN");
        ViewAttachForm &v = f.open();
        v.MoveDrive->setFocus();
        // Makes sure that the focus starts in the drive list; otherwise the check at the end could
        // pass without the key having moved it.
        QCOMPARE(v.focusWidget(), static_cast<QWidget *>(v.MoveDrive));
        QTest::keyClick(v.MoveDrive, Qt::Key(key));
        QCOMPARE(v.MoveDrive->drive(), drive);
        QCOMPARE(v.MoveDir->path(), path);
        QCOMPARE(v.Label3->text(), QStringLiteral("Zielpfad: = ") + path);
        QCOMPARE(v.focusWidget(), static_cast<QWidget *>(v.MoveDir));
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    }

    // A drive that cannot be read: the beep, the system's text, and back to
    // the drive of the directory shown, which stays.
    void driveNotReady()
    {
        ViewerFixture f;
        f.po.makeDirectory("drive-h/SUB");
        ViewAttachForm &v = f.open();
        // A bare letter in either case is enough here, while drive() reports it as a capital.
        v.MoveDrive->setDrive("h");
        // A subdirectory and not the root, so that the test can tell keeping the directory from
        // reading the drive afresh.
        v.MoveDir->setPath("H:\\SUB");
        f.po.dialogs().expectMessage("No such file or directory");
        // The change fails within this call, so the box has to be expected before it.
        v.MoveDrive->setDrive("g");
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        const QList<test::ShownBox> &shown = f.po.dialogs().shown();
        // The beep is recorded as an entry of its own ahead of the message, hence two.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).kind, test::ShownBox::Beep);
        QCOMPARE(shown.at(1).title, QString("Email"));
        // The drive list had already gone to G: and must return to H:, or it would disagree with
        // the directory list and Label3.
        QCOMPARE(v.MoveDrive->drive(), QChar(u'H'));
        QCOMPARE(v.MoveDir->path(), QString("H:\\SUB"));
        QCOMPARE(v.Label3->text(), QString("Zielpfad: = H:\\SUB"));
    }

    // A directory chosen in the list that has gone meanwhile: the system's
    // text, and the target stays where it was.
    void targetDirectoryThatHasGone()
    {
        ViewerFixture f;
        f.po.makeDirectory("drive-h/SUB");
        ViewAttachForm &v = f.open();
        v.MoveDrive->setDrive("h");
        QCOMPARE(v.MoveDir->path(), QString("H:\\"));
        // The entry is found by the end of its text, so that anything written in front of the name
        // does not matter.
        const QList<QListWidgetItem *> found = v.MoveDir->findItems("SUB", Qt::MatchEndsWith);
        QCOMPARE(found.size(), 1);
        v.MoveDir->setCurrentItem(found.front());
        // The list was read while SUB existed and still offers it, so Enter acts on an entry that
        // is out of date.
        QVERIFY(QDir(f.po.hostPath("drive-h/SUB")).removeRecursively());
        f.po.dialogs().expectMessage("No such file or directory");
        QTest::keyClick(v.MoveDir, Qt::Key_Return);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.dialogs().shown().at(0).title, QString("Email"));
        QCOMPARE(v.MoveDir->path(), QString("H:\\"));
        QCOMPARE(v.Label3->text(), QString("Zielpfad: = H:\\"));
    }

    // --- OK and the life between openings ----------------------------------------------

    void okAndTheNextOpening_data()
    {
        QTest::addColumn<bool>("fastMode");
        QTest::addColumn<bool>("closeBox"); // the window manager's close instead of OK
        QTest::newRow("fast mode: hidden, the target kept") << true << false;
        QTest::newRow("without fast mode: unloaded, back at C:\\") << false << false;
        QTest::newRow("window manager's close, fast mode") << true << true;
        QTest::newRow("window manager's close, without fast mode") << false << true;
    }

    void okAndTheNextOpening()
    {
        QFETCH(bool, fastMode);
        QFETCH(bool, closeBox);
        ViewerFixture f(fastMode);
        f.po.makeDirectory("drive-h/SUB");
        f.file("A.DOC");
        ViewAttachForm &v = f.open();
        v.MoveDrive->setDrive("h");
        v.MoveDir->setPath("H:\\SUB");
        f.click("A.DOC");
        QVERIFY(f.commandsEnabled());
        // Both ways of closing must end alike, so the checks that follow do not ask which was
        // taken.
        if (closeBox)
            v.close();
        else
            QTest::mouseClick(v.Command1, Qt::LeftButton);
        QVERIFY(!v.isVisible());
        // Reading v is still allowed here even without fast mode, because the viewer is not
        // destroyed before the settle call below. After that only the reference from the second
        // open() may be used.
        QVERIFY(!v.MoveButton->isEnabled() && !v.DeleteButton->isEnabled());
        f.settle();
        // In fast mode the hidden viewer stays in windows, and with it the target. Without it the
        // entry is null and the next opening loads a new viewer.
        QCOMPARE(f.windows.viewAttachForm != nullptr, fastMode);

        ViewAttachForm &again = f.open();
        const QString target = fastMode ? QStringLiteral("H:\\SUB") : QStringLiteral("C:\\");
        QCOMPARE(again.MoveDir->path(), target);
        // The first character of the target is its drive letter, H for H:\SUB and C for C:\.
        QCOMPARE(again.MoveDrive->drive(), target.at(0));
        QCOMPARE(again.Label3->text(), QStringLiteral("Zielpfad: = ") + target);
        // The file clicked before closing does not carry over, not even in fast mode: a file has
        // to be chosen again before the commands work.
        QVERIFY(f.commandsDisabled());
    }

    // Every showing shows the viewer restored: opened again from the menu, or
    // shown again with the main window's restore (fast mode keeps it hidden
    // meanwhile), after it had been minimized.
    void shownRestored_data()
    {
        QTest::addColumn<bool>("withTheMainWindow");
        QTest::newRow("opened again") << false;
        QTest::newRow("shown again with the main window") << true;
    }

    void shownRestored()
    {
        QFETCH(bool, withTheMainWindow);
        ViewerFixture f(true);
        ViewAttachForm &v = f.open();
        v.setWindowState(v.windowState() | Qt::WindowMinimized);
        QVERIFY(v.windowState() & Qt::WindowMinimized);
        if (withTheMainWindow) {
            HideViewAttach(f.s());
            ShowViewAttach(f.s());
        } else {
            f.open();
        }
        QCOMPARE(f.windows.viewAttachForm, &v);
        QVERIFY(v.isVisible());
        QVERIFY(!(v.windowState() & Qt::WindowMinimized));
    }

    // --- opening -------------------------------------------------------------------------

    void openingPaths_data()
    {
        QTest::addColumn<QString>("postOffice");
        QTest::addColumn<QString>("opened");
        QTest::newRow("route 2") << "F:\\MAIL"
                                 << "F:\\MAIL\\JOHN";
        // A path that already ends in a backslash gets the user's name directly, while F:\MAIL in
        // the row above needs a backslash in between.
        QTest::newRow("route 4: a drive root") << "F:\\"
                                               << "F:\\JOHN";
        // A lone backslash names no drive, so the current one, F:, is put in front.
        QTest::newRow("route 1: the root of the current drive") << "\\"
                                                                << "F:\\JOHN";
    }

    void openingPaths()
    {
        QFETCH(QString, postOffice);
        QFETCH(QString, opened);
        ViewerFixture f;
        f.po.makeDirectory("MAIL/JOHN");
        // The two directories hold different files, ROOT.DOC in F:\JOHN and MAIL.DOC in
        // F:\MAIL\JOHN. The list therefore shows which one was really read, whatever path()
        // claims.
        f.file("ROOT.DOC");
        f.po.writeFile("MAIL/JOHN/MAIL.DOC", "x");
        // Replaces the fixture's own post office directory and has to be set before open(), which
        // builds the user's path from it.
        f.s().PostOfficeDir = postOffice;
        ViewAttachForm &v = f.open();
        QCOMPARE(v.AttachFile->path(), opened);
        QCOMPARE(v.AttachFile->fileNames(),
                 QStringList{opened.startsWith(QLatin1String("F:\\MAIL")) ? "MAIL.DOC" : "ROOT.DOC"});
    }

    void openingAMissingDirectory()
    {
        ViewerFixture f;
        // Nothing has made F:\MAIL in this test, so the path built from it does not exist.
        f.s().PostOfficeDir = "F:\\MAIL";
        f.po.dialogs().expectMessage("Error in FileAttached: No such file or directory\r\rCan't find path: "
                                     "F:\\MAIL\\JOHN\r\rThe route through algorithm was: 2");
        OpenViewAttachForUser(f.s());
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        // Compares the length of the whole message as well, so that nothing may follow the route
        // number.
        QCOMPARE(f.po.dialogs().messages().at(0).size(),
                 QString("Error in FileAttached: No such file or directory\r\rCan't find path: "
                         "F:\\MAIL\\JOHN\r\rThe route through algorithm was: 2")
                     .size());
        // The error does not stop the opening: the viewer still appears, with an empty list and
        // both commands off.
        QVERIFY(f.windows.viewAttachForm->isVisible());
        QVERIFY(f.commandsDisabled());
        QVERIFY(f.windows.viewAttachForm->AttachFile->fileNames().isEmpty());
    }
};

QTEST_MAIN(TestViewAttachForm)
#include "tst_viewattachform.moc"
