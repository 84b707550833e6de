#pragma once

#include "model/CaptureSourceInfo.h"

#include <QSizeF>

namespace rendivo {

// How the editor's preview is composed, whatever the export settings say:
// at the 1080p size rule and at the recorded rate held within 24…60.
class PreviewRules {
public:
    static constexpr int kSlowestRate = 24;
    static constexpr int kFastestRate = 60;

    static int frameRate(const CaptureSourceInfo& source);
    static QSizeF renderSize(const CaptureSourceInfo& source);
};

}  // namespace rendivo
