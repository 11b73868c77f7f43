// SPDX-License-Identifier: MIT
// Printing the shown message; see Printing.h.
#include "mainwindow/Printing.h"

#include "dialogs/Controls.h"
#include "mainwindow/MailBox.h"
#include "platform/Printer.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Registry.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <optional>

namespace parcelo {

namespace {

constexpr qsizetype kLongLine = 80; // longer lines are wrapped
constexpr qsizetype kPiece = 72;    // into pieces of at most this length

QString withoutLeadingBlanks(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return text.mid(i);
}

void yieldTo(const PrintYield &yield)
{
    if (yield)
        yield();
}

// One step of the printout: a printer error skips it.
template <typename Step> void step(Step &&run)
{
    try {
        run();
    } catch (const platform::SystemError &) {
    }
}

} // namespace

void PrintLongLine(platform::Printer &printer, const QString &line, const PrintYield &yield)
{
    qsizetype start = 0;
    for (;;) {
        const QString piece = line.mid(start, kPiece);
        if (piece.size() < kPiece) {
            step([&] { printer.printLine(withoutLeadingBlanks(piece)); });
            return;
        }
        // The piece breaks before its last blank; the next piece begins with
        // that blank, which its print removes.
        const qsizetype blank = piece.lastIndexOf(u' ');
        yieldTo(yield);
        if (blank <= 0) {
            // No blank to break at, or only the one the piece begins with
            // (breaking there would print nothing and never move on): the
            // piece is cut at 72.
            step([&] { printer.printLine(withoutLeadingBlanks(piece)); });
            start += kPiece;
            if (start >= line.size())
                return;
        } else {
            step([&] { printer.printLine(withoutLeadingBlanks(piece.left(blank))); });
            start += blank;
        }
        yieldTo(yield);
    }
}

void PrintMessageText(platform::Printer &printer, const QString &text, const PrintYield &yield)
{
    const QString all = text + QChar(13);
    QString buffer;
    for (const QChar c : all) {
        if (c == QChar(13)) {
            if (buffer.size() > kLongLine)
                PrintLongLine(printer, buffer, yield);
            else
                step([&] { printer.printLine(buffer); });
            buffer.clear();
        } else if (c != QChar(10)) {
            buffer += c;
        }
    }
}

void PrintShownMessage(Session &s, MailBox &mb)
{
    if (mb.Printing)
        return;
    platform::Printer *printer = s.sys.printer;
    if (!printer) {
        s.sys.dialogs.messageBox(QStringLiteral("Error in FilePrint: Kein Drucker eingerichtet"),
                                 QStringLiteral("Email"), platform::MsgButtons::Ok, platform::MsgIcon::None);
        return;
    }
    HourglassPointer hourglass(&mb);
    mb.Printing = true;
    mb.FilePrint->setEnabled(false);

    // What the window shows now: a tick of the polling or a click while the
    // printout runs changes neither.
    const QListWidgetItem *item = mb.MailList->currentItem();
    const QString listLine = item ? item->text() : QString();
    // The message as stored, not the pane's lines: the pane breaks a line at
    // a lone LF, which the printout drops, and shows a no-break space as a
    // blank, where a line must not break.
    const QString text = mb.MsgText->document()->isEmpty() ? QString() : mb.ShownMessageText;
    const QString heading = withoutLeadingBlanks(mb.Label3->text());
    const PrintYield yield = [] { QCoreApplication::processEvents(); };

    step([&] { printer->setScale(-0.5, -0.75, 8, 10.5); });
    step([&] { printer->setBold(true); });
    step([&] { printer->setPosition(0, 0); });
    step([&] {
        printer->printLine(QStringLiteral("Parcelo message received by: ") + store::DisplayName(s.CurrentUserName));
    });
    step([&] { printer->printLine(heading); });
    step([&] { printer->setBold(false); });
    step([&] { printer->printLine(listLine); });
    step([&] { printer->printLine(QString()); });
    PrintMessageText(*printer, text, yield);
    // A printer's error at the end costs the printout at most its last page,
    // and is skipped as every other; a PDF that could not be written is no
    // printout at all, and is said instead of announced.
    QString pdfPath;
    std::optional<QString> notWritten;
    step([&] {
        try {
            pdfPath = printer->endDocument();
        } catch (const platform::PrintFileError &e) {
            notWritten = e.text();
        }
    });

    // The list may have changed meanwhile: printing is offered again only
    // for a marked line.
    mb.Printing = false;
    mb.FilePrint->setEnabled(mb.LineIsMarked());
    hourglass.done();
    if (notWritten)
        s.sys.dialogs.messageBox(QStringLiteral("Error in FilePrint: ") + *notWritten, QStringLiteral("Email"),
                                 platform::MsgButtons::Ok, platform::MsgIcon::None);
    else if (!pdfPath.isEmpty())
        s.sys.dialogs.messageBox(
            QStringLiteral("Es ist kein Drucker eingerichtet. Die Mitteilung wurde in die Datei\n") + pdfPath +
                QStringLiteral("\ngedruckt."),
            QStringLiteral("Email"), platform::MsgButtons::Ok, platform::MsgIcon::None);
}

} // namespace parcelo
