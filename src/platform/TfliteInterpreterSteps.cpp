// Each operator checked once at load against what its inputs are: shapes
// worked out and compared with those the model declares, weights packed,
// broadcasting strides and the like computed, so that running a step does no
// checking and the file's mistakes surface as an Error naming the operator.

#include "platform/TfliteInterpreterImpl.h"

#include "model/Error.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace rendivo {

using namespace tflite_interpreter;
namespace tk = rendivo::tflite_kernels;

namespace {

// Turns a fused activation into the [lo, hi] range that the kernels clamp to. With no activation
// the range is infinite, so the clamp changes nothing.
std::pair<float, float> clampRange(TfliteModel::Activation activation) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    switch (activation) {
    case TfliteModel::Activation::none: return {-inf, inf};
    case TfliteModel::Activation::relu: return {0.0f, inf};
    case TfliteModel::Activation::reluN1To1: return {-1.0f, 1.0f};
    case TfliteModel::Activation::relu6: return {0.0f, 6.0f};
    }
    // Reached only for a value outside the four enumerators; such a value gets no clamp.
    return {-inf, inf};
}

// The shape both operands broadcast to, or nothing when they do not.
std::optional<std::vector<int>> broadcastShape(const std::vector<int>& a, const std::vector<int>& b) {
    // Dimensions are aligned right, and the shorter shape is treated as padded with leading 1s.
    // Each pair must match or have a 1. For example, {1,8,8,16} with {16} gives {1,8,8,16}, while
    // {4,3} with {2,3} gives nothing.
    const std::size_t rank = std::max(a.size(), b.size());
    std::vector<int> out(rank);
    for (std::size_t i = 0; i < rank; ++i) {
        const int da = i < rank - a.size() ? 1 : a[i - (rank - a.size())];
        const int db = i < rank - b.size() ? 1 : b[i - (rank - b.size())];
        if (da != db && da != 1 && db != 1)
            return std::nullopt;
        out[i] = da == 1 ? db : da;
    }
    return out;
}

}  // namespace

// Builds one step from an operator: it checks inputs and shapes, works out the output shape and
// compares it with the declared one, and precomputes what run() needs. Every check goes through
// fail(), which throws, so a bad operator stops the load.
TfliteInterpreter::Impl::Step TfliteInterpreter::Impl::prepareStep(const TfliteModel::Operator& op, int index) {
    Step step;
    step.op = op.op;
    step.source = &op;
    step.inputs = op.inputs;
    step.output = op.outputs[0];
    std::tie(step.lo, step.hi) = clampRange(op.activation);
    const QString name = TfliteModel::opName(op.op);
    // The message names the operator kind and its index, so one failing operator can be found in
    // the file.
    const auto fail = [&](const QString& what) -> void {
        refuseModel(QStringLiteral("%1 (operator %2) %3").arg(name).arg(index).arg(what));
    };
    // Only the first `minimum` inputs must be present. Later optional ones, such as a bias, may be
    // negative, meaning absent.
    const auto needInputs = [&](std::size_t minimum, std::size_t maximum) {
        if (op.inputs.size() < minimum || op.inputs.size() > maximum)
            fail(QStringLiteral("has %1 inputs").arg(op.inputs.size()));
        for (std::size_t i = 0; i < minimum; ++i) {
            if (op.inputs[i] < 0)
                fail(QStringLiteral("lacks a required input"));
        }
    };
    // A constant slot without float data holds integers. For an activation, the model's tensor
    // type must be float32.
    const auto floatInput = [&](std::size_t i) -> Slot& {
        Slot& slot = tensorSlots[std::size_t(op.inputs[i])];
        if (slot.constant && !slot.constData)
            fail(QStringLiteral("takes an integer tensor where it needs floats"));
        if (!slot.constant && model->tensors()[std::size_t(op.inputs[i])].type != TfliteTensorType::float32)
            fail(QStringLiteral("takes a tensor that is not float32"));
        return slot;
    };
    // Weights must be constant because they are packed or read once here, at load.
    const auto constFloat = [&](std::size_t i) -> Slot& {
        Slot& slot = floatInput(i);
        if (!slot.constant)
            fail(QStringLiteral("takes weights computed at run time"));
        return slot;
    };
    // An integer constant is a constant slot with no float data.
    const auto constInts = [&](std::size_t i) -> const std::vector<int>& {
        const Slot& slot = tensorSlots[std::size_t(op.inputs[i])];
        if (!slot.constant || slot.constData)
            fail(QStringLiteral("needs a constant integer tensor"));
        return slot.ints;
    };
    Slot& out = tensorSlots[std::size_t(step.output)];
    // run() sizes its loops from the declared output slot, so a declared shape that differs from
    // the derived one must stop the load.
    const auto expectShape = [&](const std::vector<int>& shape) {
        if (out.shape != shape)
            fail(QStringLiteral("gives %1 where the model declares %2").arg(shapeText(shape), shapeText(out.shape)));
    };
    // With SAME padding, outSize is size / stride rounded up, and the total padding is split with
    // the smaller half before. For example, size 7, kernel 3, stride 2 gives 4 outputs, total
    // padding 2 and padBefore 1; size 8 gives total 1 and padBefore 0. With VALID padding, 7, 3, 2
    // gives 3. Dilation 2 stretches a kernel of 3 to an effective 5.
    const auto windowed = [&](int size, int kernel, int stride, int dilation, int& outSize, int& padBefore) {
        const int effective = (kernel - 1) * dilation + 1;
        if (op.padding == TfliteModel::Padding::same) {
            outSize = (size + stride - 1) / stride;
            const int total = std::max((outSize - 1) * stride + effective - size, 0);
            padBefore = total / 2;
        } else {
            if (size < effective)
                fail(QStringLiteral("has a window larger than its input"));
            outSize = (size - effective) / stride + 1;
            padBefore = 0;
        }
    };
    // The bias stays all zeros when the input is absent. A given bias must be a constant float
    // tensor of exactly `count` values.
    const auto bias = [&](std::size_t i, int count) {
        step.bias.assign(std::size_t(count), 0.0f);
        if (op.inputs.size() > i && op.inputs[i] >= 0) {
            const Slot& b = constFloat(i);
            if (b.elements != std::size_t(count))
                fail(QStringLiteral("has a bias of the wrong size"));
            std::copy(b.constData, b.constData + count, step.bias.begin());
        }
    };

    switch (op.op) {
    case TfliteOp::conv2d:
    case TfliteOp::depthwiseConv2d: {
        // Both take an NHWC input. The conv filter is {outC, kH, kW, inC} and the depthwise filter
        // is {1, kH, kW, outC}, as the checks below require.
        needInputs(2, 3);
        const Slot& input = floatInput(0);
        const Slot& filter = constFloat(1);
        if (input.shape.size() != 4 || filter.shape.size() != 4)
            fail(QStringLiteral("needs four-dimensional input and filter"));
        tk::ConvShape& s = step.conv;
        s.batch = input.shape[0];
        s.inH = input.shape[1];
        s.inW = input.shape[2];
        s.inC = input.shape[3];
        s.kernelH = filter.shape[1];
        s.kernelW = filter.shape[2];
        s.strideH = op.strideH;
        s.strideW = op.strideW;
        s.dilationH = op.dilationH;
        s.dilationW = op.dilationW;
        // Refusing inC 0 also keeps the depthwise outC % inC below from dividing by zero.
        if (s.kernelH < 1 || s.kernelW < 1 || s.inC < 1)
            fail(QStringLiteral("has an empty filter"));
        windowed(s.inH, s.kernelH, s.strideH, s.dilationH, s.outH, s.padTop);
        windowed(s.inW, s.kernelW, s.strideW, s.dilationW, s.outW, s.padLeft);
        if (op.op == TfliteOp::conv2d) {
            s.outC = filter.shape[0];
            if (filter.shape[3] != s.inC)
                fail(QStringLiteral("has a filter for another depth"));
            // Packs the filter once for the matrix product, with outC rows of s.depth() values
            // each.
            step.packed = tk::packWeights(filter.constData, std::size_t(s.outC), s.depth());
        } else {
            if (filter.shape[0] != 1)
                fail(QStringLiteral("has a filter of the wrong shape"));
            s.outC = filter.shape[3];
            // A depthMultiplier of 0 lets the filter decide. For example, inC 16 and outC 32 give
            // a multiplier of 2.
            if (s.outC % s.inC != 0 || (op.depthMultiplier != 0 && s.outC != s.inC * op.depthMultiplier))
                fail(QStringLiteral("has a depth multiplier that does not fit its filter"));
            s.depthMultiplier = s.outC / s.inC;
        }
        // The unpacked filter is kept for the reference kernels and for depthwise.
        step.weights = filter.constData;
        bias(2, s.outC);
        expectShape({s.batch, s.outH, s.outW, s.outC});
        break;
    }
    // Weights are {outputs, depth}, and the input is read as rows of depth values. For example,
    // input {2,3,10} with weights {5,10} gives 6 rows. The output is {2,3,5} with keepNumDims and
    // {6,5} without.
    case TfliteOp::fullyConnected: {
        needInputs(2, 3);
        const Slot& input = floatInput(0);
        const Slot& weights = constFloat(1);
        if (weights.shape.size() != 2 || weights.shape[1] < 1)
            fail(QStringLiteral("has weights of the wrong shape"));
        step.depth = std::size_t(weights.shape[1]);
        if (input.elements % step.depth != 0)
            fail(QStringLiteral("has an input that does not fit its weights"));
        step.rows = input.elements / step.depth;
        const int outputs = weights.shape[0];
        std::vector<int> shape;
        if (op.keepNumDims) {
            shape = input.shape;
            if (shape.empty())
                fail(QStringLiteral("has a scalar input"));
            shape.back() = outputs;
        } else {
            shape = {int(step.rows), outputs};
        }
        step.weights = weights.constData;
        step.packed = tk::packWeights(weights.constData, std::size_t(outputs), step.depth);
        bias(2, outputs);
        expectShape(shape);
        break;
    }
    case TfliteOp::add:
    case TfliteOp::prelu: {
        needInputs(2, 2);
        const Slot& a = floatInput(0);
        const Slot& b = floatInput(1);
        const auto shape = broadcastShape(a.shape, b.shape);
        // PRELU must keep the shape of its first operand, so only the alphas may broadcast.
        if (!shape || (op.op == TfliteOp::prelu && *shape != a.shape))
            fail(QStringLiteral("has operands that do not broadcast"));
        expectShape(*shape);
        step.stridesA = broadcastStrides(a.shape, *shape);
        step.stridesB = broadcastStrides(b.shape, *shape);
        // period marks the cases run() handles with plain loops. Equal shapes give the whole
        // count. For PRELU, alphas with one value per last-dimension element and stride 0
        // elsewhere give that count. For example, a {1,8,8,16} with alphas {1,1,16} has strides
        // {0,0,0,1}, so period is 16. Any other case leaves 0 and uses the broadcast loop.
        if (a.shape == *shape && b.shape == *shape) {
            step.period = out.elements;
        } else if (op.op == TfliteOp::prelu && !shape->empty() && b.elements == std::size_t(shape->back()) &&
                   std::count(step.stridesB.begin(), step.stridesB.end(), 0u) + 1 == std::ptrdiff_t(shape->size()) &&
                   step.stridesB.back() == 1) {
            step.period = b.elements;
        }
        break;
    }
    // The logistic output must have its input's shape.
    case TfliteOp::logistic:
        needInputs(1, 1);
        expectShape(floatInput(0).shape);
        break;
    // Only the element count is checked. The optional second input is not read, and the output
    // shape comes from the model's declaration.
    case TfliteOp::reshape: {
        needInputs(1, 2);
        if (floatInput(0).elements != out.elements)
            fail(QStringLiteral("changes the number of elements"));
        break;
    }
    // Pooling uses dilation 1 and leaves the channel count unchanged.
    case TfliteOp::maxPool2d: {
        needInputs(1, 1);
        const Slot& input = floatInput(0);
        if (input.shape.size() != 4)
            fail(QStringLiteral("needs a four-dimensional input"));
        tk::ConvShape& s = step.conv;
        s.batch = input.shape[0];
        s.inH = input.shape[1];
        s.inW = input.shape[2];
        s.inC = s.outC = input.shape[3];
        s.kernelH = op.filterH;
        s.kernelW = op.filterW;
        s.strideH = op.strideH;
        s.strideW = op.strideW;
        windowed(s.inH, s.kernelH, s.strideH, 1, s.outH, s.padTop);
        windowed(s.inW, s.kernelW, s.strideW, 1, s.outW, s.padLeft);
        expectShape({s.batch, s.outH, s.outW, s.outC});
        break;
    }
    // The paddings hold a (before, after) pair per dimension. Rank is limited to 4 to suit run()'s
    // four-dimensional loop, and each side to 4096. For example, {1,5,5,3} with {0,0,1,1,1,1,0,0}
    // gives {1,7,7,3}.
    case TfliteOp::pad: {
        needInputs(2, 2);
        const Slot& input = floatInput(0);
        const std::vector<int>& pads = constInts(1);
        const std::size_t rank = input.shape.size();
        if (rank < 1 || rank > 4 || pads.size() != 2 * rank)
            fail(QStringLiteral("has paddings that do not fit its input"));
        std::vector<int> shape(rank);
        step.before.resize(rank);
        for (std::size_t d = 0; d < rank; ++d) {
            if (pads[2 * d] < 0 || pads[2 * d + 1] < 0 || pads[2 * d] > 4096 || pads[2 * d + 1] > 4096)
                fail(QStringLiteral("has a padding out of range"));
            step.before[d] = pads[2 * d];
            shape[d] = input.shape[d] + pads[2 * d] + pads[2 * d + 1];
        }
        expectShape(shape);
        break;
    }
    // The size tensor is {height, width}. Requiring input height and width of at least 1 keeps
    // run()'s clamped neighbour indices in range. Both corner modes at once are refused.
    case TfliteOp::resizeBilinear: {
        needInputs(2, 2);
        const Slot& input = floatInput(0);
        const std::vector<int>& size = constInts(1);
        if (input.shape.size() != 4 || size.size() != 2 || size[0] < 1 || size[1] < 1 || input.shape[1] < 1 ||
            input.shape[2] < 1)
            fail(QStringLiteral("has a size that does not fit its input"));
        if (op.alignCorners && op.halfPixelCenters)
            fail(QStringLiteral("has both align-corners and half-pixel centres"));
        expectShape({input.shape[0], size[0], size[1], input.shape[3]});
        break;
    }
    // A negative axis counts from the end, so −1 with rank 4 is axis 3. All inputs need the same
    // rank and the same dimensions off the axis, and the output axis is their sum.
    case TfliteOp::concatenation: {
        needInputs(1, 1024);
        const std::vector<int>& first = floatInput(0).shape;
        const int rank = int(first.size());
        const int axis = op.axis < 0 ? op.axis + rank : op.axis;
        if (axis < 0 || axis >= rank)
            fail(QStringLiteral("names an axis the inputs lack"));
        std::vector<int> shape = first;
        shape[std::size_t(axis)] = 0;
        for (std::size_t i = 0; i < op.inputs.size(); ++i) {
            const std::vector<int>& s = floatInput(i).shape;
            if (int(s.size()) != rank)
                fail(QStringLiteral("has inputs of different ranks"));
            for (int d = 0; d < rank; ++d) {
                if (d != axis && s[std::size_t(d)] != first[std::size_t(d)])
                    fail(QStringLiteral("has inputs that differ beside the axis"));
            }
            shape[std::size_t(axis)] += s[std::size_t(axis)];
        }
        step.axis = axis;
        expectShape(shape);
        break;
    }
    // Axes may be negative. A repeated axis only sets the same flag again. keepDims keeps each
    // reduced dimension as 1; otherwise it is dropped.
    case TfliteOp::mean: {
        needInputs(2, 2);
        const Slot& input = floatInput(0);
        const std::vector<int>& axes = constInts(1);
        const int rank = int(input.shape.size());
        step.reduced.assign(std::size_t(rank), false);
        for (int axis : axes) {
            if (axis < 0)
                axis += rank;
            if (axis < 0 || axis >= rank)
                fail(QStringLiteral("names an axis its input lacks"));
            step.reduced[std::size_t(axis)] = true;
        }
        std::vector<int> shape;
        for (int d = 0; d < rank; ++d) {
            if (!step.reduced[std::size_t(d)])
                shape.push_back(input.shape[std::size_t(d)]);
            else if (op.keepDims)
                shape.push_back(1);
        }
        expectShape(shape);
        break;
    }
    // No step is built for DEQUANTIZE; this case only returns the defaults.
    case TfliteOp::dequantize: break;  // never a step
    }
    return step;
}

}  // namespace rendivo
