// SPDX-License-Identifier: MIT
// The printer as an interface: a page in scalable units, bold on and off, a
// line of text at the current position with automatic page breaks, and the
// end of the document. The real one (GuiPrinter) prints through Qt on the
// system's default printer, or into a PDF file where the system has none;
// tests record what is printed.
#pragma once

#include "platform/SystemError.h"

#include <QString>

namespace parcelo::platform {

// The document was to go into a file (there is no printer) and that file is
// not there: its folder could not be made, or the file could not be written
// whole (a full disk). Nothing of it is left behind. Unlike a printer's
// error, which costs the printout at most a step, this loses the whole of
// it, and the user must hear of it.
class PrintFileError : public SystemError
{
public:
    explicit PrintFileError(const SystemError &cause) : SystemError(cause) {}
};

class Printer
{
public:
    virtual ~Printer() = default;
    // Starts a document if none is open and scales the printable area of its
    // pages to width x height units, the top left corner of that area being
    // the point (left, top) of the scale.
    virtual void setScale(double left, double top, double width, double height) = 0;
    // The position of the next line; a line that ends moves it to the next
    // line at the same x, and a page break puts it at (x, 0) of a new page.
    virtual void setPosition(double x, double y) = 0;
    virtual void setBold(bool on) = 0;
    // One line of text at the current position; a line that does not fit
    // below it goes onto a new page.
    virtual void printLine(const QString &text) = 0;
    // Ends the document and sends it to the printer. Returns the path of the
    // PDF file it went into when there was no printer, otherwise empty; a
    // file that could not be made throws PrintFileError.
    virtual QString endDocument() = 0;
    // Every operation throws SystemError on failure.
};

} // namespace parcelo::platform
