// SPDX-License-Identifier: MIT
// The attach-file dialog over a real post office, its drives mapped onto
// small directories of the test: C: with a few files (two of them named as
// the program's own files), a subdirectory with files and an empty one; D:
// with a subdirectory; X: mapped onto a directory that does not exist. The
// dialog's controls are driven as the user drives them; modal shows are
// played through the window set's hook.
#include "AttachPlayer.h"
#include "EditorFixture.h"

#include "compose/Reply.h"
#include "dialogs/CopyProgress.h"
#include "dialogs/WindowHelpers.h"
#include "platform/GuiUnits.h"
#include "store/Attachment.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>

using namespace parcelo;
using test::EditorFixture;
using test::MsgIcon;
using test::ShownBox;

namespace {

const QString kToAnna = QStringLiteral("Diese Datei wurde gesendet an Schmidt, Anna.");

struct Fixture : EditorFixture
{
    Fixture() : EditorFixture({u'C', u'D', u'X'})
    {
        po.writeFile("drive-c/BRIEF.DOC", "Brief");
        po.writeFile("drive-c/bild.doc", "Bild");
        po.writeFile("drive-c/notiz.txt", "Notiz");
        po.writeFile("drive-c/pref.ymp", "geheim");
        po.writeFile("drive-c/EMAIL001.YMM", "\"07-03-95\",\"JOHN\",\"x\",\"y\"\r\n");
        po.writeFile("drive-c/PROJEKT/plan.doc", "Plan");
        po.writeFile("drive-c/PROJEKT/alt.txt", "Alt");
        po.makeDirectory("drive-c/LEER");
        po.writeFile("drive-d/SUB/a.txt", "A");
        po.writeFile("drive-d/SUB/b.txt", "B");
        QDir(po.hostPath("drive-x")).removeRecursively();
    }
    ~Fixture() { delete windows.sendFileForm; }

    SendFileForm &form() { return LoadSendFileForm(s()); }
    // The editor open with this recipient, the file box ticked.
    Editor &editorTo(const QString &to)
    {
        Editor &e = openEditor();
        e.AttachCheck->setChecked(true);
        e.MsgTo->setText(to);
        return e;
    }
};

const QStringList kRootFiles{"bild.doc", "BRIEF.DOC", "EMAIL001.YMM", "notiz.txt", "pref.ymp"};

void clickDir(SendFileForm &d, const QString &path)
{
    for (int i = 0; i < d.AttachDir->count(); ++i) {
        QListWidgetItem *item = d.AttachDir->item(i);
        if (item->data(Qt::UserRole).toString() == path) {
            QTest::mouseClick(d.AttachDir->viewport(), Qt::LeftButton, {}, d.AttachDir->visualItemRect(item).center());
            return;
        }
    }
    QTest::qFail(qPrintable("directory list does not show " + path), __FILE__, __LINE__);
}

// Notes whether a progress dialog was shown over a window.
struct ProgressWatch : QObject
{
    bool shown = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished &&
            qobject_cast<QProgressDialog *>(static_cast<QChildEvent *>(event)->child()))
            shown = true;
        return false;
    }
};

QColor colourOf(const QWidget *w, QPalette::ColorRole role)
{
    return w->palette().color(role);
}

} // namespace

Q_DECLARE_METATYPE(parcelo::AttachCaller)
Q_DECLARE_METATYPE(parcelo::platform::MsgIcon)

class TestSendFileForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // --- load ----------------------------------------------------------------------------

    // Drive C: and its root, every file, none selected, the button off; the
    // controls where the design puts them, in its focus order.
    void load()
    {
        Fixture f;
        SendFileForm &d = f.form();
        QCOMPARE(d.windowTitle(), QString("Datei verbinden"));
        QCOMPARE(d.AttachDrive->drive(), QChar(u'C'));
        QCOMPARE(d.AttachDir->path(), QString("C:\\"));
        QCOMPARE(d.AttachFile->path(), QString("C:\\"));
        QCOMPARE(d.AttachFileBox->text(), QString(" *.*"));
        QCOMPARE(d.AttachFile->fileNames(), kRootFiles);
        QCOMPARE(d.AttachFile->selectedIndex(), -1);
        QVERIFY(!d.AttachFileButton->isEnabled());
        QCOMPARE(d.AttachFileButton->text(), QString("Verbinde Datei"));
        QCOMPARE(d.CancelButton->text(), QString("Abbrechen"));
        QCOMPARE(WindowsFontName(d.AttachFileBox), QString("Courier"));
        QCOMPARE(d.AttachFileBox->font().pointSizeF(), 12.0);
        QVERIFY(d.AttachFileBox->font().bold());

        const QList<std::pair<QWidget *, QRect>> layout{
            {d.AttachFile, {240, 240, 2172, 2520}},    {d.AttachDrive, {2520, 240, 2532, 288}},
            {d.AttachDir, {2520, 660, 2532, 2184}},    {d.AttachFileButton, {240, 3360, 1692, 372}},
            {d.AttachFileBox, {2160, 3420, 972, 252}}, {d.CancelButton, {3360, 3360, 1692, 372}},
        };
        for (const auto &[w, twips] : layout)
            QCOMPARE(w->geometry(), platform::twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
        QCOMPARE(d.size(), platform::twipsSize(5280, 3960));

        QList<QWidget *> order{d.AttachFile};
        for (QWidget *w = d.AttachFile->nextInFocusChain(); w != d.AttachFile && order.size() < 6;
             w = w->nextInFocusChain()) {
            if (w->focusPolicy() & Qt::TabFocus)
                order << w;
        }
        QCOMPARE(order, QList<QWidget *>({d.AttachFile, d.AttachDir, d.AttachDrive, d.AttachFileBox, d.CancelButton,
                                          d.AttachFileButton}));
    }

    // The two groups raised, 120 twips outside their corners; each list and
    // the pattern field in a sunken border 18 twips above and left of it.
    void frames()
    {
        Fixture f;
        SetFrameHighlight(f.s(), QColor(255, 0, 255));
        SendFileForm &d = f.form();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QImage image = d.grab().toImage();
        const QColor highlight(255, 0, 255), black(0, 0, 0);
        const auto pixel = [&](int x, int y) {
            return image.pixelColor(platform::twipsToPixelsX(x), platform::twipsToPixelsY(y));
        };
        // AttachFile to AttachDir: (120,120)-(5172,2964).
        QCOMPARE(pixel(2600, 120), highlight);
        QCOMPARE(pixel(120, 1500), highlight);
        QCOMPARE(pixel(5172, 1500), black);
        QCOMPARE(pixel(2600, 2964), black);
        // AttachFileButton to CancelButton: (120,3240)-(5172,3852).
        QCOMPARE(pixel(2000, 3240), highlight);
        QCOMPARE(pixel(2000, 3852), black);
        for (QWidget *w : std::initializer_list<QWidget *>{d.AttachFileBox, d.AttachFile, d.AttachDir, d.AttachDrive}) {
            const QRect r = ControlRectTwips(w);
            QCOMPARE(pixel(r.x() + r.width() / 2, r.y() - 18), black);
            QCOMPARE(pixel(r.x() - 18, r.y() + r.height() / 2), black);
        }
        // Centred on the screen at load, with its frame (the offscreen
        // platform's is 2 pixels all round).
        const QRect outer = d.frameGeometry();
        QVERIFY(outer != d.geometry());
        const QPoint off = outer.center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                 qPrintable(QStringLiteral("%1, %2").arg(off.x()).arg(off.y())));
    }

    void colourSchemes_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("fieldBackground");
        QTest::addColumn<QColor>("fieldText");
        const QColor cyan(0, 255, 255), black(0, 0, 0), white(255, 255, 255);
        QTest::newRow("0 standard") << 0 << QColor(192, 192, 192) << cyan << black;
        QTest::newRow("1 black and white") << 1 << white << white << black;
        QTest::newRow("2 reds") << 2 << PaletteColor(4) << PaletteColor(12) << black;
        QTest::newRow("3 greens") << 3 << PaletteColor(2) << PaletteColor(10) << black;
        QTest::newRow("4 blues") << 4 << PaletteColor(1) << PaletteColor(9) << white;
    }

    void colourSchemes()
    {
        QFETCH(int, scheme);
        QFETCH(QColor, window);
        QFETCH(QColor, fieldBackground);
        QFETCH(QColor, fieldText);
        Fixture f;
        f.s().ColorScheme = scheme;
        SendFileForm &d = f.form();
        QCOMPARE(colourOf(&d, QPalette::Window), window);
        for (QWidget *w : std::initializer_list<QWidget *>{d.AttachFile, d.AttachDir, d.AttachDrive, d.AttachFileBox}) {
            QCOMPARE(colourOf(w, QPalette::Base), fieldBackground);
            QCOMPARE(colourOf(w, QPalette::Text), fieldText);
        }
    }

    // --- the lists ---------------------------------------------------------------------------

    void buttonWaitsForAFile()
    {
        Fixture f;
        SendFileForm &d = f.form();
        d.show();
        QVERIFY(!d.AttachFileButton->isEnabled());
        test::clickFile(d, "notiz.txt");
        QVERIFY(d.AttachFileButton->isEnabled());
        QCOMPARE(d.AttachFile->fileName(), QString("notiz.txt"));
    }

    void directoryChosen_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("with files") << "C:\\PROJEKT" << QStringList{"alt.txt", "plan.doc"} << true;
        // The file clicked before is gone from the list: nothing to attach.
        QTest::newRow("empty") << "C:\\LEER" << QStringList{} << false;
    }

    // A click on a directory shows its files with the first one selected.
    void directoryChosen()
    {
        QFETCH(QString, directory);
        QFETCH(QStringList, files);
        QFETCH(bool, enabled);
        Fixture f;
        SendFileForm &d = f.form();
        d.show();
        test::clickFile(d, "notiz.txt");
        clickDir(d, directory);
        QCOMPARE(d.AttachFile->path(), directory);
        QCOMPARE(d.AttachFile->fileNames(), files);
        QCOMPARE(d.AttachFile->fileName(), files.value(0));
        QCOMPARE(d.AttachFileButton->isEnabled(), enabled);
    }

    // Enter in the directory list opens the directory; the file list follows
    // the directory list's path, whoever changes it.
    void directoryOpened()
    {
        Fixture f;
        SendFileForm &d = f.form();
        d.show();
        d.AttachDir->setPath("D:\\SUB");
        QCOMPARE(d.AttachFile->path(), QString("D:\\SUB"));
        QCOMPARE(d.AttachFile->fileNames(), QStringList({"a.txt", "b.txt"}));
        clickDir(d, "D:\\");
        d.AttachDir->setFocus();
        QTest::keyClick(d.AttachDir, Qt::Key_Return);
        QCOMPARE(d.AttachDir->path(), QString("D:\\"));
        QCOMPARE(d.AttachFile->path(), QString("D:\\"));
    }

    // A file saved in the directory shown while the dialog is up (or since
    // a hidden dialog was last shown) appears at a click on that directory,
    // or at Enter on it.
    void directoryReadAnew_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("click") << false;
        QTest::newRow("Enter") << true;
    }

    void directoryReadAnew()
    {
        QFETCH(bool, byEnter);
        Fixture f;
        SendFileForm &d = f.form();
        d.show();
        QCOMPARE(d.AttachFile->fileNames(), kRootFiles);
        f.po.writeFile("drive-c/neu.txt", "Neu");
        clickDir(d, "C:\\");
        if (byEnter) {
            d.AttachDir->setFocus();
            QTest::keyClick(d.AttachDir, Qt::Key_Return);
        }
        QVERIFY(d.AttachFile->fileNames().contains("neu.txt"));
    }

    void pattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("*.DOC, either case") << "*.DOC" << QStringList{"bild.doc", "BRIEF.DOC"};
        QTest::newRow("with a leading blank") << " *.txt" << QStringList{"notiz.txt"};
        QTest::newRow("every file") << "*.*" << kRootFiles;
        QTest::newRow("a backslash") << "\\*.*" << QStringList{};
        QTest::newRow("a drive") << "D:*.*" << QStringList{};
        QTest::newRow("a parent directory") << "..\\*.*" << QStringList{};
    }

    // The pattern field's text is the file list's pattern; a pattern that
    // could reach another directory lists nothing, and a selection it takes
    // away turns the button off.
    void pattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, files);
        Fixture f;
        SendFileForm &d = f.form();
        d.show();
        test::clickFile(d, "notiz.txt");
        d.AttachFileBox->selectAll();
        QTest::keyClicks(d.AttachFileBox, pattern);
        QCOMPARE(d.AttachFileBox->text(), pattern);
        QCOMPARE(d.AttachFile->fileNames(), files);
        QCOMPARE(d.AttachFileButton->isEnabled(), d.AttachFile->selectedIndex() >= 0);
        QVERIFY(f.po.dialogs().shown().isEmpty());
    }

    // A drive whose directory cannot be read: a beep, the system's text, and
    // the drive list back at the directory list's drive.
    void unreadableDrive()
    {
        Fixture f;
        SendFileForm &d = f.form();
        d.show();
        clickDir(d, "C:\\PROJEKT");
        f.po.dialogs().expectMessage("");
        d.AttachDrive->setDrive("X");
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        const QList<ShownBox> shown = f.po.dialogs().shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).kind, ShownBox::Beep);
        QVERIFY(!shown.at(1).text.isEmpty());
        QVERIFY(!shown.at(1).text.startsWith("Error in"));
        QCOMPARE(shown.at(1).title, kProgramTitle);
        QCOMPARE(d.AttachDrive->drive(), QChar(u'C'));
        QCOMPARE(d.AttachDir->path(), QString("C:\\"));
        QCOMPARE(d.AttachFile->path(), QString("C:\\PROJEKT"));
    }

    // --- attach ----------------------------------------------------------------------------

    void attachWays_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("double click") << "double click";
        QTest::newRow("Enter in the file list") << "Enter";
    }

    // Each way attaches the file at once: copied, confirmed, the dialog closed.
    // The file lies in the drive's root, whose path ends with its backslash.
    void attachWays()
    {
        QFETCH(QString, how);
        Fixture f;
        f.editorTo("Schmidt, Anna  ");
        QPointer<SendFileForm> d = &f.form();
        d->show();
        test::clickFile(*d, "notiz.txt");
        f.po.dialogs().expectMessage(kToAnna);
        if (how == u"button") {
            QTest::mouseClick(d->AttachFileButton, Qt::LeftButton);
        } else if (how == u"double click") {
            QListWidgetItem *item = d->AttachFile->findItems("notiz.txt", Qt::MatchExactly).front();
            QTest::mouseDClick(d->AttachFile->viewport(), Qt::LeftButton, {},
                               d->AttachFile->visualItemRect(item).center());
        } else {
            QTest::keyClick(d->AttachFile, Qt::Key_Return);
        }
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.readFile("ANNA/notiz.txt"), QByteArray("Notiz"));
        QCOMPARE(f.s().AttachedFile, QString("notiz.txt"));
        QVERIFY(f.s().AttachMode);
        QVERIFY(d->isHidden());
        QVERIFY(d->cursor().shape() != Qt::WaitCursor);
        f.settle();
        QVERIFY(!d);
        QVERIFY(!f.windows.sendFileForm);
    }

    void progress_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("watched");
        QTest::newRow("a few kilobytes") << qint64(64001) << false;
        QTest::newRow("more than a few megabytes") << kWatchedCopyBytes + 1 << true;
    }

    // A long copy shows its progress; a short one does not.
    void progress()
    {
        QFETCH(qint64, size);
        QFETCH(bool, watched);
        Fixture f;
        const QByteArray content(size, 'x');
        f.po.writeFile("drive-c/gross.bin", content);
        f.editorTo("Schmidt, Anna");
        SendFileForm &d = f.form();
        d.show();
        ProgressWatch watch;
        d.installEventFilter(&watch);
        f.po.dialogs().expectMessage(kToAnna);
        test::clickFile(d, "gross.bin");
        QTest::mouseClick(d.AttachFileButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(watch.shown, watched);
        QCOMPARE(f.po.readFile("ANNA/gross.bin"), content);
    }

    // Three copies in list order and one closing box, none per copy.
    void distributionOfThree()
    {
        Fixture f;
        Editor &e = f.openEditor();
        e.DistribCheck->setChecked(true);
        e.AttachCheck->setChecked(true);
        Distribution &list = *f.windows.distribution;
        EditorFixture::clickNames(list, {"Zander, Zoe", "Schmidt, Anna", "Adams, Al"});
        QTest::mouseClick(list.DoneButton, Qt::LeftButton);
        QCOMPARE(e.MsgTo->text(), QString("Verteiler"));
        SendFileForm &d = f.form();
        d.show();
        f.po.dialogs().expectMessage("Die verbundene Datei wurde zu jedem Empfänger gesendet.");
        test::attachFile(d, "C:\\PROJEKT", "plan.doc");
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        const ShownBox box = f.po.dialogs().shown().at(0);
        QCOMPARE(f.po.dialogs().shown().size(), 1);
        QCOMPARE(box.title, QString("Attached File"));
        QCOMPARE(box.icon, MsgIcon::None);
        for (const QString id : {"ADAMS", "ANNA", "ZANDER"})
            QCOMPARE(f.po.readFile(id + "/plan.doc"), QByteArray("Plan"));
        QCOMPARE(f.s().AttachedFile, QString("plan.doc"));
    }

    void nothingGoes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("box");
        QTest::addColumn<MsgIcon>("icon");
        QTest::addColumn<bool>("toList"); // to a distribution list of three instead
        QTest::newRow("the password file")
            << "pref.ymp"
            << "Schmidt, Anna"
            << "Die Datei \"pref.ymp\" wird nicht gesendet" << MsgIcon::Exclamation << false;
        QTest::newRow("a message file to a list")
            << "EMAIL001.YMM"
            << ""
            << "Die Datei \"EMAIL001.YMM\" wird nicht gesendet" << MsgIcon::Exclamation << true;
        QTest::newRow("the recipient's directory missing") << "notiz.txt"
                                                           << "Geist, Gustav"
                                                           << "Error in CopyFile: " << MsgIcon::None << false;
    }

    // A refused name or a copy that reached nobody: one box, nothing
    // written, the dialog still open for another choice, and no file named
    // for the message's note.
    void nothingGoes()
    {
        QFETCH(QString, file);
        QFETCH(QString, to);
        QFETCH(QString, box);
        QFETCH(MsgIcon, icon);
        QFETCH(bool, toList);
        Fixture f;
        f.po.writeFile("GHOST.USR", test::TestPostOffice::registryRecord("Geist, Gustav"));
        store::InsertRegistryLine(f.s().Registry, store::RegistryLine("Geist, Gustav", "GHOST"));
        Editor &e = f.editorTo(to);
        if (toList) {
            e.DistribCheck->setChecked(true);
            EditorFixture::clickNames(*f.windows.distribution, {"Zander, Zoe", "Schmidt, Anna", "Adams, Al"});
            QTest::mouseClick(f.windows.distribution->DoneButton, Qt::LeftButton);
        }
        f.onModal([&](QDialog &dialog) {
            auto &d = static_cast<SendFileForm &>(dialog);
            const auto before = f.snapshot();
            f.po.dialogs().expectMessage(box);
            test::clickFile(d, file);
            QTest::mouseClick(d.AttachFileButton, Qt::LeftButton);
            QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
            QCOMPARE(f.po.dialogs().shown().size(), 1);
            QCOMPARE(f.po.dialogs().shown().at(0).icon, icon);
            QCOMPARE(f.snapshot(), before);
            QVERIFY(d.isVisible());
            QVERIFY(d.AttachFileButton->isEnabled());
            QCOMPARE(f.windows.sendFileForm, &d);
            QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        });
        ShowAttachFileDialog(f.s(), AttachCaller::Editor);
        QVERIFY(f.modalSteps.empty());
        QVERIFY(f.s().AttachedFile.isEmpty());
    }

    // From the reply window the file goes to the answered message's sender,
    // whatever the editor holds; the attach button is off at every showing.
    void fromTheReply_data()
    {
        QTest::addColumn<bool>("fastMode");
        QTest::newRow("fast mode off") << false;
        QTest::newRow("fast mode") << true;
    }

    void fromTheReply()
    {
        QFETCH(bool, fastMode);
        Fixture f;
        f.s().FastMode = fastMode;
        f.message("EMAIL001.YMM");
        f.open();
        f.editorTo("Schmidt, Anna");
        OpenReplyForSelectedMessage(f.s());
        QVERIFY(f.windows.reply);
        for (int round = 0; round < 2; ++round) {
            f.onModal([&](QDialog &dialog) {
                auto &d = static_cast<SendFileForm &>(dialog);
                QVERIFY(!d.AttachFileButton->isEnabled());
                f.po.dialogs().expectMessage("Diese Datei wurde gesendet an Müller, Mary.");
                test::clickFile(d, "notiz.txt");
                QTest::mouseClick(d.AttachFileButton, Qt::LeftButton);
            });
            ShowAttachFileDialog(f.s(), AttachCaller::Reply);
            QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
            QCOMPARE(f.windows.sendFileForm != nullptr, fastMode);
            f.settle();
        }
        QCOMPARE(f.po.readFile("MARY/notiz.txt"), QByteArray("Notiz"));
        QVERIFY(!f.po.exists("ANNA/notiz.txt"));
        delete f.windows.reply;
    }

    // The reply's file goes to one person, whatever the editor is doing: a
    // sender picked in the address book stays out of the editor's recipient
    // field, and the copy is confirmed while the editor is in distribution
    // mode.
    void fromTheReplyLeavesTheEditorAlone_data()
    {
        QTest::addColumn<bool>("unknownSender");
        QTest::addColumn<bool>("editorDistributes");
        QTest::newRow("sender picked in the address book") << true << false;
        QTest::newRow("editor in distribution mode") << false << true;
    }

    void fromTheReplyLeavesTheEditorAlone()
    {
        QFETCH(bool, unknownSender);
        QFETCH(bool, editorDistributes);
        Fixture f;
        f.s().FastMode = true;
        if (unknownSender)
            f.po.addMessage("JOHN", "EMAIL001.YMM", "07-03-95", "OTTO", "Betreff", "Text");
        else
            f.message("EMAIL001.YMM");
        f.open();
        Editor &e = f.editorTo("Schmidt, Anna");
        f.s().DistributionMode = editorDistributes;
        OpenReplyForSelectedMessage(f.s());
        QVERIFY(f.windows.reply);
        f.onModal([&](QDialog &dialog) {
            auto &d = static_cast<SendFileForm &>(dialog);
            f.po.dialogs().expectMessage("Diese Datei wurde gesendet an Müller, Mary.");
            test::clickFile(d, "notiz.txt");
            QTest::mouseClick(d.AttachFileButton, Qt::LeftButton);
        });
        if (unknownSender)
            f.pickInAddressBook("MARY");
        ShowAttachFileDialog(f.s(), AttachCaller::Reply);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.readFile("MARY/notiz.txt"), QByteArray("Notiz"));
        QCOMPARE(e.MsgTo->text(), QString("Schmidt, Anna"));
        QCOMPARE(f.s().DistributionMode, editorDistributes);
        f.s().DistributionMode = false;
        delete f.windows.reply;
    }

    // --- cancel ----------------------------------------------------------------------------

    void cancel_data()
    {
        QTest::addColumn<AttachCaller>("caller");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("distribution"); // to a list, or to the recipient typed
        QTest::newRow("from the editor") << AttachCaller::Editor << false << true;
        QTest::newRow("from the editor, Esc") << AttachCaller::Editor << true << true;
        QTest::newRow("from the editor, one recipient") << AttachCaller::Editor << false << false;
        QTest::newRow("from the reply window") << AttachCaller::Reply << false << true;
        QTest::newRow("from the reply window, one recipient") << AttachCaller::Reply << false << false;
    }

    // Cancelled from the editor, the editor goes back to a message without
    // file, list or recipient; from the reply window only the file is given
    // up, and the editor's message is left as it is.
    void cancel()
    {
        QFETCH(AttachCaller, caller);
        QFETCH(bool, escape);
        QFETCH(bool, distribution);
        Fixture f;
        Editor &e = f.openEditor();
        if (distribution) {
            e.DistribCheck->setChecked(true);
            EditorFixture::clickNames(*f.windows.distribution, {"Zander, Zoe", "Adams, Al"});
            QTest::mouseClick(f.windows.distribution->DoneButton, Qt::LeftButton);
        } else {
            e.MsgTo->setText("Schmidt, Anna");
        }
        e.AttachCheck->setChecked(true);
        f.onModal([&](QDialog &dialog) {
            auto &d = static_cast<SendFileForm &>(dialog);
            if (escape)
                QTest::keyClick(d.AttachFile, Qt::Key_Escape);
            else
                QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        });
        ShowAttachFileDialog(f.s(), caller);
        QVERIFY(f.modalSteps.empty());
        QVERIFY(!f.s().AttachMode);
        const bool editorReset = caller == AttachCaller::Editor;
        QCOMPARE(e.AttachCheck->isChecked(), !editorReset);
        QCOMPARE(e.DistribCheck->isChecked(), distribution && !editorReset);
        QCOMPARE(f.s().DistributionMode, distribution && !editorReset);
        QCOMPARE(e.MsgTo->text(), editorReset ? QString() : QString(distribution ? "Verteiler" : "Schmidt, Anna"));
        QCOMPARE(e.RecipientButton->text(),
                 distribution && !editorReset ? QString("Verteiler") : QStringLiteral("Empfänger"));
        QVERIFY(f.po.dialogs().shown().isEmpty());
    }

    // --- fast mode ----------------------------------------------------------------------------

    void kept_data()
    {
        QTest::addColumn<bool>("fastMode");
        QTest::newRow("fast mode") << true;
        QTest::newRow("fast mode off") << false;
    }

    // With fast mode the dialog comes back as it was left; without, every
    // use starts from load.
    void kept()
    {
        QFETCH(bool, fastMode);
        Fixture f;
        f.s().FastMode = fastMode;
        f.editorTo("Schmidt, Anna");
        f.onModal([](QDialog &dialog) {
            auto &d = static_cast<SendFileForm &>(dialog);
            d.AttachDrive->setDrive("D");
            clickDir(d, "D:\\SUB");
            d.AttachFileBox->setText("*.TXT");
            test::clickFile(d, "b.txt");
            QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        });
        ShowAttachFileDialog(f.s(), AttachCaller::Editor);
        f.settle();
        QCOMPARE(f.windows.sendFileForm != nullptr, fastMode);
        f.onModal([fastMode](QDialog &dialog) {
            auto &d = static_cast<SendFileForm &>(dialog);
            QCOMPARE(d.AttachDrive->drive(), fastMode ? QChar(u'D') : QChar(u'C'));
            // The directory clicked is highlighted in the directory list, and
            // the file list shows it.
            QCOMPARE(d.AttachDir->highlightedPath(), fastMode ? QString("D:\\SUB") : QString("C:\\"));
            QCOMPARE(d.AttachFile->path(), d.AttachDir->highlightedPath());
            QCOMPARE(d.AttachFileBox->text(), fastMode ? QString("*.TXT") : QString(" *.*"));
            QCOMPARE(d.AttachFile->fileName(), fastMode ? QString("b.txt") : QString());
            QCOMPARE(d.AttachFileButton->isEnabled(), fastMode);
            QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        });
        ShowAttachFileDialog(f.s(), AttachCaller::Editor);
        QVERIFY(f.modalSteps.empty());
    }
};

QTEST_MAIN(TestSendFileForm)
#include "tst_sendfileform.moc"
