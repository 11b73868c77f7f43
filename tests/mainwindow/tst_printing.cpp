// SPDX-License-Identifier: MIT
// Printing the shown message: the wrapping rules against a recording
// printer, the print command's steps and its errors, one printout into a
// real PDF read back with pdftotext, and the PDFs that cannot be written (a
// full disk, a documents directory that cannot be made), which are said and
// leave nothing behind.
#include "mainwindow/MailBoxFixture.h"
#include "mainwindow/Printing.h"
#include "platform/GuiPrinter.h"
#include "support/FakePrinter.h"

#include <QAction>
#include <QDirIterator>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/mount.h>
#include <unistd.h>

using namespace parcelo;
using parcelo::test::FakePrinter;
using parcelo::test::MailBoxFixture;

namespace {

// n copies of a nine-letter word, each followed by a blank.
QString words(int n)
{
    return QStringLiteral("abcdefghi ").repeated(n);
}

QStringList repeatedLines(const QString &line, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << line;
    return out;
}

// Every file and directory below a directory, with its size.
QMap<QString, qint64> tree(const QString &root)
{
    QMap<QString, qint64> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path.mid(root.size()), it.fileInfo().isDir() ? -1 : it.fileInfo().size());
    }
    return out;
}

// A small tmpfs over a directory, for a disk that fills. Needs the superuser.
struct SmallDisk
{
    QByteArray dir;
    QString why; // why it could not be mounted, or empty

    SmallDisk(const QString &hostDir, const char *options) : dir(QFile::encodeName(hostDir))
    {
        if (::geteuid() != 0)
            why = QStringLiteral("mounting a small disk needs the superuser");
        else if (::mount("tmpfs", dir.constData(), "tmpfs", 0, options) != 0)
            why = QStringLiteral("no tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        if (why.isEmpty())
            ::umount2(dir.constData(), MNT_DETACH);
    }
};

QString errnoText(int err)
{
    return platform::SystemError::fromErrno(err).text();
}

} // namespace

// Prepares the documents directory (below the temporary directory, through
// the printer's file system) for a PDF that cannot be written; why the case
// cannot run here, or empty.
using SpoilDocuments =
    std::function<QString(const QString &root, platform::FileSystem &files, std::unique_ptr<SmallDisk> &disk)>;
Q_DECLARE_METATYPE(SpoilDocuments)
Q_DECLARE_METATYPE(parcelo::platform::FileSystem::FaultStep)

class TestPrinting : public QObject
{
    Q_OBJECT
private slots:
    void wrapping_data();
    void wrapping();
    void printCommand();
    void printsTheStoredText_data();
    void printsTheStoredText();
    void highlightLostWhilePrinting();
    void printerErrors_data();
    void printerErrors();
    void noPrinterWired();
    void pdfIsAnnounced();
    void pdfPrintout();
    void pdfOfTheSameSecond();
    void pdfNotWritten_data();
    void pdfNotWritten();
    void pdfCutByAStop_data();
    void pdfCutByAStop();
    void pdfNameTakenBeforeTheRename();
};

void TestPrinting::wrapping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("printed");

    const QString sevenWords = words(7).chopped(1); // 69 characters
    QTest::newRow("short lines, CR LF") << QStringLiteral("Erste Zeile\r\n  eingerückt\r\n")
                                        << QStringList{"Erste Zeile", "  eingerückt", ""};
    QTest::newRow("80 characters stay one line")
        << (QStringLiteral(" ") + words(8).chopped(1)) << QStringList{QStringLiteral(" ") + words(8).chopped(1)};
    QTest::newRow("81 characters") << (words(8) + u'j') << QStringList{sevenWords, QStringLiteral("abcdefghi j")};
    QTest::newRow("300 characters") << words(30)
                                    << (repeatedLines(sevenWords, 4) << QStringLiteral("abcdefghi abcdefghi "));
    QTest::newRow("100 without a blank") << QString(100, u'x') << QStringList{QString(72, u'x'), QString(28, u'x')};
    QTest::newRow("144 without a blank: no empty piece")
        << QString(144, u'x') << QStringList{QString(72, u'x'), QString(72, u'x')};
    QTest::newRow("10000 without a blank")
        << QString(10000, u'x') << (repeatedLines(QString(72, u'x'), 138) << QString(64, u'x'));
    // The piece after the cut begins with the line's only blank: breaking
    // there would print nothing and never move on.
    QTest::newRow("only blank begins a piece") << (QString(72, u'x') + u' ' + QString(80, u'y'))
                                               << QStringList{QString(72, u'x'), QString(71, u'y'), QString(9, u'y')};
    QTest::newRow("CR without LF") << QStringLiteral("eins\rzwei") << QStringList{"eins", "zwei"};
    QTest::newRow("LF only") << QStringLiteral("eins\nzwei\n") << QStringList{"einszwei"};
    QTest::newRow("empty text") << QString() << QStringList{""};
    QTest::newRow("three pages of lines") << repeatedLines(QStringLiteral("Zeile"), 200).join(QLatin1String("\r\n"))
                                          << repeatedLines(QStringLiteral("Zeile"), 200);
}

void TestPrinting::wrapping()
{
    QFETCH(QString, text);
    QFETCH(QStringList, printed);
    FakePrinter printer;
    int yields = 0;
    // A wrapping that stops moving on would run for ever: it ends here.
    struct Endless
    {
    };
    try {
        PrintMessageText(printer, text, [&] {
            if (++yields > 10000)
                throw Endless();
        });
    } catch (const Endless &) {
        QFAIL("the wrapping does not move on");
    }
    QCOMPARE(printer.lines(), printed);
    for (const QString &line : printer.lines())
        QVERIFY2(line.size() <= 80, qPrintable(line));
    if (printed.size() > 1 && text.size() > 80 && !text.contains(u'\r'))
        QVERIFY(yields > 0);
}

void TestPrinting::printCommand()
{
    MailBoxFixture f;
    f.message(QStringLiteral("EMAIL001.YMM"), QStringLiteral("Termin"), QStringLiteral("Hallo John,\r\nbis morgen."));
    f.s().CurrentUserName = QStringLiteral("Miller, John");
    FakePrinter printer;
    f.s().sys.printer = &printer;
    MailBox &mb = f.open();
    mb.show();
    const QString listLine = f.lines().value(0);
    QVERIFY(mb.FilePrint->isEnabled());

    // A tick of the polling that refreshes the commands while the printout
    // runs must not offer printing again.
    QList<bool> enabledWhilePrinting;
    printer.onLine = [&] {
        mb.UpdateListCommands();
        enabledWhilePrinting << mb.FilePrint->isEnabled();
    };
    mb.FilePrint->trigger();

    QCOMPARE(printer.calls,
             (QStringList{"scale -0.5 -0.75 8 10.5", "bold 1", "position 0 0",
                          "line Parcelo message received by: John Miller", "line Datum    Von                  Betreff",
                          "bold 0", QStringLiteral("line ") + listLine, "line ", "line Hallo John,", "line bis morgen.",
                          "end"}));
    QVERIFY(!enabledWhilePrinting.contains(true));
    QVERIFY(mb.FilePrint->isEnabled());
    QVERIFY(f.po.dialogs().ok());
}

// The command prints the message as stored, not the pane's lines: the pane
// breaks at a lone LF (which the printout drops) and shows a no-break space
// as a blank (where the printout must not break a line).
void TestPrinting::printsTheStoredText_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("printed"); // the lines after the list line and the empty one
    QTest::newRow("LF only") << QStringLiteral("eins\nzwei\ndrei") << QStringList{"einszweidrei"};
    QTest::newRow("CR without LF") << QStringLiteral("eins\rzwei") << QStringList{"eins", "zwei"};
    // A no-break space is no blank: the 72-character piece has none and is
    // cut at 72.
    const QString a(60, u'a'), b(30, u'b');
    QTest::newRow("no-break space") << a + QChar(0xA0) + b << QStringList{a + QChar(0xA0) + b.left(11), b.mid(11)};
}

void TestPrinting::printsTheStoredText()
{
    QFETCH(QString, body);
    QFETCH(QStringList, printed);
    MailBoxFixture f;
    f.message(QStringLiteral("EMAIL001.YMM"), QStringLiteral("Termin"), body);
    FakePrinter printer;
    f.s().sys.printer = &printer;
    MailBox &mb = f.open();
    mb.show();
    mb.FilePrint->trigger();
    QStringList lines;
    for (const QString &call : printer.calls)
        if (call.startsWith(QLatin1String("line ")))
            lines << call.mid(5);
    QCOMPARE(lines.mid(4), printed);
}

void TestPrinting::highlightLostWhilePrinting()
{
    // The list lost its highlight while the printout ran: at its end there is
    // no marked message to offer printing for.
    MailBoxFixture f;
    f.message(QStringLiteral("EMAIL001.YMM"));
    FakePrinter printer;
    f.s().sys.printer = &printer;
    MailBox &mb = f.open();
    printer.onLine = [&] { mb.MailList->clearSelection(); };
    mb.FilePrint->trigger();
    QVERIFY(!printer.lines().isEmpty());
    QVERIFY(!mb.FilePrint->isEnabled());
}

void TestPrinting::printerErrors_data()
{
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<int>("lines");
    QTest::newRow("scale") << QStringList{"scale"} << 6;
    QTest::newRow("bold") << QStringList{"bold"} << 6;
    QTest::newRow("every line") << QStringList{"line"} << 0;
    QTest::newRow("end") << QStringList{"end"} << 6;
}

void TestPrinting::printerErrors()
{
    // Every failing step is skipped without a word; the others still run and
    // printing is offered again.
    QFETCH(QStringList, failing);
    QFETCH(int, lines);
    MailBoxFixture f;
    f.message(QStringLiteral("EMAIL001.YMM"), QStringLiteral("Termin"), QStringLiteral("eins\r\nzwei"));
    FakePrinter printer;
    printer.failing = QSet<QString>(failing.begin(), failing.end());
    f.s().sys.printer = &printer;
    MailBox &mb = f.open();
    mb.FilePrint->trigger();
    QCOMPARE(printer.lines().size(), lines);
    QCOMPARE(printer.calls.contains(QStringLiteral("end")), !failing.contains(QStringLiteral("end")));
    QVERIFY(mb.FilePrint->isEnabled());
    QVERIFY(f.po.dialogs().ok());
}

void TestPrinting::noPrinterWired()
{
    MailBoxFixture f;
    f.message(QStringLiteral("EMAIL001.YMM"));
    MailBox &mb = f.open();
    f.po.dialogs().expectMessage(QStringLiteral("Error in FilePrint: "));
    mb.FilePrint->trigger();
    QVERIFY(f.po.dialogs().ok());
    QVERIFY(mb.FilePrint->isEnabled());
}

void TestPrinting::pdfIsAnnounced()
{
    MailBoxFixture f;
    f.message(QStringLiteral("EMAIL001.YMM"));
    FakePrinter printer;
    printer.pdfPath = QStringLiteral("/home/jo/Dokumente/Mitteilung.pdf");
    f.s().sys.printer = &printer;
    MailBox &mb = f.open();
    f.po.dialogs().expectMessage(QStringLiteral("Es ist kein Drucker eingerichtet. Die Mitteilung wurde in die Datei\n"
                                                "/home/jo/Dokumente/Mitteilung.pdf\ngedruckt."));
    mb.FilePrint->trigger();
    QVERIFY(f.po.dialogs().ok());
}

void TestPrinting::pdfPrintout()
{
    // The whole command into a real PDF; pdftotext gives back the lines the
    // rules make, on as many pages as they need.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is needed");
    QTemporaryDir out;
    QVERIFY(out.isValid());

    QStringList body;
    body << QStringLiteral("Kurze Zeile") << QStringLiteral("eins\rzwei") << words(8) + u'j' << words(30)
         << QString(100, u'x');
    for (int i = 1; i <= 150; ++i)
        body << QStringLiteral("Zeile %1").arg(i);
    const QString text = body.join(QLatin1String("\r\n"));

    MailBoxFixture f;
    f.message(QStringLiteral("EMAIL001.YMM"), QStringLiteral("Lang"), text);
    f.s().CurrentUserName = QStringLiteral("Miller, John");
    // The documents directory and the one above it are made.
    platform::FileSystem files({{u'C', out.path()}}, out.path());
    platform::GuiPrinter printer(f.po.clock(), files, out.filePath(QStringLiteral("Home/Dokumente")),
                                 platform::GuiPrinter::Target::PdfOnly);
    f.s().sys.printer = &printer;
    MailBox &mb = f.open();
    f.po.dialogs().expectMessage(QStringLiteral("Es ist kein Drucker eingerichtet."));
    mb.FilePrint->trigger();
    QVERIFY(f.po.dialogs().ok());

    const QString pdf = out.filePath(QStringLiteral("Home/Dokumente/Mitteilung 1995-03-07 10-00-00.pdf"));
    QVERIFY2(QFileInfo::exists(pdf), qPrintable(pdf));
    QCOMPARE(f.po.dialogs().messages(),
             QStringList{QStringLiteral("Es ist kein Drucker eingerichtet. Die Mitteilung wurde in die Datei\n") + pdf +
                         QStringLiteral("\ngedruckt.")});
    QCOMPARE(tree(out.path()).keys(),
             (QStringList{"/Home", "/Home/Dokumente", "/Home/Dokumente/" + QFileInfo(pdf).fileName()}));
    QProcess run;
    run.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    const QString got = QString::fromUtf8(run.readAllStandardOutput());
    QVERIFY2(got.count(u'\f') >= 3, "three pages");

    FakePrinter expected;
    expected.printLine(QStringLiteral("Parcelo message received by: John Miller"));
    expected.printLine(QStringLiteral("Datum    Von                  Betreff"));
    expected.printLine(f.lines().value(0));
    PrintMessageText(expected, text);
    // pdftotext places text by its position: compare without the margin and
    // without the empty lines that stand for vertical space.
    auto normal = [](const QStringList &lines) {
        QStringList out;
        for (const QString &l : lines)
            if (!l.trimmed().isEmpty())
                out << l.trimmed();
        return out;
    };
    QCOMPARE(normal(got.split(QRegularExpression(QStringLiteral("[\n\f]")))), normal(expected.lines()));

    // Every page begins where the first one does: the first word of each page
    // stands at the first page's left and top margins, not above them (the
    // scale's top lies in the margin) nor where the last page ended.
    QProcess boxes;
    boxes.start(pdftotext, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(boxes.waitForFinished(60000));
    QCOMPARE(boxes.exitCode(), 0);
    const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
    const QRegularExpression firstWord(QStringLiteral("<page[^>]*>\\s*<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\""));
    QList<QPointF> starts;
    for (auto it = firstWord.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        starts << QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    QVERIFY2(starts.size() >= 3, qPrintable(html.left(2000)));
    for (qsizetype page = 1; page < starts.size(); ++page) {
        QVERIFY2(qAbs(starts.at(page).x() - starts.at(0).x()) < 0.5 &&
                     qAbs(starts.at(page).y() - starts.at(0).y()) < 0.5,
                 qPrintable(QStringLiteral("page %1 begins at %2,%3, the first at %4,%5")
                                .arg(page + 1)
                                .arg(starts.at(page).x())
                                .arg(starts.at(page).y())
                                .arg(starts.at(0).x())
                                .arg(starts.at(0).y())));
    }
}

// A second printout in the same second gets a name of its own; neither
// replaces the other.
void TestPrinting::pdfOfTheSameSecond()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    platform::FileSystem files({{u'C', out.path()}}, out.path());
    MailBoxFixture f;
    f.message(QStringLiteral("EMAIL001.YMM"));
    platform::GuiPrinter printer(f.po.clock(), files, out.path(), platform::GuiPrinter::Target::PdfOnly);
    f.s().sys.printer = &printer;
    MailBox &mb = f.open();
    const QString first = out.filePath(QStringLiteral("Mitteilung 1995-03-07 10-00-00.pdf"));
    const QString second = out.filePath(QStringLiteral("Mitteilung 1995-03-07 10-00-00 (2).pdf"));
    for (const QString &pdf : {first, second})
        f.po.dialogs().expectMessage(
            QStringLiteral("Es ist kein Drucker eingerichtet. Die Mitteilung wurde in die Datei\n") + pdf +
            QStringLiteral("\ngedruckt."));
    mb.FilePrint->trigger();
    const qint64 firstSize = QFileInfo(first).size();
    mb.FilePrint->trigger();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    // Sorted by name: " (2)" before ".pdf".
    QCOMPARE(tree(out.path()).keys(),
             (QStringList{"/" + QFileInfo(second).fileName(), "/" + QFileInfo(first).fileName()}));
    QVERIFY(firstSize > 0);
    QCOMPARE(QFileInfo(first).size(), firstSize);
}

void TestPrinting::pdfNotWritten_data()
{
    QTest::addColumn<SpoilDocuments>("spoil");
    QTest::addColumn<QString>("error"); // the system's text after "Error in FilePrint: "
    using Step = platform::FileSystem::FaultStep;
    auto fault = [](Step step, int err) {
        return SpoilDocuments([=](const QString &root, platform::FileSystem &files, std::unique_ptr<SmallDisk> &) {
            if (step != Step::MakeDirectory)
                QDir(root).mkpath(QStringLiteral("Dokumente"));
            files.setFault(platform::FileSystem::Fault{step, err});
            return QString();
        });
    };
    // A real full disk: Qt's own PDF writer left an empty file there and the
    // box named it as printed.
    QTest::newRow("documents on a full disk")
        << SpoilDocuments([](const QString &root, platform::FileSystem &, std::unique_ptr<SmallDisk> &disk) {
               const QString documents = root + QStringLiteral("/Dokumente");
               QDir(root).mkpath(QStringLiteral("Dokumente"));
               disk = std::make_unique<SmallDisk>(documents, "size=64k");
               if (!disk->why.isEmpty())
                   return disk->why;
               QFile filler(documents + QStringLiteral("/filler"));
               if (!filler.open(QIODevice::WriteOnly))
                   return QStringLiteral("cannot fill the disk");
               const QByteArray block(4096, 'x');
               while (filler.write(block) == block.size() && filler.flush()) {
               }
               return QString();
           })
        << errnoText(ENOSPC);
    QTest::newRow("the file cannot be created") << fault(Step::Create, ENOSPC) << errnoText(ENOSPC);
    QTest::newRow("a write fails") << fault(Step::Write, ENOSPC) << errnoText(ENOSPC);
    QTest::newRow("the sync fails") << fault(Step::Sync, EIO) << errnoText(EIO);
    QTest::newRow("the close reports a late write error") << fault(Step::Close, EDQUOT) << errnoText(EDQUOT);
    QTest::newRow("the rename into place fails") << fault(Step::Rename, EIO) << errnoText(EIO);
    QTest::newRow("a file stands where the documents directory would be")
        << SpoilDocuments([](const QString &root, platform::FileSystem &, std::unique_ptr<SmallDisk> &) {
               QFile file(root + QStringLiteral("/Dokumente"));
               return file.open(QIODevice::WriteOnly) && file.write("x") == 1 ? QString()
                                                                              : QStringLiteral("cannot write a file");
           })
        << errnoText(EEXIST);
    QTest::newRow("the documents directory cannot be made") << fault(Step::MakeDirectory, EACCES) << errnoText(EACCES);
}

// A PDF that cannot be written whole is said, with the system's text, and
// leaves no file, whole or cut, and nothing beside it; printing is offered
// again.
void TestPrinting::pdfNotWritten()
{
    QFETCH(SpoilDocuments, spoil);
    QFETCH(QString, error);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    platform::FileSystem files({{u'C', out.path()}}, out.path());
    std::unique_ptr<SmallDisk> disk;
    if (const QString why = spoil(out.path(), files, disk); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QMap<QString, qint64> before = tree(out.path());

    MailBoxFixture f;
    f.message(QStringLiteral("EMAIL001.YMM"), QStringLiteral("Termin"), QStringLiteral("eins\r\nzwei"));
    platform::GuiPrinter printer(f.po.clock(), files, out.filePath(QStringLiteral("Dokumente")),
                                 platform::GuiPrinter::Target::PdfOnly);
    f.s().sys.printer = &printer;
    MailBox &mb = f.open();
    f.po.dialogs().expectMessage(QStringLiteral("Error in FilePrint: ") + error);
    mb.FilePrint->trigger();

    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QCOMPARE(f.po.dialogs().messages(), QStringList{QStringLiteral("Error in FilePrint: ") + error});
    QCOMPARE(f.po.dialogs().shown().at(0).title, QStringLiteral("Email"));
    QVERIFY(!files.faultPending());
    QCOMPARE(tree(out.path()), before);
    QVERIFY(mb.FilePrint->isEnabled());
}

// Prints two lines straight to the printer and ends the document.
static QString printTwoLines(platform::Printer &printer)
{
    printer.setScale(0, 0, 80, 66);
    printer.printLine(QStringLiteral("eins"));
    printer.printLine(QStringLiteral("zwei"));
    return printer.endDocument();
}

void TestPrinting::pdfCutByAStop_data()
{
    QTest::addColumn<platform::FileSystem::FaultStep>("step");
    using Step = platform::FileSystem::FaultStep;
    QTest::newRow("while it is written") << Step::Write;
    QTest::newRow("before the sync") << Step::Sync;
    QTest::newRow("before the close") << Step::Close;
    QTest::newRow("before the rename") << Step::Rename;
}

// The machine stops while the PDF is written: nothing is there under a
// PDF's name, at most a hidden temporary file, since the name is taken only
// by the file that is there whole.
void TestPrinting::pdfCutByAStop()
{
    QFETCH(platform::FileSystem::FaultStep, step);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    platform::FileSystem files({{u'C', out.path()}}, out.path());
    test::TestPostOffice po;
    platform::GuiPrinter printer(po.clock(), files, out.path(), platform::GuiPrinter::Target::PdfOnly);
    platform::FileSystem::Fault stop{step, 0};
    stop.stops = true;
    files.setFault(stop);
    bool stopped = false;
    try {
        printTwoLines(printer);
    } catch (const platform::FileSystem::Stopped &) {
        stopped = true;
    }
    QVERIFY2(stopped, "the write went past the step where the machine stopped");
    const QStringList left = tree(out.path()).keys();
    for (const QString &name : left)
        QVERIFY2(platform::FileSystem::isReplaceTemporary(name.mid(1)), qPrintable(name));
}

// Another printout takes the name between the look and the rename: this one
// goes under the next name, the other stays as it was, and no temporary file
// is left.
void TestPrinting::pdfNameTakenBeforeTheRename()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    platform::FileSystem files({{u'C', out.path()}}, out.path());
    test::TestPostOffice po;
    platform::GuiPrinter printer(po.clock(), files, out.path(), platform::GuiPrinter::Target::PdfOnly);
    files.setFault(platform::FileSystem::Fault{platform::FileSystem::FaultStep::Rename, EEXIST});
    const QString pdf = printTwoLines(printer);
    QVERIFY(!files.faultPending());
    const QString second = QStringLiteral("Mitteilung 1995-03-07 10-00-00 (2).pdf");
    QCOMPARE(pdf, out.filePath(second));
    QCOMPARE(tree(out.path()).keys(), QStringList{"/" + second});
    QVERIFY(QFileInfo(pdf).size() > 0);
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
