#pragma once

#include "platform/ScreenStream.h"

#include <memory>

namespace rendivo {

// The platform's screen: makes capture streams for a filter. Injected into
// the screen capture service; tests hand in FakeScreenSource.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;

    // A stream that is not started yet. Does not fail; problems with the
    // filter surface when the stream starts.
    virtual std::unique_ptr<ScreenStream> makeStream(const ScreenCaptureFilter& filter,
                                                     const ScreenStreamConfiguration& configuration) = 0;
};

}  // namespace rendivo
