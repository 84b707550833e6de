/*
 * Loads each installed hand model file named in kHandModelCases, checks its operator counts and
 * declared input and output shapes, and runs it on a fixed synthetic picture to compare results
 * across repeated runs, thread counts and reference kernels. The other two tests feed truncated
 * and byte-flipped copies to TfliteModel::fromBytes, and each copy must either throw Error or run
 * through invoke. Every test is instantiated once per case, and SetUp skips it when the file is
 * not in kHandModelFolder.
 */
#include "model/Error.h"
#include "platform/TfliteInterpreter.h"
#include "platform/TfliteModel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

using namespace rendivo;

namespace {

// Where scripts/setup installs the models of @mediapipe/hands.
#ifdef RENDIVO_HAND_MODEL_DIR
const QString kHandModelFolder = QStringLiteral(RENDIVO_HAND_MODEL_DIR);
#else
const QString kHandModelFolder = QStringLiteral("/usr/local/share/rendivo/hand-models/0.4.1675469240");
#endif

// One model file under kHandModelFolder, with its expected input shape, its output names with
// their shapes in the order outputNames must list them, and the exact counts operatorCounts must
// return.
struct HandModelCase {
    const char* file;
    std::vector<int> input;
    std::vector<std::pair<const char*, std::vector<int>>> outputs;
    std::map<QString, int> operators;
};

// The two landmark models differ only in ADD and MAX_POOL_2D. A maxPools of 0 leaves the key out,
// because the map must compare equal to operatorCounts and an entry of 0 would not match a map
// that lacks the key.
std::map<QString, int> landmarkOperators(int adds, int maxPools) {
    std::map<QString, int> ops{{QStringLiteral("DEQUANTIZE"), 102}, {QStringLiteral("CONV_2D"), 31},
                               {QStringLiteral("DEPTHWISE_CONV_2D"), 16}, {QStringLiteral("ADD"), adds},
                               {QStringLiteral("MEAN"), 1}, {QStringLiteral("FULLY_CONNECTED"), 4},
                               {QStringLiteral("LOGISTIC"), 2}};
    if (maxPools > 0)
        ops[QStringLiteral("MAX_POOL_2D")] = maxPools;
    return ops;
}

// Only these five counts differ between the full and lite palm models; the other five are shared.
std::map<QString, int> palmOperators(int dequantize, int conv, int prelu, int depthwise, int add) {
    return {{QStringLiteral("DEQUANTIZE"), dequantize}, {QStringLiteral("CONV_2D"), conv}, {QStringLiteral("PRELU"), prelu},
            {QStringLiteral("DEPTHWISE_CONV_2D"), depthwise}, {QStringLiteral("ADD"), add},
            {QStringLiteral("MAX_POOL_2D"), 4}, {QStringLiteral("PAD"), 3}, {QStringLiteral("RESIZE_BILINEAR"), 2},
            {QStringLiteral("RESHAPE"), 4}, {QStringLiteral("CONCATENATION"), 2}};
}

const std::vector<std::pair<const char*, std::vector<int>>> kLandmarkOutputs{
    {"Identity", {1, 63}}, {"Identity_1", {1, 1}}, {"Identity_2", {1, 1}}, {"Identity_3", {1, 63}}};
// The first palm output holds 18 values for each of 2016 rows, and the second holds one value per
// row.
const std::vector<std::pair<const char*, std::vector<int>>> kPalmOutputs{{"Identity", {1, 2016, 18}},
                                                                         {"Identity_1", {1, 2016, 1}}};

const HandModelCase kHandModelCases[] = {
    {"hand_landmark_full.tflite", {1, 224, 224, 3}, kLandmarkOutputs, landmarkOperators(9, 0)},
    {"hand_landmark_lite.tflite", {1, 224, 224, 3}, kLandmarkOutputs, landmarkOperators(10, 1)},
    {"palm_detection_full.tflite", {1, 192, 192, 3}, kPalmOutputs, palmOperators(133, 35, 31, 28, 30)},
    {"palm_detection_lite.tflite", {1, 192, 192, 3}, kPalmOutputs, palmOperators(113, 30, 26, 23, 25)},
};

// Makes the bytes from `from` on unreadable to AddressSanitizer (where it
// runs), so that a cut copy needs no allocation of its own.
void hideFrom(const QByteArray& bytes, qsizetype from) {
#if defined(__SANITIZE_ADDRESS__)
    __asan_poison_memory_region(bytes.constData() + from, std::size_t(bytes.size() - from));
#else
    Q_UNUSED(bytes);
    Q_UNUSED(from);
#endif
}

void showAll(const QByteArray& bytes) {
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(bytes.constData(), std::size_t(bytes.size()));
#else
    Q_UNUSED(bytes);
#endif
}

// Lets gtest print a case as its file name in failure messages.
void PrintTo(const HandModelCase& c, std::ostream* os) { *os << c.file; }

// A smooth picture with some texture, in 0…1 as the models expect.
void fillPicture(TfliteInterpreter& interpreter) {
    // Writes shape[1] × shape[2] × 3 floats row by row with channels innermost, assuming batch 1
    // and three channels. Seed 7 gives the same noise on every call. The sine term spans 0.1…0.9
    // and the noise adds 0…0.1.
    const std::vector<int> shape = interpreter.inputShape(0);
    float* in = interpreter.input(0);
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> noise(0.0f, 0.1f);
    for (int y = 0; y < shape[1]; ++y)
        for (int x = 0; x < shape[2]; ++x)
            for (int c = 0; c < 3; ++c)
                *in++ = std::clamp(0.5f + 0.4f * std::sin(0.05f * float(x * (c + 1)) + 0.03f * float(y)) + noise(engine),
                                   0.0f, 1.0f);
}

// Copies every output into a vector sized by the product of its shape: {1, 2016, 18} gives 36288
// floats. The vectors are keyed by name, so runs from different interpreters compare with ==.
std::map<QString, std::vector<float>> runModel(TfliteInterpreter& interpreter) {
    fillPicture(interpreter);
    interpreter.invoke();
    std::map<QString, std::vector<float>> outputs;
    for (const QString& name : interpreter.outputNames()) {
        std::size_t count = 1;
        for (const int dim : interpreter.outputShape(name))
            count *= std::size_t(dim);
        const float* data = interpreter.output(name);
        outputs[name] = std::vector<float>(data, data + count);
    }
    return outputs;
}

class TfliteHandModelTest : public ::testing::TestWithParam<HandModelCase> {
protected:
    void SetUp() override {
        m_path = kHandModelFolder + QLatin1Char('/') + QLatin1String(GetParam().file);
        // Skips rather than fails, so machines without the installed models still pass.
        if (!QFileInfo::exists(m_path))
            GTEST_SKIP() << "the hand models are not installed in " << kHandModelFolder.toStdString()
                         << "; scripts/setup installs them";
    }
    QString m_path;
};

TEST_P(TfliteHandModelTest, ListsExactlyItsOperatorsAndDeclaredShapes) {
    const auto model = TfliteModel::load(m_path);
    EXPECT_EQ(model->operatorCounts(), GetParam().operators);
    TfliteInterpreter interpreter(model);
    ASSERT_EQ(interpreter.inputCount(), 1);
    EXPECT_EQ(interpreter.inputShape(0), GetParam().input);
    QStringList names;
    for (const auto& [name, shape] : GetParam().outputs) {
        names << QLatin1String(name);
        EXPECT_EQ(interpreter.outputShape(QLatin1String(name)), shape) << name;
    }
    // Compared as lists, so the outputs must come in the case's order, not just as the same set.
    EXPECT_EQ(interpreter.outputNames(), names);
}

TEST_P(TfliteHandModelTest, GivesFiniteOutputsThatAgreeAcrossRunsThreadsAndKernels) {
    const auto model = TfliteModel::load(m_path);
    TfliteInterpreter one(model, 1);
    const auto first = runModel(one);
    // The second run on the same interpreter and the two-thread run must match bit for bit; only
    // the reference kernels get a tolerance.
    EXPECT_EQ(runModel(one), first) << "a second run differs";
    TfliteInterpreter two(model, 2);
    EXPECT_EQ(runModel(two), first) << "two threads differ from one";
    for (const auto& [name, values] : first) {
        for (const float v : values)
            ASSERT_TRUE(std::isfinite(v)) << name.toStdString();
    }
    TfliteInterpreter reference(model, 1, TfliteInterpreter::Kernels::reference);
    const auto expected = runModel(reference);
    for (const auto& [name, values] : first) {
        const std::vector<float>& want = expected.at(name);
        // Relative to the output's own scale, so that values near zero are not held to more digits than it has.
        float scale = 0;
        for (const float v : want)
            scale = std::max(scale, std::abs(v));
        // The tolerance is 1e-4 times the larger of |want[i]| and the output's largest magnitude.
        // With a peak of 50, a value of 0.002 may be off by 0.005.
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_NEAR(values[i], want[i], 1e-4 * std::max(std::abs(want[i]), scale)) << name.toStdString() << " " << i;
    }
}

TEST_P(TfliteHandModelTest, RefusesOrRunsCopiesCutAtEveryKibibyte) {
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    int refused = 0;
    // Cuts at 0, 1024, 2048, … below the full size, and at least one cut must be refused.
    for (qsizetype size = 0; size < bytes.size(); size += 1024) {
        hideFrom(bytes, size);
        try {
            // QByteArray::fromRawData views the first size bytes without copying, and hideFrom has
            // poisoned the rest, so a read past the cut trips AddressSanitizer. The model and
            // interpreter are destroyed at the end of the try, before showAll runs.
            TfliteInterpreter interpreter(TfliteModel::fromBytes(QByteArray::fromRawData(bytes.constData(), size)));
            interpreter.invoke();
        } catch (const Error&) {
            ++refused;
        }
        showAll(bytes);
    }
    EXPECT_GT(refused, 0);
}

// A hundred flipped copies over the four models: each one that loads is run
// whole, which is what costs (seconds under AddressSanitizer).
TEST_P(TfliteHandModelTest, RefusesOrRunsCopiesWithFlippedBytes) {
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Seeded from the file size, so each model gets its own fixed flip positions on every run.
    std::mt19937 engine(1675 + unsigned(bytes.size()));
    for (int copy = 0; copy < 25; ++copy) {
        // A fresh deep copy each time, so flips do not pile up across copies.
        QByteArray damaged(bytes.constData(), bytes.size());
        for (int f = 0; f < 8; ++f)
            damaged[qsizetype(engine() % std::uint32_t(damaged.size()))] ^= char(1 + engine() % 255);
        // Either outcome passes; only another exception type or a crash fails the test.
        try {
            TfliteInterpreter interpreter(TfliteModel::fromBytes(damaged));
            interpreter.invoke();
        } catch (const Error&) {
        }
    }
}

// Names each instance by the file's base name, such as hand_landmark_full.
INSTANTIATE_TEST_SUITE_P(HandModels, TfliteHandModelTest, ::testing::ValuesIn(kHandModelCases),
                         [](const auto& info) { return QFileInfo(QLatin1String(info.param.file)).baseName().toStdString(); });

}  // namespace
