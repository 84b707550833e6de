/*
 * Wraps two TfliteInterpreter instances, the palm model and the landmark model, behind
 * HandModelRunner. The constructor loads each file, then checks its input shape and the element
 * count of each named output against the handmodel constants. Because of that check, the accessors
 * can hand out fixed-length spans over the interpreters' buffers without checking again. A caller
 * fills palmInput, calls runPalm, then reads palmRows and palmScores; the landmark side follows
 * the same order with its own three calls.
 */
#include "platform/TfliteHandModelRunner.h"

#include "model/Error.h"
#include "platform/HandRegion.h"
#include "platform/TfliteInterpreter.h"
#include "platform/TfliteModel.h"

#include <QStringList>

#include <functional>
#include <numeric>
#include <vector>

namespace rendivo {

using namespace handmodel;

namespace {

// Both models name their outputs alike, so one pair of tensor names serves boxes and landmarks,
// and another serves scores and presence; the interpreter that is asked tells them apart.
const QString kBoxesOutput = QStringLiteral("Identity");
const QString kScoresOutput = QStringLiteral("Identity_1");
const QString kLandmarksOutput = QStringLiteral("Identity");
const QString kPresenceOutput = QStringLiteral("Identity_1");

// A negative dimension counts as zero, so the whole count becomes 0 and fails any nonzero
// expectation. For example, {1, 4, 3} gives 12.
std::size_t elementCount(const std::vector<int>& shape) {
    return std::accumulate(shape.begin(), shape.end(), std::size_t{1},
                           [](std::size_t a, int b) { return a * static_cast<std::size_t>(std::max(b, 0)); });
}

// Refuses a model whose input or named outputs are not what the detector reads.
void checkShapes(const TfliteInterpreter& interpreter, const QString& path, int inputSize,
                 const std::vector<std::pair<QString, std::size_t>>& outputs) {
    // The detector writes one image of inputSize rows and columns with three float channels, batch
    // first.
    const std::vector<int> expectedInput{1, inputSize, inputSize, 3};
    if (interpreter.inputCount() != 1 || interpreter.inputShape(0) != expectedInput)
        throw Error(QStringLiteral("HandPose"), 2,
                    QStringLiteral("%1 does not take one %2 × %2 × 3 picture").arg(path).arg(inputSize));
    const QStringList names = interpreter.outputNames();
    for (const auto& [name, count] : outputs) {
        if (!names.contains(name) || elementCount(interpreter.outputShape(name)) != count)
            throw Error(QStringLiteral("HandPose"), 2,
                        QStringLiteral("%1 has no output \"%2\" of %3 values").arg(path, name).arg(count));
    }
}

std::unique_ptr<TfliteInterpreter> interpreterFor(const QString& path, const HandModelOptions& options) {
    try {
        return std::make_unique<TfliteInterpreter>(TfliteModel::load(path), options.threads);
    } catch (const Error& error) {
        // The reader's words, with the file they are about.
        if (error.errorDescription().contains(path))
            throw;
        throw Error(error.errorDomain(), error.errorCode(),
                    QStringLiteral("%1: %2").arg(path, error.errorDescription()));
    }
}

}  // namespace

TfliteHandModelRunner::TfliteHandModelRunner(const QString& modelFolder, HandModelOptions options) {
    // paths[0] is the palm model and paths[1] the landmark model, in the order modelPaths returns
    // them.
    const std::array<QString, 2> paths = modelPaths(modelFolder, options.variant);
    m_palm = interpreterFor(paths[0], options);
    // Palm rows hold kPalmRowValues values per anchor, and scores hold one value per anchor;
    // landmarks hold three values per point, and presence holds a single value.
    checkShapes(*m_palm, paths[0], kPalmInputSize,
                {{kBoxesOutput, std::size_t{kPalmAnchorCount} * kPalmRowValues}, {kScoresOutput, kPalmAnchorCount}});
    m_landmark = interpreterFor(paths[1], options);
    checkShapes(*m_landmark, paths[1], kLandmarkInputSize,
                {{kLandmarksOutput, std::size_t{kLandmarkCount} * 3}, {kPresenceOutput, 1}});
}

TfliteHandModelRunner::~TfliteHandModelRunner() = default;

std::array<QString, 2> TfliteHandModelRunner::modelPaths(const QString& modelFolder, HandModelVariant variant) {
    const QString size = variant == HandModelVariant::lite ? QStringLiteral("lite") : QStringLiteral("full");
    // For example, the lite variant in /models gives /models/palm_detection_lite.tflite and
    // /models/hand_landmark_lite.tflite.
    return {modelFolder + QStringLiteral("/palm_detection_%1.tflite").arg(size),
            modelFolder + QStringLiteral("/hand_landmark_%1.tflite").arg(size)};
}

std::span<float> TfliteHandModelRunner::palmInput() {
    // The span's length equals the input shape checked in the constructor, so writes through it
    // stay inside the tensor.
    return {m_palm->input(0), std::size_t{kPalmInputSize} * kPalmInputSize * 3};
}

void TfliteHandModelRunner::runPalm() { m_palm->invoke(); }

std::span<const float> TfliteHandModelRunner::palmRows() const {
    return {m_palm->output(kBoxesOutput), std::size_t{kPalmAnchorCount} * kPalmRowValues};
}

std::span<const float> TfliteHandModelRunner::palmScores() const {
    return {m_palm->output(kScoresOutput), std::size_t{kPalmAnchorCount}};
}

std::span<float> TfliteHandModelRunner::landmarkInput() {
    return {m_landmark->input(0), std::size_t{kLandmarkInputSize} * kLandmarkInputSize * 3};
}

void TfliteHandModelRunner::runLandmarks() { m_landmark->invoke(); }

std::span<const float> TfliteHandModelRunner::landmarks() const {
    return {m_landmark->output(kLandmarksOutput), std::size_t{kLandmarkCount} * 3};
}

// Reads the one value that the constructor checked the presence output to have.
float TfliteHandModelRunner::handPresence() const { return *m_landmark->output(kPresenceOutput); }

}  // namespace rendivo
