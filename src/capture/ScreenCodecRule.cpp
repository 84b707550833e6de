/*
 * Chooses a screen segment's codec by load: HEVC's cost per pixel times the pixel rate, plus the
 * rest of the take's load, is weighed against 60 % of the usable cores, and H.264 is chosen when
 * the sum passes that limit. The shorter overloads use the default costs and no other work;
 * chooseAndLog takes this process's usable cores and logs the figures behind its choice.
 */
#include "capture/ScreenCodecRule.h"

#include "model/LogCategories.h"
#include "platform/CpuCount.h"

#include <algorithm>

namespace rendivo {

namespace {

// Negative sizes or rates count as zero, so the load never comes out negative.
double pixelRate(int width, int height, int frameRate) {
    return double(std::max(0, width)) * double(std::max(0, height)) * double(std::max(0, frameRate));
}

}  // namespace

double ScreenCodecRule::OtherWork::loadCores() const {
    return cameraCpuSecondsPerPixel * pixelRate(cameraWidth, cameraHeight, cameraFrameRate) +
           kAudioTrackCores * std::max(0, audioTracks);
}

ScreenCodecRule::Decision ScreenCodecRule::choose(int width, int height, int frameRate, int usableCores) {
    return choose(width, height, frameRate, usableCores, Costs{}, 0);
}

ScreenCodecRule::Decision ScreenCodecRule::choose(int width, int height, int frameRate, int usableCores,
                                                  const Costs& costs, double otherLoadCores) {
    Decision decision;
    // At least one core, so the limit is never zero.
    decision.usableCores = std::max(1, usableCores);
    decision.expectedLoadCores = costs.hevcCpuSecondsPerPixel * pixelRate(width, height, frameRate);
    decision.otherLoadCores = std::max(0.0, otherLoadCores);
    // The limit must be strictly passed. At 1920x1080@30 with default costs, HEVC needs 62 208 000
    // × 30e-9 ≈ 1.87 cores, so two cores (limit 1.2) give H.264 and four cores (limit 2.4) give
    // HEVC. A load exactly at the limit stays HEVC.
    decision.codec = decision.expectedLoadCores + decision.otherLoadCores > kMaxShareOfCores * decision.usableCores
                         ? VideoCodec::H264
                         : VideoCodec::HEVC;
    return decision;
}

VideoCodec ScreenCodecRule::chooseAndLog(int width, int height, int frameRate) {
    return chooseAndLog(width, height, frameRate, Costs{}, OtherWork{});
}

VideoCodec ScreenCodecRule::chooseAndLog(int width, int height, int frameRate, const Costs& costs,
                                         const OtherWork& other) {
    const Decision decision = choose(width, height, frameRate, usableCpuCount(), costs, other.loadCores());
    const QString figures =
        QStringLiteral("%1 for the rest of the take (limit %2 %); HEVC %3 ns per pixel (%4), H.264 %5 ns per pixel (%6)")
            .arg(decision.otherLoadCores, 0, 'f', 2)
            .arg(kMaxShareOfCores * 100, 0, 'f', 0)
            .arg(costs.hevcCpuSecondsPerPixel * 1e9, 0, 'f', 1)
            .arg(costs.hevcMeasured ? QStringLiteral("measured") : QStringLiteral("default"))
            .arg(costs.h264CpuSecondsPerPixel * 1e9, 0, 'f', 1)
            .arg(costs.h264Measured ? QStringLiteral("measured") : QStringLiteral("default"));
    if (decision.codec == VideoCodec::H264)
        qCInfo(log::capture, "Screen codec H.264 for %dx%d@%d: HEVC would need %.2f of %d usable cores with %s", width,
               height, frameRate, decision.expectedLoadCores, decision.usableCores, qUtf8Printable(figures));
    else
        qCInfo(log::capture, "Screen codec HEVC for %dx%d@%d: expected load %.2f of %d usable cores with %s", width,
               height, frameRate, decision.expectedLoadCores, decision.usableCores, qUtf8Printable(figures));
    return decision.codec;
}

}  // namespace rendivo
