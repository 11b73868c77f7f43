// SPDX-License-Identifier: MIT
// A printer that records every call as a line of text ("line <text>",
// "bold 1", "end", ...) and can be told to fail an operation, for the tests
// of the printout. onLine runs inside each printed line, as other window
// events would while a printout runs.
#pragma once

#include "platform/Printer.h"
#include "platform/SystemError.h"

#include <QSet>
#include <QStringList>
#include <functional>

namespace parcelo::test {

class FakePrinter : public platform::Printer
{
public:
    QStringList calls;
    // Operations that throw: "scale", "position", "bold", "line", "end".
    QSet<QString> failing;
    QString pdfPath; // what endDocument returns
    std::function<void()> onLine;

    // Only the printed lines, in order.
    QStringList lines() const
    {
        QStringList out;
        for (const QString &c : calls)
            if (c.startsWith(QLatin1String("line ")))
                out << c.mid(5);
        return out;
    }

    void setScale(double left, double top, double width, double height) override
    {
        record(QStringLiteral("scale"), QStringLiteral("scale %1 %2 %3 %4").arg(left).arg(top).arg(width).arg(height));
    }
    void setPosition(double x, double y) override
    {
        record(QStringLiteral("position"), QStringLiteral("position %1 %2").arg(x).arg(y));
    }
    void setBold(bool on) override { record(QStringLiteral("bold"), QStringLiteral("bold %1").arg(on ? 1 : 0)); }
    void printLine(const QString &text) override
    {
        if (onLine)
            onLine();
        record(QStringLiteral("line"), QStringLiteral("line ") + text);
    }
    QString endDocument() override
    {
        record(QStringLiteral("end"), QStringLiteral("end"));
        return pdfPath;
    }

private:
    void record(const QString &op, const QString &call)
    {
        if (failing.contains(op))
            throw platform::SystemError(platform::ErrorKind::Other, QStringLiteral("Drucker nicht bereit"));
        calls << call;
    }
};

} // namespace parcelo::test
