#pragma once

#include <QDateTime>
#include <QString>

namespace rendivo {

// The clock text of a time in seconds: "m:ss" below an hour, else "h:mm:ss".
// Negative and NaN times print as 0:00. A time too large for a 64-bit count
// of seconds (or +∞) prints as that largest count, never overflowing.
QString formatTime(double seconds);

// formatTime followed by "." and the tenths digit, truncated (59.96 → 0:59.9).
QString formatTimeTenths(double seconds);

// "Recording yyyy-MM-dd at HH.mm.ss" in the system's time zone, with ASCII
// digits and a 24-hour clock whatever the user's locale.
QString defaultRecordingName(const QDateTime& date);

}  // namespace rendivo
