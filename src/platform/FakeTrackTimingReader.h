#pragma once

#include "platform/TrackTimingReader.h"

#include <QHash>

namespace rendivo {

// Track timing from a table: (file name, media type) -> start and end.
// Paths are matched by their last component.
class FakeTrackTimingReader final : public TrackTimingReader {
public:
    struct Timing {
        std::optional<double> start;
        std::optional<double> end;
    };

    void set(const QString& fileName, MediaType type, Timing timing);

    std::optional<double> trackStartTime(const QString& path, MediaType type) const override;
    std::optional<double> trackEndTime(const QString& path, MediaType type) const override;

private:
    static QString key(const QString& path, MediaType type);
    QHash<QString, Timing> m_table;
};

}  // namespace rendivo
