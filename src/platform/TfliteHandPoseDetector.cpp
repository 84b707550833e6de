/*
 * Turns BGRA video frames into hand joints with two models. detect reuses the region tracked from
 * the previous frame; without one, it letterboxes the whole frame into the palm model and derives
 * a region from the first palm left after suppression. That region is cut out into the landmark
 * model, whose points are mapped back to the frame, kept as the next frame's region and reported
 * as normalised joints. Any failure clears the tracking, so the next frame starts from the palm
 * model again. The constructors report load or warm-up failures through availability instead of
 * throwing.
 */
#include "platform/TfliteHandPoseDetector.h"

#include "model/Error.h"
#include "platform/TfliteHandModelRunner.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <utility>

namespace rendivo {

using namespace handmodel;

namespace {

// Code 1 in the HandPose domain; the runner uses code 2 for model files it cannot use.
Error handPoseError(const QString& description) { return Error(QStringLiteral("HandPose"), 1, description); }

// The frame's pixels as an image without a copy; its alpha byte is ignored.
QImage frameImage(const VideoFrame& frame) {
    if (!frame.isValid() || frame.format != PixelFormat::BGRA)
        throw handPoseError(QStringLiteral("the hand-pose detector takes BGRA frames"));
    // Format_RGB32 is one 0xffRRGGBB word per pixel, which in little-endian memory has the B, G,
    // R, A byte order of BGRA. The image only wraps the plane, so the frame must outlive it.
    return QImage(frame.planes[0].data, frame.width, frame.height, frame.planes[0].stride, QImage::Format_RGB32);
}

// Draws `frame` through `frameToInput` into a square of `size` on black and
// hands it over as RGB 0…1.
void fillModelInput(const QImage& frame, const QTransform& frameToInput, int size, std::span<float> input) {
    QImage square(size, size, QImage::Format_RGB32);
    // Parts of the square that the frame does not cover, such as a letterbox's bars, stay black.
    square.fill(Qt::black);
    {
        // The painter is scoped so that it finishes drawing before the pixels are read.
        QPainter painter(&square);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(frameToInput);
        painter.drawImage(QPointF(0, 0), frame);
    }
    // Checked before any value is written, so a short input span is never overrun.
    if (input.size() < static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3)
        throw handPoseError(QStringLiteral("a hand model's input is smaller than %1 × %1 × 3").arg(size));
    float* out = input.data();
    for (int y = 0; y < size; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(square.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            *out++ = static_cast<float>(qRed(row[x])) / 255.0f;
            *out++ = static_cast<float>(qGreen(row[x])) / 255.0f;
            *out++ = static_cast<float>(qBlue(row[x])) / 255.0f;
        }
    }
}

// A region with NaN or infinite geometry, or without a positive side, would give a meaningless
// crop transform.
bool isUsable(const HandRegion& region) {
    return std::isfinite(region.center.x()) && std::isfinite(region.center.y()) && std::isfinite(region.rotation) &&
           std::isfinite(region.side) && region.side > 0;
}

// The landmarks' indices of the joints the system reads.
struct JointLandmark {
    HandJointName joint;
    int landmark;
};
// Only these 14 landmark points become joints; points such as 1–3 and 7 are skipped here.
constexpr std::array<JointLandmark, 14> kJointLandmarks{{
    {HandJointName::wrist, 0},
    {HandJointName::thumbTip, 4},
    {HandJointName::indexMCP, 5},
    {HandJointName::indexPIP, 6},
    {HandJointName::indexTip, 8},
    {HandJointName::middleMCP, 9},
    {HandJointName::middlePIP, 10},
    {HandJointName::middleTip, 12},
    {HandJointName::ringMCP, 13},
    {HandJointName::ringPIP, 14},
    {HandJointName::ringTip, 16},
    {HandJointName::littleMCP, 17},
    {HandJointName::littlePIP, 18},
    {HandJointName::littleTip, 20},
}};

}  // namespace

TfliteHandPoseDetector::TfliteHandPoseDetector(const QString& modelFolder, HandModelOptions options) {
    for (const QString& path : TfliteHandModelRunner::modelPaths(modelFolder, options.variant)) {
        // A missing file gives a plain reason without trying to load anything.
        if (!QFileInfo(path).isFile()) {
            m_availability = {false, QStringLiteral("Hand model file %1 is missing").arg(path)};
            return;
        }
    }
    try {
        m_runner = std::make_unique<TfliteHandModelRunner>(modelFolder, options);
        // The warm-up runs detect once, so a model that fails on its first run is caught here
        // rather than on the first real frame.
        warmUp();
        m_availability = {true, {}};
    } catch (const std::exception& error) {
        // Without a runner, detect returns no joints.
        m_runner.reset();
        m_availability = {false, QStringLiteral("Hand models cannot be used: %1").arg(QString::fromUtf8(error.what()))};
    }
}

TfliteHandPoseDetector::TfliteHandPoseDetector(std::unique_ptr<HandModelRunner> runner) : m_runner(std::move(runner)) {
    try {
        warmUp();
        m_availability = {true, {}};
    } catch (const std::exception& error) {
        m_runner.reset();
        m_availability = {false, QString::fromUtf8(error.what())};
    }
}

TfliteHandPoseDetector::~TfliteHandPoseDetector() = default;

HandPoseAvailability TfliteHandPoseDetector::availability() const { return m_availability; }

QString TfliteHandPoseDetector::defaultModelFolder() { return QStringLiteral(RENDIVO_HAND_MODEL_DIR); }

HandPoseDetectorFactory TfliteHandPoseDetector::factory(QString modelFolder, HandModelOptions options) {
    // Each call makes a fresh detector, so every caller gets its own interpreters and tracking
    // state; the folder and options are copied into the lambda.
    return [modelFolder = std::move(modelFolder), options]() -> std::unique_ptr<HandPoseDetector> {
        return std::make_unique<TfliteHandPoseDetector>(modelFolder, options);
    };
}

void TfliteHandPoseDetector::warmUp() {
    // The blank frame's outcome says nothing of the next real frame.
    detect(VideoFrame::allocate(PixelFormat::BGRA, kWarmUpWidth, kWarmUpHeight));
    m_tracked.reset();
}

std::optional<PalmDetection> TfliteHandPoseDetector::findPalm(const VideoFrame& frame) {
    const PalmLetterbox letterbox = PalmLetterbox::forFrame(frame.width, frame.height);
    // Maps frame pixels into the palm input: the scale is applied first, then the offset. For
    // example, with scale 0.5 and offset (0, 10), the frame point (100, 100) lands at (50, 60).
    const QTransform frameToInput = QTransform::fromTranslate(letterbox.offset.x(), letterbox.offset.y())
                                        .scale(letterbox.scale, letterbox.scale);
    fillModelInput(frameImage(frame), frameToInput, kPalmInputSize, m_runner->palmInput());
    m_runner->runPalm();
    const std::vector<PalmDetection> palms =
        suppressPalmDetections(decodePalmDetections(m_runner->palmRows(), m_runner->palmScores(), letterbox));
    if (palms.empty())
        return std::nullopt;
    // Only the first detection after suppression is followed; any other hand is ignored.
    return palms.front();
}

HandJoints TfliteHandPoseDetector::detect(const VideoFrame& frame) {
    // An unavailable detector returns no joints rather than throwing.
    if (!m_runner)
        return {};
    // The frame is checked before the tracked region is taken, so a wrong format throws without
    // losing the tracking.
    const QImage image = frameImage(frame);
    // Whatever fails below loses the hand: the next frame looks for a palm again.
    std::optional<HandRegion> region = std::exchange(m_tracked, std::nullopt);
    if (!region) {
        const std::optional<PalmDetection> palm = findPalm(frame);
        if (!palm)
            return {};
        region = handRegionFromPalm(*palm);
    }
    if (!isUsable(*region))
        return {};
    fillModelInput(image, region->frameToCrop(), kLandmarkInputSize, m_runner->landmarkInput());
    m_runner->runLandmarks();
    const float presence = m_runner->handPresence();
    const std::span<const float> values = m_runner->landmarks();
    // The negated comparison also rejects a NaN presence.
    if (!(presence >= kPresenceThreshold) || values.size() < static_cast<std::size_t>(kLandmarkCount) * 3)
        return {};
    std::array<QPointF, kLandmarkCount> points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The first two values of each triple go through the region's toFrame; the third is not
        // used.
        points[i] = region->toFrame(QPointF(values[3 * i], values[3 * i + 1]));
        if (!std::isfinite(points[i].x()) || !std::isfinite(points[i].y()))
            return {};
    }
    // Only a usable region is kept, so a degenerate hand shape ends the tracking while this
    // frame's joints are still reported.
    if (const HandRegion next = handRegionFromLandmarks(points); isUsable(next))
        m_tracked = next;
    HandJoints joints;
    // Presence, capped at 1, becomes every joint's confidence.
    const float confidence = std::min(presence, 1.0f);
    for (const JointLandmark& pair : kJointLandmarks) {
        const QPointF p = points[static_cast<std::size_t>(pair.landmark)];
        // Normalised to 0…1, with y flipped so that it grows upward: in a 1920 × 1080 frame, pixel
        // (480, 270) becomes (0.25, 0.75).
        joints[pair.joint] = {QPointF(p.x() / frame.width, 1.0 - p.y() / frame.height), confidence};
    }
    return joints;
}

}  // namespace rendivo
