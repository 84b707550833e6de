/*
 * Answers track start and end times from a hash keyed by file name plus a media-type suffix. Two
 * paths with the same last component therefore share one entry.
 */
#include "platform/FakeTrackTimingReader.h"

#include <QFileInfo>

namespace rendivo {

QString FakeTrackTimingReader::key(const QString& path, MediaType type) {
    return QFileInfo(path).fileName() + (type == MediaType::video ? QStringLiteral("#video") : QStringLiteral("#audio"));
}

void FakeTrackTimingReader::set(const QString& fileName, MediaType type, Timing timing) {
    m_table.insert(key(fileName, type), timing);
}

std::optional<double> FakeTrackTimingReader::trackStartTime(const QString& path, MediaType type) const {
    // An unknown key yields a default Timing, so both times are empty.
    return m_table.value(key(path, type)).start;
}

std::optional<double> FakeTrackTimingReader::trackEndTime(const QString& path, MediaType type) const {
    return m_table.value(key(path, type)).end;
}

}  // namespace rendivo
