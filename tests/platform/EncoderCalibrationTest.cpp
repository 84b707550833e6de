#include "platform/EncoderCalibration.h"

#include "model/Error.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>

using namespace rendivo;

namespace {

MovieWriter::VideoTrack calibrationTrack(VideoCodec codec, int width, int height) {
    MovieWriter::VideoTrack track;
    track.width = width;
    track.height = height;
    track.frameRate = 30;
    track.codec = codec;
    track.bitrateBps = 1'000'000;
    track.maxKeyFrameInterval = 60;
    return track;
}

// Both encoders really run on a tiny picture: they cost some CPU per pixel,
// and the scratch file is gone afterwards.
TEST(EncoderCalibration, MeasuresEachEncoderAndLeavesNoFile) {
    QTemporaryDir dir;
    for (const VideoCodec codec : {VideoCodec::HEVC, VideoCodec::H264}) {
        const double cost = EncoderCalibration::cpuSecondsPerPixel(calibrationTrack(codec, 96, 64), dir.path(), 8);
        EXPECT_TRUE(std::isfinite(cost)) << int(codec);
        EXPECT_GT(cost, 0.0) << int(codec);
        EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries)) << int(codec);
    }
}

// Settings no encoder takes and a folder that cannot be written to are
// errors, not figures.
TEST(EncoderCalibration, FailsOnSettingsOrAFolderItCannotUse) {
    QTemporaryDir dir;
    EXPECT_THROW(EncoderCalibration::cpuSecondsPerPixel(calibrationTrack(VideoCodec::H264, 8, 8), dir.path(), 4), Error);
    EXPECT_THROW(EncoderCalibration::cpuSecondsPerPixel(calibrationTrack(VideoCodec::H264, 96, 64), dir.path(), 0),
                 Error);
    EXPECT_THROW(EncoderCalibration::cpuSecondsPerPixel(calibrationTrack(VideoCodec::H264, 96, 64),
                                                        dir.filePath(QStringLiteral("missing/folder")), 4),
                 Error);
}

}  // namespace
