#pragma once

#include "platform/ShareableContent.h"

#include <QHashFunctions>
#include <QRectF>
#include <QString>

#include <cstdint>

namespace rendivo {

// One capturable display. Identified by `id` alone: equality and hashing
// look at nothing else.
struct DisplaySource {
    uint32_t id = 0;
    ShareableDisplay display;  // the platform's display, for building capture filters
    QString name;              // the screen's name, or "Display <id>" when no screen matches
    QRectF pointFrame;         // points, global coordinates
    double scaleFactor = 2.0;  // the matching screen's, or 2 when none matches

    friend bool operator==(const DisplaySource& a, const DisplaySource& b) { return a.id == b.id; }
};

inline size_t qHash(const DisplaySource& source, size_t seed = 0) noexcept { return ::qHash(source.id, seed); }

}  // namespace rendivo
