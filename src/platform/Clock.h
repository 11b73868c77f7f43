// SPDX-License-Identifier: MIT
// The clock as an interface, so that tests can set the date and the time of day
// (the notice box's 20-second rule counts seconds since midnight).
#pragma once

#include <QDateTime>

namespace parcelo::platform {

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Whole seconds since local midnight.
    int secondsSinceMidnight() const { return now().time().msecsSinceStartOfDay() / 1000; }
    // Today as "dd-mm-yy", the form of every stored date.
    QString storedDate() const { return now().date().toString(QStringLiteral("dd-MM-yy")); }
    // The time of day as hh:mm:ss on the 24-hour clock.
    QString timeOfDay() const { return now().time().toString(QStringLiteral("HH:mm:ss")); }
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until it is set or advanced.
class ManualClock : public Clock
{
public:
    explicit ManualClock(QDateTime t = QDateTime(QDate(1995, 3, 7), QTime(10, 0, 0))) : m_now(std::move(t)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &t) { m_now = t; }
    void advanceSeconds(qint64 s) { m_now = m_now.addSecs(s); }

private:
    QDateTime m_now;
};

} // namespace parcelo::platform
