#include "capture/ScreenCodecRule.h"

#include "model/LogCategories.h"
#include "platform/CpuCount.h"

#include <algorithm>

namespace rendivo {

ScreenCodecRule::Decision ScreenCodecRule::choose(int width, int height, int frameRate, int usableCores) {
    Decision decision;
    decision.usableCores = std::max(1, usableCores);
    decision.expectedLoadCores = kHevcCpuSecondsPerPixel * double(std::max(0, width)) * double(std::max(0, height)) *
                                 double(std::max(0, frameRate));
    decision.codec = decision.expectedLoadCores > kMaxShareOfCores * decision.usableCores ? VideoCodec::H264
                                                                                           : VideoCodec::HEVC;
    return decision;
}

VideoCodec ScreenCodecRule::chooseAndLog(int width, int height, int frameRate) {
    const Decision decision = choose(width, height, frameRate, usableCpuCount());
    if (decision.codec == VideoCodec::H264)
        qCInfo(log::capture,
               "Screen codec H.264 for %dx%d@%d: HEVC would need %.2f of %d usable cores (limit %.0f %%)", width,
               height, frameRate, decision.expectedLoadCores, decision.usableCores, kMaxShareOfCores * 100);
    else
        qCInfo(log::capture, "Screen codec HEVC for %dx%d@%d: expected load %.2f of %d usable cores", width, height,
               frameRate, decision.expectedLoadCores, decision.usableCores);
    return decision.codec;
}

}  // namespace rendivo
