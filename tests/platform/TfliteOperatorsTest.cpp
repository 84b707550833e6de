/*
 * Checks each supported interpreter operator against a directly computed answer. Every case builds
 * a one-operator model layout, random inputs from fixed seeds and the expected output. The layout
 * is serialized with writeTestModel, loaded, and run on the fast kernels with one and two threads
 * and on the reference kernels. Every element of the tensor named "out" must then match within a
 * small relative tolerance.
 */
#include "TfliteNaiveOps.h"
#include "TfliteTestModel.h"

#include "platform/TfliteInterpreter.h"
#include "platform/TfliteModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using namespace rendivo;
using namespace rendivo::tflite_test;

namespace {

// One operator in a model of its own, its inputs, and the answer computed directly.
struct SingleOpModel {
    // Tensors, operator and graph inputs and outputs, as passed to writeTestModel.
    TestModelLayout layout;
    // One vector per graph input, in graph input order.
    std::vector<std::vector<float>> inputs;
    // Flat row-major NHWC values of the output tensor.
    std::vector<float> expected;
};

struct OperatorCase {
    const char* name;
    // Built lazily, when the test for this case runs.
    std::function<SingleOpModel()> make;
};

// Fixed seeds make every run feed the same values, so a failing element can be reproduced.
std::vector<float> randomValues(std::size_t count, float range, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> dist(-range, range);
    std::vector<float> values(count);
    for (float& v : values)
        v = dist(engine);
    return values;
}

// Element count of a shape; an empty shape counts 1.
std::size_t countOf(const std::vector<int>& shape) {
    std::size_t n = 1;
    for (const int d : shape)
        n *= std::size_t(d);
    return n;
}

struct ActivationBounds {
    // Fused activation value written into the operator options; lo and hi are the clamp bounds the
    // expected values use for it.
    int code;
    float lo, hi;
};
constexpr ActivationBounds kNoActivation{0, -1e30f, 1e30f};
constexpr ActivationBounds kRelu{1, 0.0f, 1e30f};
constexpr ActivationBounds kReluN1To1{2, -1.0f, 1.0f};
constexpr ActivationBounds kRelu6{3, 0.0f, 6.0f};

// Input 0 is an activation of `inShape`; the output is the last tensor.
SingleOpModel convModel(NaiveConv c, ActivationBounds act, bool withBias, int depthMultiplier = 0) {
    c.lo = act.lo;
    c.hi = act.hi;
    const int outC = c.depthwise ? c.filterShape[3] : c.filterShape[0];
    SingleOpModel m;
    m.inputs = {randomValues(countOf(c.inShape), 3.0f, 11)};
    const std::vector<float> filter = randomValues(countOf(c.filterShape), 1.0f, 12);
    const std::vector<float> bias = withBias ? randomValues(std::size_t(outC), 2.0f, 13) : std::vector<float>{};
    std::vector<int> outShape;
    m.expected = naiveConv(c, m.inputs[0], filter, bias, outShape);
    // Tensor 0 is the activation and tensor 1 the filter, so the bias, when present, is tensor 2.
    m.layout.tensors = {{c.inShape, kFloat32, {}, QStringLiteral("in")},
                      {c.filterShape, kFloat32, floatBytes(filter), QStringLiteral("filter")}};
    std::vector<int> opInputs{0, 1};
    if (withBias) {
        m.layout.tensors.push_back({{outC}, kFloat32, floatBytes(bias), QStringLiteral("bias")});
        opInputs.push_back(2);
    } else {
        // Input slot -1 marks the bias as absent while keeping the operator at three inputs.
        opInputs.push_back(-1);
    }
    m.layout.tensors.push_back({outShape, kFloat32, {}, QStringLiteral("out")});
    const int out = int(m.layout.tensors.size()) - 1;
    TestOperator op;
    op.inputs = opInputs;
    op.outputs = {out};
    // Padding is written as 0 for SAME and 1 for VALID.
    const int padding = c.same ? 0 : 1;
    if (c.depthwise) {
        op.builtin = code::depthwiseConv2d;
        op.optionsType = options::depthwiseConv2d;
        // Each option is {field number, width in bytes, value}: fields 1 and 2 carry W then H
        // stride, and the activation code is one byte.
        op.options = {{0, 1, padding}, {1, 4, c.strideW}, {2, 4, c.strideH}, {3, 4, depthMultiplier},
                      {4, 1, act.code}, {5, 4, c.dilationW}, {6, 4, c.dilationH}};
    } else {
        op.builtin = code::conv2d;
        op.optionsType = options::conv2d;
        op.options = {{0, 1, padding}, {1, 4, c.strideW}, {2, 4, c.strideH}, {3, 1, act.code},
                      {4, 4, c.dilationW}, {5, 4, c.dilationH}};
    }
    m.layout.operators = {op};
    m.layout.inputs = {0};
    m.layout.outputs = {out};
    return m;
}

// Square stride and dilation; shapes follow NaiveConv's layout.
NaiveConv conv(std::vector<int> in, std::vector<int> filter, int stride, int dilation, bool same,
               bool depthwise = false) {
    NaiveConv c;
    c.inShape = std::move(in);
    c.filterShape = std::move(filter);
    c.strideH = c.strideW = stride;
    c.dilationH = c.dilationW = dilation;
    c.same = same;
    c.depthwise = depthwise;
    return c;
}

// A model of one operator whose activations are `inShapes` (inputs 0…n-1),
// followed by `constants`, writing the output of `outShape` last.
SingleOpModel plainModel(TestOperator op, std::vector<std::vector<int>> inShapes, std::vector<TestTensor> constants,
                         std::vector<int> outShape) {
    SingleOpModel m;
    for (std::size_t i = 0; i < inShapes.size(); ++i) {
        m.layout.tensors.push_back({inShapes[i], kFloat32, {}, QStringLiteral("in%1").arg(i)});
        m.layout.inputs.push_back(int(i));
        m.inputs.push_back(randomValues(countOf(inShapes[i]), 3.0f, 21 + unsigned(i)));
    }
    for (TestTensor& constant : constants)
        m.layout.tensors.push_back(std::move(constant));
    m.layout.tensors.push_back({outShape, kFloat32, {}, QStringLiteral("out")});
    op.outputs = {int(m.layout.tensors.size()) - 1};
    m.layout.operators = {op};
    m.layout.outputs = op.outputs;
    return m;
}

// Value of a 4-D NHWC tensor, 1-sized dimensions broadcast.
float at4(const std::vector<float>& v, const std::vector<int>& s, int n, int h, int w, int c) {
    // A size-1 dimension always reads index 0, which broadcasts it.
    const auto pick = [](int i, int size) { return size == 1 ? 0 : i; };
    return v[((std::size_t(pick(n, s[0])) * s[1] + pick(h, s[1])) * s[2] + pick(w, s[2])) * s[3] + pick(c, s[3])];
}

// Builds an Add of two broadcast operands and its clamped expected sum.
SingleOpModel addModel(std::vector<int> a, std::vector<int> b, std::vector<int> out, ActivationBounds act) {
    TestOperator op{code::add, {0, 1}, {}, options::add, {{0, 1, act.code}}};
    SingleOpModel m = plainModel(op, {a, b}, {}, out);
    // Both operands seen as 4-D, aligned right.
    const auto four = [](std::vector<int> s) {
        while (s.size() < 4)
            s.insert(s.begin(), 1);
        return s;
    };
    // The loop runs over the output shape, and at4 maps each output index into each operand: in
    // AddBothBroadcast {1, 3, 1, 5} and {2, 1, 4, 1} combine to {2, 3, 4, 5}.
    const std::vector<int> a4 = four(a), b4 = four(b), o4 = four(out);
    for (int n = 0; n < o4[0]; ++n)
        for (int h = 0; h < o4[1]; ++h)
            for (int w = 0; w < o4[2]; ++w)
                for (int c = 0; c < o4[3]; ++c)
                    m.expected.push_back(std::clamp(
                        at4(m.inputs[0], a4, n, h, w, c) + at4(m.inputs[1], b4, n, h, w, c), act.lo, act.hi));
    return m;
}

// Alphas of `alphaShape`, broadcast over a 1 × 3 × 4 × 5 input: per channel,
// or along another dimension, which takes the general broadcasting path.
SingleOpModel preluModel(std::vector<int> alphaShape) {
    const std::vector<int> in{1, 3, 4, 5};
    const std::vector<float> alpha = randomValues(countOf(alphaShape), 1.0f, 31);
    TestOperator op{code::prelu, {0, 1}, {}, 0, {}};
    SingleOpModel m =
        plainModel(op, {in}, {{alphaShape, kFloat32, floatBytes(alpha), QStringLiteral("alpha")}}, in);
    // Right alignment decides the direction: {1, 1, 5} varies along channels, while {3, 1, 1}
    // becomes {1, 3, 1, 1} and varies along rows.
    std::vector<int> alpha4 = alphaShape;
    while (alpha4.size() < 4)
        alpha4.insert(alpha4.begin(), 1);
    for (int h = 0; h < in[1]; ++h)
        for (int w = 0; w < in[2]; ++w)
            for (int c = 0; c < in[3]; ++c) {
                const float x = at4(m.inputs[0], in, 0, h, w, c);
                // Non-negative inputs pass unchanged; negative ones are scaled by their alpha.
                m.expected.push_back(x >= 0 ? x : x * at4(alpha, alpha4, 0, h, w, c));
            }
    return m;
}

// Max pooling over a 1 × 7 × 6 × 3 input with a square filter and stride, expected values taken
// window by window.
SingleOpModel maxPoolModel(bool same, int filter, int stride) {
    const std::vector<int> in{1, 7, 6, 3};
    // SAME with filter 3, stride 2 gives 4 × 3 outputs; VALID with filter 2, stride 2 gives 3 × 3.
    const int oh = same ? (7 + stride - 1) / stride : (7 - filter) / stride + 1;
    const int ow = same ? (6 + stride - 1) / stride : (6 - filter) / stride + 1;
    TestOperator op{code::maxPool2d, {0}, {}, options::pool2d,
                    {{0, 1, same ? 0 : 1}, {1, 4, stride}, {2, 4, stride}, {3, 4, filter}, {4, 4, filter}, {5, 1, 0}}};
    SingleOpModel m = plainModel(op, {in}, {}, {1, oh, ow, 3});
    // Same split as naiveConv: for filter 3, stride 2, padTop = (3*2+3-7)/2 = 1 and padLeft =
    // (2*2+3-6)/2 = 0.
    const int padTop = same ? std::max(0, (oh - 1) * stride + filter - 7) / 2 : 0;
    const int padLeft = same ? std::max(0, (ow - 1) * stride + filter - 6) / 2 : 0;
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x)
            for (int c = 0; c < 3; ++c) {
                // Only taps inside the input compete, so padding never wins the maximum.
                float best = -1e30f;
                for (int i = 0; i < filter; ++i)
                    for (int j = 0; j < filter; ++j) {
                        const int iy = y * stride - padTop + i, ix = x * stride - padLeft + j;
                        if (iy >= 0 && iy < 7 && ix >= 0 && ix < 6)
                            best = std::max(best, at4(m.inputs[0], in, 0, iy, ix, c));
                    }
                m.expected.push_back(best);
            }
    return m;
}

SingleOpModel padModel() {
    // Four (before, after) pairs, one per dimension: H gets 1 before and 2 after, W 3 after, C 1
    // before, turning 1 × 2 × 3 × 2 into 1 × 5 × 6 × 3.
    const std::vector<int> pads{0, 0, 1, 2, 0, 3, 1, 0};
    TestOperator op{code::pad, {0, 1}, {}, 0, {}};
    SingleOpModel m =
        plainModel(op, {{1, 2, 3, 2}}, {{{4, 2}, kInt32, intBytes(pads), QStringLiteral("paddings")}}, {1, 5, 6, 3});
    for (int h = 0; h < 5; ++h)
        for (int w = 0; w < 6; ++w)
            for (int c = 0; c < 3; ++c) {
                // Subtracting the before-padding maps output to input; anything outside the input
                // expects zero.
                const int ih = h - 1, iw = w, ic = c - 1;
                const bool inside = ih >= 0 && ih < 2 && iw >= 0 && iw < 3 && ic >= 0 && ic < 2;
                m.expected.push_back(inside ? at4(m.inputs[0], {1, 2, 3, 2}, 0, ih, iw, ic) : 0.0f);
            }
    return m;
}

// Bilinear resize from 3 × 4 to 7 × 5, the target size given as a constant int32 tensor.
SingleOpModel resizeModel(bool alignCorners, bool halfPixel) {
    const int inH = 3, inW = 4, outH = 7, outW = 5, ch = 2;
    TestOperator op{code::resizeBilinear, {0, 1}, {}, options::resizeBilinear,
                    {{2, 1, alignCorners ? 1 : 0}, {3, 1, halfPixel ? 1 : 0}}};
    SingleOpModel m = plainModel(op, {{1, inH, inW, ch}},
                                 {{{2}, kInt32, intBytes({outH, outW}), QStringLiteral("size")}}, {1, outH, outW, ch});
    // Maps output index o to a source coordinate, returning its fractional part and setting the
    // two neighbours. With align corners the scale is (in-1)/(out-1): 3 rows to 7 gives 1/3;
    // otherwise 3/7.
    const auto coordinate = [&](int o, int inSize, int outSize, int& low, int& high) {
        const double scale = alignCorners && outSize > 1 ? double(inSize - 1) / (outSize - 1) : double(inSize) / outSize;
        // Half-pixel centres shift the sample by half a pixel before and after scaling.
        double s = halfPixel ? (o + 0.5) * scale - 0.5 : o * scale;
        s = std::clamp(s, 0.0, double(inSize - 1));
        low = int(std::floor(s));
        // At the last row high equals low, so a clamped edge reads one row twice: y=6 plain gives
        // s=18/7, low 2, high 2.
        high = std::min(low + 1, inSize - 1);
        return s - low;
    };
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x)
            for (int c = 0; c < ch; ++c) {
                int y0, y1, x0, x1;
                const double fy = coordinate(y, inH, outH, y0, y1), fx = coordinate(x, inW, outW, x0, x1);
                const auto p = [&](int yy, int xx) { return double(at4(m.inputs[0], {1, inH, inW, ch}, 0, yy, xx, c)); };
                // Interpolates along x on both rows, then along y.
                m.expected.push_back(float((1 - fy) * ((1 - fx) * p(y0, x0) + fx * p(y0, x1)) +
                                           fy * ((1 - fx) * p(y1, x0) + fx * p(y1, x1))));
            }
    return m;
}

// Concatenates a 2 × 3 × 2 × 2 tensor with one that has 3 along `axis`; a negative axis counts
// from the end, so -1 means 3.
SingleOpModel concatModel(int axis) {
    const std::vector<int> a{2, 3, 2, 2};
    std::vector<int> b = a;
    const int positive = axis < 0 ? axis + 4 : axis;
    b[std::size_t(positive)] = 3;
    std::vector<int> out = a;
    out[std::size_t(positive)] = a[std::size_t(positive)] + 3;
    TestOperator op{code::concatenation, {0, 1}, {}, options::concatenation, {{0, 4, axis}, {1, 1, 0}}};
    SingleOpModel m = plainModel(op, {a, b}, {}, out);
    for (int n = 0; n < out[0]; ++n)
        for (int h = 0; h < out[1]; ++h)
            for (int w = 0; w < out[2]; ++w)
                for (int c = 0; c < out[3]; ++c) {
                    int idx[4] = {n, h, w, c};
                    // Indices below the first input's extent read the first input; the rest read
                    // the second, shifted back: on axis 1, output h=4 reads second input h=1.
                    if (idx[positive] < a[std::size_t(positive)]) {
                        m.expected.push_back(at4(m.inputs[0], a, n, h, w, c));
                    } else {
                        idx[positive] -= a[std::size_t(positive)];
                        m.expected.push_back(at4(m.inputs[1], b, idx[0], idx[1], idx[2], idx[3]));
                    }
                }
    return m;
}

SingleOpModel reshapeModel() {
    TestOperator op{code::reshape, {0, 1}, {}, 0, {}};
    SingleOpModel m =
        plainModel(op, {{1, 4, 3, 2}}, {{{2}, kInt32, intBytes({6, 4}), QStringLiteral("shape")}}, {6, 4});
    // Reshape keeps row-major order, so the output equals the input.
    m.expected = m.inputs[0];
    return m;
}

SingleOpModel meanModel(bool keepDims) {
    const std::vector<int> in{2, 3, 4, 5};
    TestOperator op{code::mean, {0, 1}, {}, options::reducer, {{0, 1, keepDims ? 1 : 0}}};
    const std::vector<int> out = keepDims ? std::vector<int>{2, 1, 1, 5} : std::vector<int>{2, 5};
    // Axes 1 and -2 (axis 2 of four) reduce H and W, averaging 3*4 = 12 values for each batch and
    // channel.
    SingleOpModel m = plainModel(op, {in}, {{{2}, kInt32, intBytes({1, -2}), QStringLiteral("axes")}}, out);
    // Batch then channel is the row-major order of both {2, 1, 1, 5} and {2, 5}, so one list
    // serves both cases.
    for (int n = 0; n < 2; ++n)
        for (int c = 0; c < 5; ++c) {
            double sum = 0;
            for (int h = 0; h < 3; ++h)
                for (int w = 0; w < 4; ++w)
                    sum += at4(m.inputs[0], in, n, h, w, c);
            m.expected.push_back(float(sum / 12));
        }
    return m;
}

// Fully connected on a 3 × 4 × 5 input, each batch row flattened to 20 values against a 19 × 20
// weight matrix.
SingleOpModel fullyConnectedModel(bool withBias, ActivationBounds act) {
    const int batch = 3, depth = 20, outputs = 19;
    const std::vector<float> weights = randomValues(std::size_t(outputs * depth), 1.0f, 41);
    const std::vector<float> bias = randomValues(std::size_t(outputs), 1.0f, 42);
    std::vector<TestTensor> constants{{{outputs, depth}, kFloat32, floatBytes(weights), QStringLiteral("weights")}};
    TestOperator op{code::fullyConnected, {0, 1, -1}, {}, options::fullyConnected, {{0, 1, act.code}}};
    if (withBias) {
        constants.push_back({{outputs}, kFloat32, floatBytes(bias), QStringLiteral("bias")});
        // The bias is constant tensor 2, after the input (0) and weights (1).
        op.inputs[2] = 2;
    }
    SingleOpModel m = plainModel(op, {{batch, 4, 5}}, constants, {batch, outputs});
    for (int b = 0; b < batch; ++b)
        for (int o = 0; o < outputs; ++o) {
            // Without bias the sum starts at zero, and the generated bias values go unused.
            double sum = withBias ? bias[std::size_t(o)] : 0.0;
            for (int k = 0; k < depth; ++k)
                sum += double(m.inputs[0][std::size_t(b * depth + k)]) * weights[std::size_t(o * depth + k)];
            m.expected.push_back(std::clamp(float(sum), act.lo, act.hi));
        }
    return m;
}

SingleOpModel logisticModel() {
    TestOperator op{code::logistic, {0}, {}, 0, {}};
    SingleOpModel m = plainModel(op, {{1, 2, 3, 4}}, {}, {1, 2, 3, 4});
    // Large-magnitude inputs check that the result saturates near 1 and 0 without overflow.
    m.inputs[0][0] = 40.0f;
    m.inputs[0][1] = -40.0f;
    for (const float x : m.inputs[0])
        m.expected.push_back(float(1.0 / (1.0 + std::exp(-double(x)))));
    return m;
}

// Case names become the test names and the failure printout through PrintTo.
const OperatorCase kOperatorCases[] = {
    {"ConvSameStride1", [] { return convModel(conv({1, 6, 7, 3}, {4, 3, 3, 3}, 1, 1, true), kNoActivation, true); }},
    {"ConvValidStride2", [] { return convModel(conv({1, 9, 8, 5}, {6, 3, 3, 5}, 2, 1, false), kNoActivation, true); }},
    {"ConvSameStride2EvenKernel", [] { return convModel(conv({2, 8, 9, 3}, {5, 2, 4, 3}, 2, 1, true), kNoActivation, true); }},
    {"ConvDilated", [] { return convModel(conv({1, 9, 9, 2}, {3, 3, 3, 2}, 1, 2, true), kNoActivation, true); }},
    {"ConvPointwiseWideOutput", [] { return convModel(conv({1, 5, 7, 9}, {37, 1, 1, 9}, 1, 1, true), kNoActivation, true); }},
    {"ConvPointwiseHalfPanel", [] { return convModel(conv({1, 5, 7, 9}, {24, 1, 1, 9}, 1, 1, true), kNoActivation, true); }},
    {"ConvWithoutBias", [] { return convModel(conv({1, 5, 5, 4}, {3, 3, 3, 4}, 1, 1, false), kNoActivation, false); }},
    {"ConvRelu", [] { return convModel(conv({1, 6, 6, 3}, {4, 3, 3, 3}, 1, 1, true), kRelu, true); }},
    {"ConvReluN1To1", [] { return convModel(conv({1, 6, 6, 3}, {4, 3, 3, 3}, 1, 1, true), kReluN1To1, true); }},
    {"ConvRelu6", [] { return convModel(conv({1, 6, 6, 3}, {4, 3, 3, 3}, 1, 1, true), kRelu6, true); }},
    {"DepthwiseMultiplier1Same", [] { return convModel(conv({1, 7, 6, 5}, {1, 3, 3, 5}, 1, 1, true, true), kRelu6, true, 1); }},
    {"DepthwiseMultiplier1ValidStride2", [] { return convModel(conv({1, 9, 9, 4}, {1, 5, 5, 4}, 2, 1, false, true), kNoActivation, true, 1); }},
    // Channels in every block width the fast kernel sums together (32, 24, 8,
    // then one at a time), with windows whole inside the input and cut by it.
    {"DepthwiseManyChannels5x5", [] { return convModel(conv({1, 8, 9, 61}, {1, 5, 5, 61}, 1, 1, true, true), kNoActivation, true, 1); }},
    {"DepthwiseManyChannels3x3Stride2", [] { return convModel(conv({1, 7, 8, 40}, {1, 3, 3, 40}, 2, 1, true, true), kRelu, true, 1); }},
    {"DepthwiseDilated", [] { return convModel(conv({1, 9, 9, 24}, {1, 3, 3, 24}, 1, 2, true, true), kNoActivation, true, 1); }},
    {"DepthwiseMultiplier2", [] { return convModel(conv({1, 6, 5, 3}, {1, 3, 3, 6}, 1, 1, true, true), kRelu, true, 2); }},
    {"DepthwiseMultiplierInferred", [] { return convModel(conv({1, 6, 5, 3}, {1, 3, 3, 6}, 2, 2, true, true), kNoActivation, false, 0); }},
    {"AddSameShape", [] { return addModel({1, 3, 4, 5}, {1, 3, 4, 5}, {1, 3, 4, 5}, kNoActivation); }},
    {"AddPerChannel", [] { return addModel({1, 3, 4, 5}, {5}, {1, 3, 4, 5}, kRelu); }},
    {"AddScalar", [] { return addModel({1}, {1, 3, 4, 5}, {1, 3, 4, 5}, kRelu6); }},
    {"AddBothBroadcast", [] { return addModel({1, 3, 1, 5}, {2, 1, 4, 1}, {2, 3, 4, 5}, kReluN1To1); }},
    {"PreluPerChannel", [] { return preluModel({1, 1, 5}); }},
    {"PreluPerRow", [] { return preluModel({3, 1, 1}); }},
    {"MaxPoolSame", [] { return maxPoolModel(true, 3, 2); }},
    {"MaxPoolValid", [] { return maxPoolModel(false, 2, 2); }},
    {"Pad", padModel},
    {"ResizeBilinear", [] { return resizeModel(false, false); }},
    {"ResizeBilinearAlignCorners", [] { return resizeModel(true, false); }},
    {"ResizeBilinearHalfPixel", [] { return resizeModel(false, true); }},
    {"ConcatenationAxis0", [] { return concatModel(0); }},
    {"ConcatenationAxis1", [] { return concatModel(1); }},
    {"ConcatenationAxis2", [] { return concatModel(2); }},
    {"ConcatenationAxis3", [] { return concatModel(3); }},
    {"ConcatenationAxisMinus1", [] { return concatModel(-1); }},
    {"Reshape", reshapeModel},
    {"MeanKeepDims", [] { return meanModel(true); }},
    {"MeanDropDims", [] { return meanModel(false); }},
    {"FullyConnectedWithBias", [] { return fullyConnectedModel(true, kRelu); }},
    {"FullyConnectedWithoutBias", [] { return fullyConnectedModel(false, kNoActivation); }},
    {"Logistic", logisticModel},
};

// Lets gtest show the case by name instead of printing its bytes.
void PrintTo(const OperatorCase& c, std::ostream* os) { *os << c.name; }

class TfliteOperatorTest : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(TfliteOperatorTest, MatchesDirectComputationWithEveryKernelAndThreadCount) {
    const SingleOpModel m = GetParam().make();
    // One serialized model serves all three interpreter configurations.
    const auto model = TfliteModel::fromBytes(writeTestModel(m.layout));
    const struct {
        const char* name;
        TfliteInterpreter::Kernels kernels;
        int threads;
    } runs[] = {{"fast", TfliteInterpreter::Kernels::fast, 1},
                {"fast on two threads", TfliteInterpreter::Kernels::fast, 2},
                {"reference", TfliteInterpreter::Kernels::reference, 1}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        TfliteInterpreter interpreter(model, run.threads, run.kernels);
        // Inputs are copied by index, so their count must match first.
        ASSERT_EQ(interpreter.inputCount(), int(m.inputs.size()));
        for (std::size_t i = 0; i < m.inputs.size(); ++i)
            std::copy(m.inputs[i].begin(), m.inputs[i].end(), interpreter.input(int(i)));
        interpreter.invoke();
        // Each model names its output "out" and makes it the only graph output.
        ASSERT_EQ(interpreter.outputNames(), QStringList{QStringLiteral("out")});
        ASSERT_EQ(countOf(interpreter.outputShape(QStringLiteral("out"))), m.expected.size());
        const float* out = interpreter.output(QStringLiteral("out"));
        for (std::size_t i = 0; i < m.expected.size(); ++i)
            ASSERT_NEAR(out[i], m.expected[i], 1e-5 * std::max(1.0f, std::abs(m.expected[i]))) << "element " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Operators, TfliteOperatorTest, ::testing::ValuesIn(kOperatorCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
