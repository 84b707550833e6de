#pragma once

#include "platform/ScreenSource.h"

namespace rendivo {

// Screen streams of an X11 display (see XcbScreenStream).
class XcbScreenSource : public ScreenSource {
public:
    // `displayName` empty: $DISPLAY.
    explicit XcbScreenSource(QString displayName = {});

    std::unique_ptr<ScreenStream> makeStream(const ScreenCaptureFilter& filter,
                                             const ScreenStreamConfiguration& configuration) override;

private:
    QString m_displayName;
};

}  // namespace rendivo
