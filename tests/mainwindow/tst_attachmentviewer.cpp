// SPDX-License-Identifier: MIT
// The attachment viewer's places in the main window and in start-up: the menu
// item that opens it on the user's directory, minimizing and restoring the
// main window with and without fast mode, and the viewer preloaded hidden in
// fast mode and destroyed with the program's windows.
#include "MailBoxFixture.h"

#include "app/ProgramWindows.h"
#include "dialogs/FileLists.h"
#include "dialogs/ViewAttachForm.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>

using namespace parcelo;
using test::MailBoxFixture;

namespace {

struct ViewerFixture : MailBoxFixture
{
    explicit ViewerFixture(bool fastMode)
    {
        s().FastMode = fastMode;
        po.writeFile("JOHN/REPORT.DOC", "bericht");
    }
    ~ViewerFixture()
    {
        delete windows.viewAttachForm;
        settle();
    }
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    MailBox &shown()
    {
        MailBox &m = open();
        m.show();
        if (!QTest::qWaitForWindowExposed(&m))
            QTest::qFail("the main window is not shown", __FILE__, __LINE__);
        return m;
    }
    ViewAttachForm *viewer() { return windows.viewAttachForm; }
};

} // namespace

class TestAttachmentViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void menuItemOpensTheUsersDirectory_data()
    {
        QTest::addColumn<QString>("postOffice");
        QTest::addColumn<QString>("opened");
        QTest::newRow("post office in a directory") << "F:\\MAIL"
                                                    << "F:\\MAIL\\JOHN";
        QTest::newRow("post office at a drive root") << "F:\\"
                                                     << "F:\\JOHN";
    }

    void menuItemOpensTheUsersDirectory()
    {
        QFETCH(QString, postOffice);
        QFETCH(QString, opened);
        ViewerFixture f(false);
        f.po.writeFile("MAIL/JOHN/MAIL.DOC", "x");
        MailBox &mb = f.shown();
        f.s().PostOfficeDir = postOffice;
        mb.FileAttached->trigger();
        QVERIFY(f.viewer());
        QVERIFY(f.viewer()->isVisible());
        QCOMPARE(f.viewer()->AttachFile->path(), opened);
        QCOMPARE(f.viewer()->AttachFile->fileNames(), QStringList{postOffice == u"F:\\" ? "REPORT.DOC" : "MAIL.DOC"});
        QVERIFY(!f.viewer()->MoveButton->isEnabled());
        QVERIFY(!f.viewer()->DeleteButton->isEnabled());
        QVERIFY(mb.cursor().shape() != Qt::WaitCursor);
    }

    // A second opening while the viewer is shown reads the directory again
    // and disables the commands a click had enabled.
    void openingAgainRereads()
    {
        ViewerFixture f(true);
        MailBox &mb = f.shown();
        mb.FileAttached->trigger();
        ViewAttachForm *v = f.viewer();
        v->AttachFile->selectFile(0);
        v->AttachFileClick();
        QVERIFY(v->MoveButton->isEnabled());
        f.po.writeFile("JOHN/NEU.TXT", "n");
        mb.FileAttached->trigger();
        QCOMPARE(f.viewer(), v);
        QCOMPARE(v->AttachFile->fileNames(), QStringList({"NEU.TXT", "REPORT.DOC"}));
        QVERIFY(!v->MoveButton->isEnabled());
    }

    // Minimize, then restore, with the viewer open or closed before.
    void minimizeAndRestore_data()
    {
        QTest::addColumn<bool>("fastMode");
        QTest::addColumn<bool>("openBefore");
        QTest::addColumn<bool>("loadedWhileMinimized");
        QTest::addColumn<bool>("visibleAfterRestore");
        QTest::addColumn<bool>("loadedAfterRestore");
        QTest::newRow("fast mode, open: hidden, shown again") << true << true << true << true << true;
        QTest::newRow("fast mode, closed: stays hidden") << true << false << true << false << true;
        QTest::newRow("without fast mode, open: unloaded, not back") << false << true << false << false << false;
        QTest::newRow("without fast mode, closed") << false << false << false << false << false;
    }

    void minimizeAndRestore()
    {
        QFETCH(bool, fastMode);
        QFETCH(bool, openBefore);
        QFETCH(bool, loadedWhileMinimized);
        QFETCH(bool, visibleAfterRestore);
        QFETCH(bool, loadedAfterRestore);
        ViewerFixture f(fastMode);
        MailBox &mb = f.shown();
        mb.FileAttached->trigger();
        if (!openBefore)
            f.viewer()->Command1->click();
        f.settle();

        mb.showMinimized();
        f.settle();
        QCOMPARE(f.viewer() != nullptr, loadedWhileMinimized);
        QVERIFY(!ViewAttachVisible(f.s()));

        mb.showNormal();
        f.settle();
        QCOMPARE(f.viewer() != nullptr, loadedAfterRestore);
        QCOMPARE(ViewAttachVisible(f.s()), visibleAfterRestore);
    }

    // Fast mode switched on after start-up: the restore builds the viewer,
    // hidden.
    void restoreInFastModeCreatesTheViewerHidden()
    {
        ViewerFixture f(false);
        MailBox &mb = f.shown();
        mb.showMinimized();
        f.s().FastMode = true;
        mb.showNormal();
        QVERIFY(f.viewer());
        QVERIFY(!f.viewer()->isVisible());
    }

    // Start-up in fast mode loads the viewer hidden; the program's windows
    // destroy it at the end.
    void preloadedInFastMode()
    {
        test::TestPostOffice po;
        po.addUser("JOHN", "Miller, John");
        Session &s = po.session();
        s.CurrentUserId = "JOHN";
        s.FastMode = true;
        QPointer<ViewAttachForm> viewer;
        {
            ProgramWindows program(s);
            program.LoadAddressBook();
            program.PreloadWindows();
            viewer = program.windows().viewAttachForm;
            QVERIFY(viewer);
            QVERIFY(!viewer->isVisible());
            QCOMPARE(viewer->MoveDir->path(), QString("C:\\"));
        }
        QVERIFY(!viewer);
    }
};

QTEST_MAIN(TestAttachmentViewer)
#include "tst_attachmentviewer.moc"
