// SPDX-License-Identifier: MIT
// The real printer: Qt Print Support on the system's default printer. Where
// the system has no default printer (a desktop without CUPS queues), the
// document goes into a new PDF file in a directory given at construction (the
// user's documents directory), so that a user without a printer still gets
// the printout; endDocument() names that file for the caller to announce.
// The text is set in a fixed-pitch face, so that the 80 columns of a message
// line keep their alignment on paper.
//
// Qt's PDF writer reports no error of the file it writes: on a full disk it
// leaves a short or empty file and says nothing. The PDF is therefore made in
// memory and written at the end by FileSystem's exclusive creation under a
// hidden temporary name, which checks every write, the sync and the close,
// and then renamed to its own name by a rename that never replaces: the file
// is there whole, or not at all and the caller hears why (PrintFileError),
// and a machine that stops midway leaves at most the hidden file.
#pragma once

#include "platform/Printer.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <memory>

class QBuffer;
class QPagedPaintDevice;
class QPainter;
class QPdfWriter;
class QPrinter;

namespace parcelo::platform {

class Clock;
class FileSystem;

class GuiPrinter : public Printer
{
public:
    enum class Target { DefaultPrinterOrPdf, PdfOnly };
    // pdfDirectory: the host directory where a PDF goes, made if missing;
    // files: the file system it is written through (its drives must cover
    // that directory); the clock names the file.
    GuiPrinter(const Clock &clock, FileSystem &files, QString pdfDirectory,
               Target target = Target::DefaultPrinterOrPdf);
    ~GuiPrinter() override;

    void setScale(double left, double top, double width, double height) override;
    void setPosition(double x, double y) override;
    void setBold(bool on) override;
    void printLine(const QString &text) override;
    QString endDocument() override;

private:
    void begin();
    // Drops the document and its device without ending it.
    void release();
    // Writes the finished PDF as a new file in the PDF directory; its host
    // path. Throws PrintFileError.
    QString writePdf(const QByteArray &pdf);

    const Clock &m_clock;
    FileSystem &m_files;
    QString m_pdfDirectory;
    Target m_target;
    // One of the two devices is open while a document is: the printer, or
    // the PDF writer with the buffer it writes into.
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QBuffer> m_pdfBytes;
    std::unique_ptr<QPdfWriter> m_pdf;
    QPagedPaintDevice *m_device = nullptr;
    std::unique_ptr<QPainter> m_painter;
    QRectF m_area; // the printable area, in device pixels from the page's corner
    QFont m_font;
    // The scale: units of the top left corner, device pixels per unit.
    double m_left = 0, m_top = 0, m_unitX = 1, m_unitY = 1, m_bottom = 0;
    double m_x = 0, m_y = 0;
};

} // namespace parcelo::platform
