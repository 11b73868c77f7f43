// Printing through Qt Print Support: the default printer, or a PDF file.
#include "platform/GuiPrinter.h"

#include "platform/Clock.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace parcelo::platform {

GuiPrinter::GuiPrinter(const Clock &clock, QString pdfDirectory, Target target)
    : m_clock(clock), m_pdfDirectory(std::move(pdfDirectory)), m_target(target)
{
}

GuiPrinter::~GuiPrinter()
{
    // A document left open is ended, so that the printer is not left waiting.
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

// The clock gives the name to the second, and a number is added only on a clash: if "Mitteilung
// 2024-03-05 14-07-09.pdf" exists, the next candidate ends in "09 (2).pdf", then "09 (3).pdf".
QString GuiPrinter::newPdfPath() const
{
    const QString stem = QStringLiteral("Mitteilung ") + m_clock.now().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    const QDir dir(m_pdfDirectory);
    QString path = dir.filePath(stem + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(stem + QStringLiteral(" (%1).pdf").arg(n));
    return path;
}

// Opens the document on first use. setScale, setBold and printLine all call it, and it returns at
// once while a document is active, so any of them may come first.
void GuiPrinter::begin()
{
    if (m_painter && m_painter->isActive())
        return;
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Cleared for each document, so that endDocument does not return the path of an earlier PDF
    // after printing on a real printer.
    m_pdfPath.clear();
    const QPrinterInfo system = QPrinterInfo::defaultPrinter();
    if (m_target == Target::PdfOnly || system.isNull()) {
        if (!QDir().mkpath(m_pdfDirectory))
            throw SystemError(ErrorKind::PathNotFound, QStringLiteral("Verzeichnis nicht gefunden: ") + m_pdfDirectory);
        m_pdfPath = newPdfPath();
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        m_printer->setOutputFileName(m_pdfPath);
    } else {
        m_printer->setPrinterName(system.printerName());
    }
    m_printer->setDocName(QStringLiteral("Parcelo"));
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        const QString where = m_pdfPath.isEmpty() ? m_printer->printerName() : m_pdfPath;
        // The painter goes before the printer it paints on; with both gone, the next call to begin
        // starts afresh.
        m_painter.reset();
        m_printer.reset();
        throw SystemError(ErrorKind::Other, QStringLiteral("Drucken nicht möglich: ") + where);
    }
    // Courier New maps to a metric twin (Liberation Mono) through fontconfig.
    m_font = QFont(QStringLiteral("Courier New"), 10);
    m_font.setStyleHint(QFont::TypeWriter);
    m_font.setFixedPitch(true);
    // Set after QPainter::begin, which resets the painter's font. As m_font was just rebuilt, bold
    // does not carry over from an earlier document.
    m_painter->setFont(m_font);
}

// Call this before printing lines, with a width and height above zero, as both are divisors. An
// area 4800 pixels wide with width 12000 gives m_unitX = 0.4.
void GuiPrinter::setScale(double left, double top, double width, double height)
{
    begin();
    // The painter's origin is the top left of the printable area.
    const QRectF area = m_printer->pageRect(QPrinter::DevicePixel);
    m_left = left;
    m_top = top;
    m_unitX = area.width() / width;
    m_unitY = area.height() / height;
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
    // Measured against the printer, because the font's pixel size depends on the device's
    // resolution.
    const QFontMetricsF metrics(m_painter->font(), m_printer.get());
    const double lineHeight = metrics.lineSpacing() / m_unitY;
    // With a line height of 500 units and m_bottom at 16000, a line at 15600 would end at 16100
    // and so moves to a new page. A line at y 0 never breaks, however tall it is.
    if (m_y + lineHeight > m_bottom && m_y > 0) {
        if (!m_printer->newPage())
            throw SystemError(ErrorKind::Other, QStringLiteral("Neue Seite nicht möglich"));
        m_y = 0;
    }
    // drawText takes the baseline, so the ascent is added to make m_y the top of the line.
    const QPointF at((m_x - m_left) * m_unitX, (m_y - m_top) * m_unitY + metrics.ascent());
    m_painter->drawText(at, text);
    m_y += lineHeight;
}

QString GuiPrinter::endDocument()
{
    if (!m_painter || !m_painter->isActive())
        throw SystemError(ErrorKind::Other, QStringLiteral("Kein Dokument zu drucken"));
    const bool ended = m_painter->end();
    // Released before the result is checked, so that a failed end does not block the next
    // document.
    m_painter.reset();
    m_printer.reset();
    if (!ended)
        throw SystemError(ErrorKind::Other, QStringLiteral("Der Druck konnte nicht abgeschlossen werden"));
    return m_pdfPath;
}

} // namespace parcelo::platform
