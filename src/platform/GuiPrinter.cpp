// SPDX-License-Identifier: MIT
// Printing through Qt Print Support: the default printer, or a PDF file made
// in memory, written whole under a temporary name through FileSystem and
// renamed into place.
#include "platform/GuiPrinter.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cerrno>

namespace parcelo::platform {

GuiPrinter::GuiPrinter(const Clock &clock, FileSystem &files, QString pdfDirectory, Target target)
    : m_clock(clock), m_files(files), m_pdfDirectory(std::move(pdfDirectory)), m_target(target)
{
}

GuiPrinter::~GuiPrinter()
{
    // A document left open is ended, so that the printer is not left waiting;
    // a PDF left open was only ever in memory.
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

void GuiPrinter::release()
{
    m_painter.reset();
    m_device = nullptr;
    m_pdf.reset(); // before the buffer it writes into
    m_pdfBytes.reset();
    m_printer.reset();
}

void GuiPrinter::begin()
{
    if (m_painter && m_painter->isActive())
        return;
    release();
    const QPrinterInfo system = QPrinterInfo::defaultPrinter();
    if (m_target == Target::PdfOnly || system.isNull()) {
        m_pdfBytes = std::make_unique<QBuffer>();
        m_pdfBytes->open(QIODevice::WriteOnly);
        m_pdf = std::make_unique<QPdfWriter>(m_pdfBytes.get());
        m_pdf->setPageSize(QPageSize(QPageSize::A4));
        m_pdf->setTitle(QStringLiteral("Parcelo"));
        m_device = m_pdf.get();
    } else {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPrinterName(system.printerName());
        m_printer->setDocName(QStringLiteral("Parcelo"));
        m_device = m_printer.get();
    }
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_device)) {
        const QString where = m_printer ? m_printer->printerName() : QStringLiteral("PDF");
        release();
        throw SystemError(ErrorKind::Other, QStringLiteral("Drucken nicht möglich: ") + where);
    }
    m_area = m_printer ? m_printer->pageRect(QPrinter::DevicePixel)
                       : QRectF(m_pdf->pageLayout().paintRectPixels(m_pdf->resolution()));
    // Courier New maps to a metric twin (Liberation Mono) through fontconfig.
    m_font = QFont(QStringLiteral("Courier New"), 10);
    m_font.setStyleHint(QFont::TypeWriter);
    m_font.setFixedPitch(true);
    m_painter->setFont(m_font);
}

void GuiPrinter::setScale(double left, double top, double width, double height)
{
    begin();
    // The painter's origin is the top left of the printable area.
    m_left = left;
    m_top = top;
    m_unitX = m_area.width() / width;
    m_unitY = m_area.height() / height;
    m_bottom = top + height;
}

void GuiPrinter::setPosition(double x, double y)
{
    m_x = x;
    m_y = y;
}

void GuiPrinter::setBold(bool on)
{
    begin();
    m_font.setBold(on);
    m_painter->setFont(m_font);
}

void GuiPrinter::printLine(const QString &text)
{
    begin();
    const QFontMetricsF metrics(m_painter->font(), m_device);
    const double lineHeight = metrics.lineSpacing() / m_unitY;
    if (m_y + lineHeight > m_bottom && m_y > 0) {
        if (!m_device->newPage())
            throw SystemError(ErrorKind::Other, QStringLiteral("Neue Seite nicht möglich"));
        m_y = 0;
    }
    const QPointF at((m_x - m_left) * m_unitX, (m_y - m_top) * m_unitY + metrics.ascent());
    m_painter->drawText(at, text);
    m_y += lineHeight;
}

QString GuiPrinter::endDocument()
{
    if (!m_painter || !m_painter->isActive())
        throw SystemError(ErrorKind::Other, QStringLiteral("Kein Dokument zu drucken"));
    const bool toFile = m_pdf != nullptr;
    const bool ended = m_painter->end();
    const QByteArray pdf = toFile ? m_pdfBytes->data() : QByteArray();
    release();
    const SystemError unfinished(ErrorKind::Other, QStringLiteral("Der Druck konnte nicht abgeschlossen werden"));
    if (!toFile) {
        if (!ended)
            throw unfinished;
        return QString();
    }
    if (!ended || pdf.isEmpty())
        throw PrintFileError(unfinished);
    return writePdf(pdf);
}

QString GuiPrinter::writePdf(const QByteArray &pdf)
{
    try {
        const QString directory = m_files.fromNative(m_pdfDirectory);
        if (directory.isEmpty())
            throw SystemError::fromErrno(ENOENT);
        // The directory and every one above it that is missing; one that
        // another program makes meanwhile is as good.
        const QStringList parts = directory.split(u'\\', Qt::SkipEmptyParts);
        QString path = parts.value(0);
        for (qsizetype i = 1; i < parts.size(); ++i) {
            path += u'\\' + parts.at(i);
            if (m_files.isDirectory(path))
                continue;
            try {
                m_files.makeDirectory(path);
            } catch (const SystemError &) {
                if (!m_files.isDirectory(path))
                    throw;
            }
        }
        const QString folder = parts.size() > 1 ? path + u'\\' : parts.value(0) + u'\\';
        const QString stem =
            QStringLiteral("Mitteilung ") + m_clock.now().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
        // The whole PDF goes under a hidden temporary name first, checked
        // through the sync and the close, and only then takes its name: a
        // machine that stops midway leaves no cut PDF under the name the
        // user is told, only a hidden file.
        QString temporary;
        for (int attempt = 0;; ++attempt) {
            temporary = folder + FileSystem::temporaryName(stem + QStringLiteral(".pdf"));
            try {
                m_files.createNew(temporary, pdf);
                break;
            } catch (const SystemError &e) {
                if (e.kind() != ErrorKind::FileExists || attempt == 16)
                    throw;
            }
        }
        try {
            for (int n = 1;; ++n) {
                const QString file =
                    folder + stem + (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) + QStringLiteral(".pdf");
                if (m_files.exists(file))
                    continue;
                try {
                    // Never over another printout of the same second, even
                    // one that took the name after the look above.
                    m_files.rename(temporary, file);
                    m_files.flushDirectory(parts.size() > 1 ? path : folder);
                    return m_files.hostPath(file);
                } catch (const SystemError &e) {
                    if (e.kind() != ErrorKind::FileExists)
                        throw;
                }
            }
        } catch (const SystemError &) {
            try {
                m_files.remove(temporary);
            } catch (const SystemError &) {
                // Left hidden, under a name that says what it is.
            }
            throw;
        }
    } catch (const SystemError &e) {
        throw PrintFileError(e);
    }
}

} // namespace parcelo::platform
