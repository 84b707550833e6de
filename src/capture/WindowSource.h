#pragma once

#include "model/CaptureSourceSelection.h"
#include "platform/ShareableContent.h"

#include <QHashFunctions>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

namespace rendivo {

// One capturable window of another program. Identified by `id` alone:
// equality and hashing look at nothing else.
struct WindowSource {
    uint32_t id = 0;
    ShareableWindow window;  // the platform's window
    QString title;           // empty when the window has none
    QString applicationName;
    // A name of the owning program that survives a relaunch (the WM_CLASS
    // instance); scenes match saved windows by it.
    std::optional<QString> bundleIdentifier;
    // The owning process: what tells the program's own windows apart.
    std::optional<qint64> processID;
    QRectF frame;              // points, global, origin at the top left of the primary display
    double scaleFactor = 2.0;  // of the screen that shows most of the window, 2 when none does

    // The window's label: the application name, " — " and the title; only the
    // application name when the title is empty.
    QString displayName() const;
    // The window case of a capture source, titled with `displayName`.
    CaptureSourceSelection selection() const;

    friend bool operator==(const WindowSource& a, const WindowSource& b) { return a.id == b.id; }
};

inline size_t qHash(const WindowSource& source, size_t seed = 0) noexcept { return ::qHash(source.id, seed); }

}  // namespace rendivo
