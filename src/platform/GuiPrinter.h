// The real printer: Qt Print Support on the system's default printer. Where
// the system has no default printer (a desktop without CUPS queues), the
// document goes into a new PDF file in a directory given at construction (the
// user's documents directory), so that a user without a printer still gets
// the printout; endDocument() names that file for the caller to announce.
// The text is set in a fixed-pitch face, so that the 80 columns of a message
// line keep their alignment on paper.
#pragma once

#include "platform/Printer.h"

#include <QFont>
#include <QString>
#include <memory>

class QPainter;
class QPrinter;

namespace parcelo::platform {

class Clock;

class GuiPrinter : public Printer
{
public:
    enum class Target { DefaultPrinterOrPdf, PdfOnly };
    // pdfDirectory: where a PDF goes; the clock names the file.
    GuiPrinter(const Clock &clock, QString pdfDirectory, Target target = Target::DefaultPrinterOrPdf);
    ~GuiPrinter() override;

    void setScale(double left, double top, double width, double height) override;
    void setPosition(double x, double y) override;
    void setBold(bool on) override;
    void printLine(const QString &text) override;
    QString endDocument() override;

private:
    void begin();
    // A new, unused file name in the PDF directory.
    QString newPdfPath() const;

    const Clock &m_clock;
    QString m_pdfDirectory;
    Target m_target;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    QString m_pdfPath;
    QFont m_font;
    // The scale: units of the top left corner, device pixels per unit.
    double m_left = 0, m_top = 0, m_unitX = 1, m_unitY = 1, m_bottom = 0;
    double m_x = 0, m_y = 0;
};

} // namespace parcelo::platform
