#pragma once

// The colour of whiteboard content and annotation marks: red, green and blue,
// nominally 0…1, never checked or clamped. There is no alpha; a drawer that
// needs transparency applies it itself.

#include <QJsonValue>
#include <QtGlobal>

#include <cstddef>
#include <functional>

namespace rendivo {

struct WhiteboardColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    bool operator==(const WhiteboardColor&) const = default;

    // Strict: an object with the numbers "red", "green" and "blue"; no defaults.
    static WhiteboardColor fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

// Hashes agree with equality: 0 and -0 hash alike.
size_t qHash(const WhiteboardColor& color, size_t seed = 0) noexcept;

}  // namespace rendivo

template <>
struct std::hash<rendivo::WhiteboardColor> {
    size_t operator()(const rendivo::WhiteboardColor& color) const noexcept { return rendivo::qHash(color); }
};
