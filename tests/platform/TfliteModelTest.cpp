/*
 * Tests TfliteModel and TfliteInterpreter on models built in memory by writeTestModel. It checks
 * halfToFloat bit for bit and runs a dequantize, convolution and add model against naiveConv. It
 * also checks that missing files, truncated or flipped bytes, an unsupported operator or
 * activation, and a wrong declared shape end in Error with a description naming the cause. Most
 * reader tests share the layout from convThenAdd and vary one field at a time.
 */
#include "TfliteNaiveOps.h"
#include "TfliteTestModel.h"

#include "model/Error.h"
#include "platform/TfliteInterpreter.h"
#include "platform/TfliteModel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <random>

using namespace rendivo;
using namespace rendivo::tflite_test;

namespace {

struct HalfCase {
    const char* name;
    std::uint16_t half;
    float expected;
};

const HalfCase kHalfCases[] = {
    {"PositiveZero", 0x0000, 0.0f},
    {"NegativeZero", 0x8000, -0.0f},
    {"One", 0x3c00, 1.0f},
    {"MinusTwo", 0xc000, -2.0f},
    {"OneThird", 0x3555, 0.333251953125f},
    {"LargestNormal", 0x7bff, 65504.0f},
    {"SmallestNormal", 0x0400, 6.103515625e-05f},
    {"SmallestSubnormal", 0x0001, 5.9604644775390625e-08f},
    {"LargestSubnormal", 0x03ff, 6.097555160522461e-05f},
    {"NegativeSubnormal", 0x8200, -3.0517578125e-05f},
    {"PositiveInfinity", 0x7c00, std::numeric_limits<float>::infinity()},
    {"NegativeInfinity", 0xfc00, -std::numeric_limits<float>::infinity()},
};

TEST(TfliteHalfToFloat, ConvertsExactlyIncludingZerosSubnormalsAndInfinities) {
    for (const HalfCase& c : kHalfCases) {
        SCOPED_TRACE(c.name);
        const float got = TfliteInterpreter::halfToFloat(c.half);
        std::uint32_t gotBits, wantBits;
        std::memcpy(&gotBits, &got, 4);
        std::memcpy(&wantBits, &c.expected, 4);
        // Compares bits rather than using ==, so that -0.0 is told apart from 0.0.
        EXPECT_EQ(gotBits, wantBits) << got << " for " << c.expected;
    }
}

TEST(TfliteHalfToFloat, KeepsNaNWithItsSign) {
    // NaN never equals itself, so it is checked with isnan and signbit.
    EXPECT_TRUE(std::isnan(TfliteInterpreter::halfToFloat(0x7e00)));
    EXPECT_TRUE(std::isnan(TfliteInterpreter::halfToFloat(0x7c01)));
    const float negative = TfliteInterpreter::halfToFloat(0xfe00);
    EXPECT_TRUE(std::isnan(negative));
    EXPECT_TRUE(std::signbit(negative));
}

// A convolution whose FLOAT16 filter comes through DEQUANTIZE, then ADD of a
// per-channel constant: the layout the hand models use.
struct ConvAddModel {
    TestModelLayout layout;
    std::vector<float> input;
    std::vector<float> expected;
};

// A 1 × 5 × 4 × 2 input and a 3 × 3 × 3 × 2 filter give a 1 × 5 × 4 × 3 output. The expected
// values clamp each sum to 0…6, which is worked out for the default fusedActivation; other values
// only serve tests that expect refusal.
ConvAddModel convThenAdd(int fusedActivation = 3) {
    ConvAddModel m;
    std::mt19937 engine(5);
    std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
    const std::vector<int> inShape{1, 5, 4, 2}, filterShape{3, 3, 3, 2};
    m.input.resize(40);
    for (float& v : m.input)
        v = dist(engine);
    // Halves that are exact: multiples of 1/8 in -2…2.
    std::vector<std::uint16_t> halves;
    std::vector<float> filter;
    for (int i = 0; i < 54; ++i) {
        // -16…16 eighths gives -2…2 in steps of 1/8, each exact both as a half and as a float.
        const int eighths = int(engine() % 33) - 16;
        filter.push_back(float(eighths) / 8.0f);
        const float value = float(eighths) / 8.0f;
        std::uint16_t half = 0;
        if (value != 0.0f) {
            int exponent;
            const float mantissa = std::frexp(std::abs(value), &exponent);  // 0.5…1
            // Builds the half bits. For 0.375, frexp gives mantissa 0.75 and exponent -1, so the
            // exponent field is -2 + 15 = 13 and the fraction is (1.5 - 1) × 1024 = 512, giving 13
            // << 10 | 512. Zero keeps all bits clear.
            half = std::uint16_t((value < 0 ? 0x8000 : 0) | ((exponent - 1 + 15) << 10) |
                                 (int(std::lround((mantissa * 2 - 1) * 1024)) & 0x3ff));
        }
        halves.push_back(half);
    }
    const std::vector<float> bias{0.5f, -0.25f, 1.0f}, offset{0.125f, 1.5f, -0.75f};
    // Tensors with no data are filled at run time. The filter's halves live in tensor 1, and
    // DEQUANTIZE writes them as floats into tensor 2.
    m.layout.tensors = {
        {inShape, kFloat32, {}, QStringLiteral("image")},
        {filterShape, kFloat16, halfBytes(halves), QStringLiteral("filter_half")},
        {filterShape, kFloat32, {}, QStringLiteral("filter")},
        {{3}, kFloat32, floatBytes(bias), QStringLiteral("bias")},
        {{1, 5, 4, 3}, kFloat32, {}, QStringLiteral("conv")},
        {{3}, kFloat32, floatBytes(offset), QStringLiteral("offset")},
        {{1, 5, 4, 3}, kFloat32, {}, QStringLiteral("Identity")},
    };
    // DEQUANTIZE takes 1 to 2, CONV_2D takes 0, 2 and 3 to 4, and ADD takes 4 and 5 to 6. Only the
    // add's activation changes between callers.
    m.layout.operators = {
        {code::dequantize, {1}, {2}, 0, {}},
        {code::conv2d, {0, 2, 3}, {4}, options::conv2d, {{0, 1, 0}, {1, 4, 1}, {2, 4, 1}, {3, 1, 0}}},
        {code::add, {4, 5}, {6}, options::add, {{0, 1, fusedActivation}}},
    };
    m.layout.inputs = {0};
    m.layout.outputs = {6};
    NaiveConv c;
    c.inShape = inShape;
    c.filterShape = filterShape;
    std::vector<int> outShape;
    // The float filter holds exactly the values the halves encode, so the reference and the
    // interpreter differ only in the order of arithmetic.
    const std::vector<float> convolved = naiveConv(c, m.input, filter, bias, outShape);
    for (std::size_t i = 0; i < convolved.size(); ++i)
        m.expected.push_back(std::clamp(convolved[i] + offset[i % 3], 0.0f, 6.0f));
    return m;
}

void runConvAdd(const std::shared_ptr<const TfliteModel>& model, const std::vector<float>& input) {
    TfliteInterpreter interpreter(model);
    std::copy(input.begin(), input.end(), interpreter.input(0));
    interpreter.invoke();
}

TEST(TfliteModelReader, LoadsAndRunsItsOwnConvolutionThenAddModel) {
    const ConvAddModel m = convThenAdd();
    const auto model = TfliteModel::fromBytes(writeTestModel(m.layout));
    EXPECT_EQ(model->operatorCounts(),
              (std::map<QString, int>{{QStringLiteral("ADD"), 1}, {QStringLiteral("CONV_2D"), 1}, {QStringLiteral("DEQUANTIZE"), 1}}));
    TfliteInterpreter interpreter(model);
    EXPECT_EQ(interpreter.inputShape(0), (std::vector<int>{1, 5, 4, 2}));
    std::copy(m.input.begin(), m.input.end(), interpreter.input(0));
    interpreter.invoke();
    const float* out = interpreter.output(QStringLiteral("Identity"));
    for (std::size_t i = 0; i < m.expected.size(); ++i)
        ASSERT_NEAR(out[i], m.expected[i], 1e-5 * std::max(1.0f, std::abs(m.expected[i]))) << i;
    EXPECT_THROW(interpreter.output(QStringLiteral("Identity_9")), Error);
    // conv is a tensor of the model but not one of its outputs, so asking for its shape throws.
    EXPECT_THROW(interpreter.outputShape(QStringLiteral("conv")), Error);
}

TEST(TfliteModelReader, LoadsAFileMappedFromDisk) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("conv_add.tflite"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writeTestModel(convThenAdd().layout));
    file.close();
    // Three operators are read from the file.
    EXPECT_EQ(TfliteModel::load(path)->operators().size(), 3u);
}

TEST(TfliteModelReader, NamesTheMissingFile) {
    const QString path = QStringLiteral("/nonexistent/hand_landmark_full.tflite");
    try {
        TfliteModel::load(path);
        FAIL() << "a missing file loaded";
    } catch (const Error& error) {
        // The description must contain the path that was asked for.
        EXPECT_TRUE(error.errorDescription().contains(path)) << error.what();
    }
}

TEST(TfliteModelReader, RefusesEveryTruncatedCopy) {
    const QByteArray bytes = writeTestModel(convThenAdd().layout);
    // Every length from 0 to one byte short must throw, unlike the hand models' cut test, which
    // also lets a cut copy run.
    for (qsizetype size = 0; size < bytes.size(); ++size) {
        // A copy of its own, so that AddressSanitizer sees a read past its end.
        EXPECT_THROW(TfliteModel::fromBytes(QByteArray(bytes.constData(), size)), Error) << "cut at " << size;
    }
}

TEST(TfliteModelReader, RefusesOrRunsCopiesWithFlippedBytes) {
    const ConvAddModel m = convThenAdd();
    const QByteArray bytes = writeTestModel(m.layout);
    std::mt19937 engine(58);
    int refused = 0, ran = 0;
    for (int copy = 0; copy < 1000; ++copy) {
        QByteArray damaged(bytes.constData(), bytes.size());
        // One to four flips per copy, and their positions may repeat.
        const int flips = 1 + int(engine() % 4);
        for (int f = 0; f < flips; ++f)
            damaged[qsizetype(engine() % std::uint32_t(damaged.size()))] ^= char(1 + engine() % 255);
        try {
            runConvAdd(TfliteModel::fromBytes(damaged), m.input);
            ++ran;
        } catch (const Error&) {
            ++refused;
        }
    }
    // Every copy ends in one outcome or the other, and both must happen at least once.
    EXPECT_EQ(refused + ran, 1000);
    EXPECT_GT(refused, 0);
    EXPECT_GT(ran, 0);
}

TEST(TfliteModelReader, RefusesAnOperatorItDoesNotRunByName) {
    TestModelLayout layout;
    layout.tensors = {{{1, 4}, kFloat32, {}, QStringLiteral("in")}, {{1, 4}, kFloat32, {}, QStringLiteral("out")}};
    // A single TANH operator, which the reader must refuse while loading, before any interpreter
    // exists.
    layout.operators = {{code::tanh, {0}, {1}, 0, {}}};
    layout.inputs = {0};
    layout.outputs = {1};
    try {
        TfliteModel::fromBytes(writeTestModel(layout));
        FAIL() << "TANH was accepted";
    } catch (const Error& error) {
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("unsupported operator TANH"))) << error.what();
    }
}

TEST(TfliteModelReader, RefusesAFusedActivationItDoesNotRun) {
    try {
        // Only the add's activation differs from the accepted model, and the description must name
        // TANH.
        TfliteModel::fromBytes(writeTestModel(convThenAdd(4).layout));
        FAIL() << "a fused TANH was accepted";
    } catch (const Error& error) {
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("TANH"))) << error.what();
    }
}

TEST(TfliteModelReader, RefusesADeclaredShapeTheOperatorDoesNotGive) {
    ConvAddModel m = convThenAdd();
    // Tensor 6 is declared with four channels, while ADD of two three-channel inputs yields three.
    // fromBytes still accepts the model, and the interpreter's constructor throws naming ADD.
    m.layout.tensors[6].shape = {1, 5, 4, 4};
    const auto model = TfliteModel::fromBytes(writeTestModel(m.layout));
    try {
        TfliteInterpreter interpreter(model);
        FAIL() << "a wrong output shape was accepted";
    } catch (const Error& error) {
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("ADD"))) << error.what();
    }
}

}  // namespace
