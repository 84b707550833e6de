#pragma once

// The capture source of a take: a display or a window, each named by its
// identifier and the title shown to the user. Also what source switches and
// scenes hand around.

#include "model/Json.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include <cstdint>

namespace rendivo {

struct CaptureSourceSelection {
    enum class Kind { display, window };

    Kind kind = Kind::display;
    std::uint32_t id = 0;
    QString title;

    static CaptureSourceSelection display(std::uint32_t id, const QString& title) { return {Kind::display, id, title}; }
    static CaptureSourceSelection window(std::uint32_t id, const QString& title) { return {Kind::window, id, title}; }

    bool isDisplay() const { return kind == Kind::display; }
    bool isWindow() const { return kind == Kind::window; }

    // A display and a window with equal numbers and titles differ.
    bool operator==(const CaptureSourceSelection&) const = default;

    // {"display": {"id": n, "title": t}} or {"window": {...}}. Only those two
    // keys are looked at; unless exactly one is present, reading fails with
    // "Invalid number of keys found, expected one."
    static CaptureSourceSelection fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

// Combines the case, the identifier and the title, in that order.
size_t qHash(const CaptureSourceSelection& selection, size_t seed = 0) noexcept;

}  // namespace rendivo
