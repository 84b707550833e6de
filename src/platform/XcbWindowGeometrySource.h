#pragma once

#include "platform/WindowGeometrySource.h"

#include <QString>

#include <memory>

namespace rendivo {

// Window bounds read from the X server on a connection of its own: the
// window's inside area translated to root coordinates. A destroyed window
// (or a display that cannot be reached) is missing; an unmapped one still
// has its bounds.
class XcbWindowGeometrySource : public WindowGeometrySource {
public:
    // `displayName` empty: the DISPLAY environment variable.
    explicit XcbWindowGeometrySource(QString displayName = {});
    ~XcbWindowGeometrySource() override;

    std::optional<QRectF> windowBounds(std::uint32_t windowID) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace rendivo
