#include "platform/TfliteInterpreter.h"

#include "model/Error.h"
#include "platform/CpuCount.h"
#include "platform/TfliteKernels.h"
#include "platform/TfliteModel.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

namespace rendivo {

namespace tk = rendivo::tflite_kernels;

namespace {

const QString kInterpreterDomain = QStringLiteral("TFLite");
using TfliteOp = TfliteModel::Op;
using TfliteTensorType = TfliteModel::TensorType;

[[noreturn]] void refuseModel(const QString& what) {
    throw Error(kInterpreterDomain, 3, QStringLiteral("The model cannot run: %1.").arg(what));
}

std::size_t elementCount(const std::vector<int>& shape) {
    std::size_t count = 1;
    for (const int dim : shape)
        count *= std::size_t(dim);
    return count;
}

QString shapeText(const std::vector<int>& shape) {
    QStringList dims;
    for (const int dim : shape)
        dims << QString::number(dim);
    return QStringLiteral("[%1]").arg(dims.join(QStringLiteral(", ")));
}

std::pair<float, float> clampRange(TfliteModel::Activation activation) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    switch (activation) {
    case TfliteModel::Activation::none: return {-inf, inf};
    case TfliteModel::Activation::relu: return {0.0f, inf};
    case TfliteModel::Activation::reluN1To1: return {-1.0f, 1.0f};
    case TfliteModel::Activation::relu6: return {0.0f, 6.0f};
    }
    return {-inf, inf};
}

// The shape both operands broadcast to, or nothing when they do not.
std::optional<std::vector<int>> broadcastShape(const std::vector<int>& a, const std::vector<int>& b) {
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

// Strides of `shape` seen as `rank` dimensions aligned right, 0 along broadcast dimensions.
std::vector<std::size_t> broadcastStrides(const std::vector<int>& shape, const std::vector<int>& out) {
    std::vector<std::size_t> strides(out.size(), 0);
    std::size_t stride = 1;
    for (std::size_t i = shape.size(); i-- > 0;) {
        const std::size_t o = i + out.size() - shape.size();
        strides[o] = shape[i] == 1 ? 0 : stride;
        stride *= std::size_t(shape[i]);
    }
    return strides;
}

// Calls f(outIndex, aIndex, bIndex) for every element of `out`.
template <typename F>
void forEachBroadcast(const std::vector<int>& out, const std::vector<std::size_t>& sa,
                      const std::vector<std::size_t>& sb, F&& f) {
    const std::size_t rank = out.size();
    const std::size_t total = elementCount(out);
    if (total == 0)
        return;
    if (rank == 0) {
        f(0, 0, 0);
        return;
    }
    std::vector<int> index(rank, 0);
    std::size_t ia = 0, ib = 0;
    const int inner = out[rank - 1];
    for (std::size_t o = 0; o < total; o += std::size_t(inner)) {
        for (int i = 0; i < inner; ++i)
            f(o + i, ia + i * sa[rank - 1], ib + i * sb[rank - 1]);
        // Advance the outer index like an odometer.
        for (std::size_t d = rank - 1; d-- > 0;) {
            ++index[d];
            ia += sa[d];
            ib += sb[d];
            if (index[d] < out[d])
                break;
            ia -= sa[d] * std::size_t(index[d]);
            ib -= sb[d] * std::size_t(index[d]);
            index[d] = 0;
        }
    }
}

// One worker beside the calling thread, for the other half of a convolution's rows.
class TfliteWorker {
public:
    TfliteWorker() : m_thread([this] { loop(); }) {}
    ~TfliteWorker() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void start(std::function<void()> job) {
        {
            std::lock_guard lock(m_mutex);
            m_job = std::move(job);
            m_done = false;
        }
        m_wake.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [this] { return m_done; });
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || m_job; });
                if (m_stop)
                    return;
                job = std::move(m_job);
                m_job = nullptr;
            }
            job();
            {
                std::lock_guard lock(m_mutex);
                m_done = true;
            }
            m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::function<void()> m_job;
    bool m_done = true;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace

struct TfliteInterpreter::Impl {
    struct Slot {
        std::vector<int> shape;
        std::size_t elements = 0;
        bool constant = false;
        const float* constData = nullptr;  // float constants: in the file or in `owned`
        std::vector<float> owned;
        std::vector<int> ints;  // integer constants
        // Activations: their place in the arena and the steps that write and last read them.
        std::size_t offset = 0;
        int written = -2;  // -1: a model input
        int lastRead = -1;
    };

    struct Step {
        TfliteOp op;
        const TfliteModel::Operator* source = nullptr;
        std::vector<int> inputs;
        int output = -1;
        float lo = 0, hi = 0;
        tk::ConvShape conv;
        std::vector<float> packed;   // convolution and fully-connected weights, packed
        std::vector<float> bias;     // zero when the model gives none
        const float* weights = nullptr;
        std::size_t rows = 0, depth = 0;  // fully connected
        // Elementwise with broadcasting.
        std::vector<std::size_t> stridesA, stridesB;
        // Set where the second operand repeats along the last dimension alone
        // (per-channel PRELU alphas) or matches the first: the plain loops apply.
        std::size_t period = 0;
        // Pad, resize, mean, concatenation.
        std::vector<int> before;
        std::vector<bool> reduced;
        int axis = 0;
    };

    std::shared_ptr<const TfliteModel> model;
    Kernels kernels = Kernels::fast;
    std::vector<Slot> tensorSlots;
    std::vector<Step> steps;
    std::unique_ptr<float[]> arena;
    std::size_t arenaSize = 0;
    std::vector<float> scratch[2];
    std::unique_ptr<TfliteWorker> worker;

    float* data(int t) { return arena.get() + tensorSlots[std::size_t(t)].offset; }
    const float* in(int t) {
        Slot& s = tensorSlots[std::size_t(t)];
        return s.constant ? s.constData : arena.get() + s.offset;
    }

    void prepare(int threads);
    void planArena();
    Step prepareStep(const TfliteModel::Operator& op, int index);
    void run(Step& step);
    void runConv(Step& step);
    void runDepthwise(Step& step);
    void parallelRows(int rows, const std::function<void(int, int, int)>& work);
};

void TfliteInterpreter::Impl::prepare(int threads) {
    const auto& tensors = model->tensors();
    tensorSlots.resize(tensors.size());
    for (std::size_t i = 0; i < tensors.size(); ++i) {
        const TfliteModel::Tensor& t = tensors[i];
        Slot& slot = tensorSlots[i];
        slot.shape = t.shape;
        slot.elements = elementCount(t.shape);
        if (!t.isConstant())
            continue;
        slot.constant = true;
        switch (t.type) {
        case TfliteTensorType::float32:
            if (reinterpret_cast<std::uintptr_t>(t.data) % alignof(float) == 0) {
                slot.constData = reinterpret_cast<const float*>(t.data);
            } else {
                slot.owned.resize(slot.elements);
                std::memcpy(slot.owned.data(), t.data, slot.elements * sizeof(float));
                slot.constData = slot.owned.data();
            }
            break;
        case TfliteTensorType::float16:
            slot.owned.resize(slot.elements);
            for (std::size_t e = 0; e < slot.elements; ++e) {
                std::uint16_t half;
                std::memcpy(&half, t.data + 2 * e, 2);
                slot.owned[e] = halfToFloat(half);
            }
            slot.constData = slot.owned.data();
            break;
        case TfliteTensorType::int32:
            slot.ints.resize(slot.elements);
            std::memcpy(slot.ints.data(), t.data, slot.elements * sizeof(std::int32_t));
            break;
        case TfliteTensorType::int64:
            slot.ints.resize(slot.elements);
            for (std::size_t e = 0; e < slot.elements; ++e) {
                std::int64_t value;
                std::memcpy(&value, t.data + 8 * e, 8);
                slot.ints[e] = int(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                            std::numeric_limits<int>::max()));
            }
            break;
        case TfliteTensorType::other: refuseModel(QStringLiteral("tensor %1 has an unsupported type").arg(t.name));
        }
    }
    for (const int input : model->inputs()) {
        Slot& slot = tensorSlots[std::size_t(input)];
        if (slot.constant || tensors[std::size_t(input)].type != TfliteTensorType::float32)
            refuseModel(QStringLiteral("input %1 is not a float32 tensor").arg(tensors[std::size_t(input)].name));
        slot.written = -1;
    }

    const auto& ops = model->operators();
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const TfliteModel::Operator& op = ops[i];
        if (op.outputs.size() != 1)
            refuseModel(QStringLiteral("operator %1 does not have one output").arg(i));
        const int out = op.outputs[0];
        if (tensorSlots[std::size_t(out)].constant || tensorSlots[std::size_t(out)].written != -2)
            refuseModel(QStringLiteral("operator %1 writes a tensor already written").arg(i));
        if (op.op == TfliteOp::dequantize) {
            // The weights are float already: the output is the converted constant.
            if (op.inputs.size() != 1 || op.inputs[0] < 0 || !tensorSlots[std::size_t(op.inputs[0])].constData)
                refuseModel(QStringLiteral("operator %1 dequantizes a tensor computed at run time").arg(i));
            Slot& from = tensorSlots[std::size_t(op.inputs[0])];
            Slot& to = tensorSlots[std::size_t(out)];
            if (to.shape != from.shape)
                refuseModel(QStringLiteral("operator %1 changes the shape it dequantizes").arg(i));
            to.constant = true;
            to.constData = from.constData;
            continue;
        }
        if (tensors[std::size_t(out)].type != TfliteTensorType::float32)
            refuseModel(QStringLiteral("operator %1 writes a tensor that is not float32").arg(i));
        for (const int input : op.inputs) {
            if (input < 0)
                continue;
            Slot& slot = tensorSlots[std::size_t(input)];
            if (!slot.constant && slot.written == -2)
                refuseModel(QStringLiteral("operator %1 reads a tensor before it is written").arg(i));
            if (!slot.constant)
                slot.lastRead = int(steps.size());
        }
        steps.push_back(prepareStep(op, int(i)));
        tensorSlots[std::size_t(out)].written = int(steps.size()) - 1;
    }
    for (const int output : model->outputs()) {
        Slot& slot = tensorSlots[std::size_t(output)];
        if (!slot.constant && slot.written == -2)
            refuseModel(QStringLiteral("output %1 is never written").arg(model->tensors()[std::size_t(output)].name));
        if (!slot.constant && tensors[std::size_t(output)].type != TfliteTensorType::float32)
            refuseModel(QStringLiteral("output %1 is not float32").arg(model->tensors()[std::size_t(output)].name));
        slot.lastRead = std::numeric_limits<int>::max();
    }
    planArena();
    if (threads > 1 && usableCpuCount() > 2)
        worker = std::make_unique<TfliteWorker>();
}

void TfliteInterpreter::Impl::planArena() {
    // Activations whose lifetimes overlap get disjoint ranges; others share.
    constexpr std::size_t kAlign = 16;  // floats: 64 bytes
    std::vector<int> order;
    for (std::size_t i = 0; i < tensorSlots.size(); ++i) {
        if (!tensorSlots[i].constant && tensorSlots[i].written != -2)
            order.push_back(int(i));
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return tensorSlots[std::size_t(a)].elements > tensorSlots[std::size_t(b)].elements; });
    std::vector<int> placed;
    arenaSize = 0;
    for (const int t : order) {
        Slot& slot = tensorSlots[std::size_t(t)];
        const int end = std::max(slot.lastRead, slot.written);
        const std::size_t size = (std::max<std::size_t>(slot.elements, 1) + kAlign - 1) / kAlign * kAlign;
        std::vector<std::pair<std::size_t, std::size_t>> busy;
        for (const int other : placed) {
            const Slot& o = tensorSlots[std::size_t(other)];
            const int otherEnd = std::max(o.lastRead, o.written);
            if (slot.written <= otherEnd && o.written <= end)
                busy.emplace_back(o.offset, o.offset + (std::max<std::size_t>(o.elements, 1) + kAlign - 1) / kAlign * kAlign);
        }
        std::sort(busy.begin(), busy.end());
        std::size_t offset = 0;
        for (const auto& [from, to] : busy) {
            if (offset + size <= from)
                break;
            offset = std::max(offset, to);
        }
        slot.offset = offset;
        arenaSize = std::max(arenaSize, offset + size);
        placed.push_back(t);
    }
    arena.reset(new float[std::max<std::size_t>(arenaSize, 1)]());
}

TfliteInterpreter::Impl::Step TfliteInterpreter::Impl::prepareStep(const TfliteModel::Operator& op, int index) {
    Step step;
    step.op = op.op;
    step.source = &op;
    step.inputs = op.inputs;
    step.output = op.outputs[0];
    std::tie(step.lo, step.hi) = clampRange(op.activation);
    const QString name = TfliteModel::opName(op.op);
    const auto fail = [&](const QString& what) -> void {
        refuseModel(QStringLiteral("%1 (operator %2) %3").arg(name).arg(index).arg(what));
    };
    const auto needInputs = [&](std::size_t minimum, std::size_t maximum) {
        if (op.inputs.size() < minimum || op.inputs.size() > maximum)
            fail(QStringLiteral("has %1 inputs").arg(op.inputs.size()));
        for (std::size_t i = 0; i < minimum; ++i) {
            if (op.inputs[i] < 0)
                fail(QStringLiteral("lacks a required input"));
        }
    };
    const auto floatInput = [&](std::size_t i) -> Slot& {
        Slot& slot = tensorSlots[std::size_t(op.inputs[i])];
        if (slot.constant && !slot.constData)
            fail(QStringLiteral("takes an integer tensor where it needs floats"));
        if (!slot.constant && model->tensors()[std::size_t(op.inputs[i])].type != TfliteTensorType::float32)
            fail(QStringLiteral("takes a tensor that is not float32"));
        return slot;
    };
    const auto constFloat = [&](std::size_t i) -> Slot& {
        Slot& slot = floatInput(i);
        if (!slot.constant)
            fail(QStringLiteral("takes weights computed at run time"));
        return slot;
    };
    const auto constInts = [&](std::size_t i) -> const std::vector<int>& {
        const Slot& slot = tensorSlots[std::size_t(op.inputs[i])];
        if (!slot.constant || slot.constData)
            fail(QStringLiteral("needs a constant integer tensor"));
        return slot.ints;
    };
    Slot& out = tensorSlots[std::size_t(step.output)];
    const auto expectShape = [&](const std::vector<int>& shape) {
        if (out.shape != shape)
            fail(QStringLiteral("gives %1 where the model declares %2").arg(shapeText(shape), shapeText(out.shape)));
    };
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
        if (s.kernelH < 1 || s.kernelW < 1 || s.inC < 1)
            fail(QStringLiteral("has an empty filter"));
        windowed(s.inH, s.kernelH, s.strideH, s.dilationH, s.outH, s.padTop);
        windowed(s.inW, s.kernelW, s.strideW, s.dilationW, s.outW, s.padLeft);
        if (op.op == TfliteOp::conv2d) {
            s.outC = filter.shape[0];
            if (filter.shape[3] != s.inC)
                fail(QStringLiteral("has a filter for another depth"));
            step.packed = tk::packWeights(filter.constData, std::size_t(s.outC), s.depth());
        } else {
            if (filter.shape[0] != 1)
                fail(QStringLiteral("has a filter of the wrong shape"));
            s.outC = filter.shape[3];
            if (s.outC % s.inC != 0 || (op.depthMultiplier != 0 && s.outC != s.inC * op.depthMultiplier))
                fail(QStringLiteral("has a depth multiplier that does not fit its filter"));
            s.depthMultiplier = s.outC / s.inC;
        }
        step.weights = filter.constData;
        bias(2, s.outC);
        expectShape({s.batch, s.outH, s.outW, s.outC});
        break;
    }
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
        if (!shape || (op.op == TfliteOp::prelu && *shape != a.shape))
            fail(QStringLiteral("has operands that do not broadcast"));
        expectShape(*shape);
        step.stridesA = broadcastStrides(a.shape, *shape);
        step.stridesB = broadcastStrides(b.shape, *shape);
        if (a.shape == *shape && b.shape == *shape) {
            step.period = out.elements;
        } else if (op.op == TfliteOp::prelu && !shape->empty() && b.elements == std::size_t(shape->back()) &&
                   std::count(step.stridesB.begin(), step.stridesB.end(), 0u) + 1 == std::ptrdiff_t(shape->size()) &&
                   step.stridesB.back() == 1) {
            step.period = b.elements;
        }
        break;
    }
    case TfliteOp::logistic:
        needInputs(1, 1);
        expectShape(floatInput(0).shape);
        break;
    case TfliteOp::reshape: {
        needInputs(1, 2);
        if (floatInput(0).elements != out.elements)
            fail(QStringLiteral("changes the number of elements"));
        break;
    }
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
    case TfliteOp::dequantize: break;  // never a step
    }
    return step;
}

void TfliteInterpreter::Impl::parallelRows(int rows, const std::function<void(int, int, int)>& work) {
    // work(first, end, worker index)
    if (!worker || rows < 2) {
        work(0, rows, 0);
        return;
    }
    const int half = rows / 2;
    worker->start([&] { work(half, rows, 1); });
    work(0, half, 0);
    worker->wait();
}

void TfliteInterpreter::Impl::runConv(Step& step) {
    const tk::ConvShape& s = step.conv;
    const float* input = in(step.inputs[0]);
    float* output = data(step.output);
    if (kernels == Kernels::reference) {
        tk::referenceConv(s, input, step.weights, step.bias.data(), output, step.lo, step.hi);
        return;
    }
    const std::size_t depth = s.depth();
    const std::size_t pixels = std::size_t(s.outH) * s.outW;
    const std::size_t imageIn = std::size_t(s.inH) * s.inW * s.inC;
    const std::size_t imageOut = pixels * std::size_t(s.outC);
    // Rows of im2col per chunk: enough for the matrix product to reuse each
    // panel of weights, few enough to stay in the second-level cache.
    const std::size_t chunk = std::max<std::size_t>(tk::kBlockRows, (16384 / std::max<std::size_t>(depth, 1)) / tk::kBlockRows * tk::kBlockRows);
    const int units = int(std::size_t(s.batch) * ((pixels + chunk - 1) / chunk));
    const std::size_t chunksPerImage = (pixels + chunk - 1) / chunk;
    parallelRows(units, [&](int first, int end, int which) {
        for (int unit = first; unit < end; ++unit) {
            const std::size_t b = std::size_t(unit) / chunksPerImage;
            const std::size_t from = (std::size_t(unit) % chunksPerImage) * chunk;
            const std::size_t count = std::min(chunk, pixels - from);
            const float* image = input + b * imageIn;
            float* out = output + b * imageOut + from * std::size_t(s.outC);
            if (s.isPointwise()) {
                tk::gemm(image + from * std::size_t(s.inC), std::size_t(s.inC), count, depth, step.packed.data(),
                         std::size_t(s.outC), step.bias.data(), out, step.lo, step.hi);
            } else {
                std::vector<float>& rows = scratch[which];
                if (rows.size() < count * depth)
                    rows.resize(count * depth);
                tk::im2col(s, image, from, count, rows.data());
                tk::gemm(rows.data(), depth, count, depth, step.packed.data(), std::size_t(s.outC), step.bias.data(),
                         out, step.lo, step.hi);
            }
        }
    });
}

void TfliteInterpreter::Impl::runDepthwise(Step& step) {
    const tk::ConvShape& s = step.conv;
    const float* input = in(step.inputs[0]);
    float* output = data(step.output);
    if (kernels == Kernels::reference) {
        tk::referenceDepthwise(s, input, step.weights, step.bias.data(), output, step.lo, step.hi);
        return;
    }
    parallelRows(s.batch * s.outH, [&](int first, int end, int) {
        tk::depthwise(s, input, step.weights, step.bias.data(), output, first, end, step.lo, step.hi);
    });
}

void TfliteInterpreter::Impl::run(Step& step) {
    const TfliteModel::Operator& op = *step.source;
    float* output = data(step.output);
    const Slot& out = tensorSlots[std::size_t(step.output)];
    switch (step.op) {
    case TfliteOp::conv2d: runConv(step); break;
    case TfliteOp::depthwiseConv2d: runDepthwise(step); break;
    case TfliteOp::fullyConnected:
        if (kernels == Kernels::reference)
            tk::referenceFullyConnected(in(step.inputs[0]), step.rows, step.depth, step.weights, step.bias.size(),
                                        step.bias.data(), output, step.lo, step.hi);
        else
            tk::gemm(in(step.inputs[0]), step.depth, step.rows, step.depth, step.packed.data(), step.bias.size(),
                     step.bias.data(), output, step.lo, step.hi);
        break;
    case TfliteOp::add: {
        const float* a = in(step.inputs[0]);
        const float* b = in(step.inputs[1]);
        const float lo = step.lo, hi = step.hi;
        if (step.period == out.elements) {
            tk::add(a, b, out.elements, output, lo, hi);
            break;
        }
        forEachBroadcast(out.shape, step.stridesA, step.stridesB,
                         [&](std::size_t o, std::size_t ia, std::size_t ib) { output[o] = std::clamp(a[ia] + b[ib], lo, hi); });
        break;
    }
    case TfliteOp::prelu: {
        const float* a = in(step.inputs[0]);
        const float* alpha = in(step.inputs[1]);
        if (step.period > 0) {
            tk::prelu(a, out.elements, alpha, step.period, output);
            break;
        }
        forEachBroadcast(out.shape, step.stridesA, step.stridesB, [&](std::size_t o, std::size_t ia, std::size_t ib) {
            const float x = a[ia];
            output[o] = x < 0.0f ? x * alpha[ib] : x;
        });
        break;
    }
    case TfliteOp::logistic: {
        const float* a = in(step.inputs[0]);
        for (std::size_t i = 0; i < out.elements; ++i)
            output[i] = 1.0f / (1.0f + std::exp(-a[i]));
        break;
    }
    case TfliteOp::reshape: std::memmove(output, in(step.inputs[0]), out.elements * sizeof(float)); break;
    case TfliteOp::maxPool2d: {
        const tk::ConvShape& s = step.conv;
        const float* input = in(step.inputs[0]);
        for (int b = 0; b < s.batch; ++b)
            for (int oh = 0; oh < s.outH; ++oh)
                for (int ow = 0; ow < s.outW; ++ow) {
                    float* o = output + ((std::size_t(b) * s.outH + oh) * s.outW + ow) * s.outC;
                    std::fill(o, o + s.outC, -std::numeric_limits<float>::infinity());
                    for (int kh = 0; kh < s.kernelH; ++kh) {
                        const int ih = oh * s.strideH - s.padTop + kh;
                        if (ih < 0 || ih >= s.inH)
                            continue;
                        for (int kw = 0; kw < s.kernelW; ++kw) {
                            const int iw = ow * s.strideW - s.padLeft + kw;
                            if (iw < 0 || iw >= s.inW)
                                continue;
                            const float* i = input + ((std::size_t(b) * s.inH + ih) * s.inW + iw) * s.inC;
                            for (int c = 0; c < s.outC; ++c)
                                o[c] = std::max(o[c], i[c]);
                        }
                    }
                    for (int c = 0; c < s.outC; ++c)
                        o[c] = std::clamp(o[c], step.lo, step.hi);
                }
        break;
    }
    case TfliteOp::pad: {
        const Slot& inSlot = tensorSlots[std::size_t(step.inputs[0])];
        const float* input = in(step.inputs[0]);
        std::fill(output, output + out.elements, 0.0f);
        // Four dimensions, aligned right.
        int is[4] = {1, 1, 1, 1}, os[4] = {1, 1, 1, 1}, before[4] = {0, 0, 0, 0};
        const std::size_t shift = 4 - inSlot.shape.size();
        for (std::size_t d = 0; d < inSlot.shape.size(); ++d) {
            is[d + shift] = inSlot.shape[d];
            os[d + shift] = out.shape[d];
            before[d + shift] = step.before[d];
        }
        for (int a = 0; a < is[0]; ++a)
            for (int b = 0; b < is[1]; ++b)
                for (int c = 0; c < is[2]; ++c) {
                    const float* src = input + ((std::size_t(a) * is[1] + b) * is[2] + c) * is[3];
                    float* dst = output + ((std::size_t(a + before[0]) * os[1] + b + before[1]) * os[2] + c + before[2]) * os[3] +
                                 before[3];
                    std::memcpy(dst, src, std::size_t(is[3]) * sizeof(float));
                }
        break;
    }
    case TfliteOp::resizeBilinear: {
        const Slot& inSlot = tensorSlots[std::size_t(step.inputs[0])];
        const float* input = in(step.inputs[0]);
        const int batch = inSlot.shape[0], inH = inSlot.shape[1], inW = inSlot.shape[2], channels = inSlot.shape[3];
        const int outH = out.shape[1], outW = out.shape[2];
        const auto scaleOf = [&](int inSize, int outSize) {
            return op.alignCorners && outSize > 1 ? float(inSize - 1) / float(outSize - 1) : float(inSize) / float(outSize);
        };
        const float scaleH = scaleOf(inH, outH), scaleW = scaleOf(inW, outW);
        const auto source = [&](int o, float scale, int inSize, float& pos, int& lower, int& upper) {
            pos = op.halfPixelCenters ? (float(o) + 0.5f) * scale - 0.5f : float(o) * scale;
            lower = std::max(int(std::floor(pos)), 0);
            upper = std::min(int(std::ceil(pos)), inSize - 1);
            lower = std::min(lower, inSize - 1);
        };
        for (int b = 0; b < batch; ++b)
            for (int y = 0; y < outH; ++y) {
                float fy;
                int y0, y1;
                source(y, scaleH, inH, fy, y0, y1);
                const float dy = fy - float(y0);
                for (int x = 0; x < outW; ++x) {
                    float fx;
                    int x0, x1;
                    source(x, scaleW, inW, fx, x0, x1);
                    const float dx = fx - float(x0);
                    const auto at = [&](int yy, int xx) {
                        return input + ((std::size_t(b) * inH + yy) * inW + xx) * channels;
                    };
                    const float *p00 = at(y0, x0), *p01 = at(y0, x1), *p10 = at(y1, x0), *p11 = at(y1, x1);
                    float* o = output + ((std::size_t(b) * outH + y) * outW + x) * channels;
                    for (int c = 0; c < channels; ++c)
                        o[c] = p00[c] * (1 - dy) * (1 - dx) + p10[c] * dy * (1 - dx) + p01[c] * (1 - dy) * dx +
                               p11[c] * dy * dx;
                }
            }
        break;
    }
    case TfliteOp::concatenation: {
        std::size_t outer = 1, inner = 1;
        for (int d = 0; d < step.axis; ++d)
            outer *= std::size_t(out.shape[std::size_t(d)]);
        for (std::size_t d = std::size_t(step.axis) + 1; d < out.shape.size(); ++d)
            inner *= std::size_t(out.shape[d]);
        float* o = output;
        for (std::size_t i = 0; i < outer; ++i)
            for (const int input : step.inputs) {
                const std::size_t n = std::size_t(tensorSlots[std::size_t(input)].shape[std::size_t(step.axis)]) * inner;
                std::memcpy(o, in(input) + i * n, n * sizeof(float));
                o += n;
            }
        for (std::size_t i = 0; i < out.elements; ++i)
            output[i] = std::clamp(output[i], step.lo, step.hi);
        break;
    }
    case TfliteOp::mean: {
        const Slot& inSlot = tensorSlots[std::size_t(step.inputs[0])];
        const float* input = in(step.inputs[0]);
        // Each input element adds to the output element with its reduced coordinates dropped.
        std::vector<int> kept;
        for (std::size_t d = 0; d < inSlot.shape.size(); ++d)
            kept.push_back(step.reduced[d] ? 1 : inSlot.shape[d]);
        std::vector<std::size_t> zero(kept.size(), 0);
        const std::vector<std::size_t> toOut = broadcastStrides(kept, inSlot.shape);
        std::vector<double> sums(out.elements, 0.0);
        forEachBroadcast(inSlot.shape, toOut, zero,
                         [&](std::size_t i, std::size_t o, std::size_t) { sums[o] += double(input[i]); });
        const double count = out.elements == 0 ? 1.0 : double(inSlot.elements) / double(out.elements);
        for (std::size_t i = 0; i < out.elements; ++i)
            output[i] = float(sums[i] / count);
        break;
    }
    case TfliteOp::dequantize: break;
    }
}

TfliteInterpreter::TfliteInterpreter(std::shared_ptr<const TfliteModel> model, int threads, Kernels kernels)
    : m_impl(std::make_unique<Impl>()) {
    if (!model)
        refuseModel(QStringLiteral("there is no model"));
    m_impl->model = std::move(model);
    m_impl->kernels = kernels;
    m_impl->prepare(std::clamp(threads, 1, 2));
}

TfliteInterpreter::~TfliteInterpreter() = default;

int TfliteInterpreter::inputCount() const { return int(m_impl->model->inputs().size()); }

std::vector<int> TfliteInterpreter::inputShape(int index) const {
    if (index < 0 || index >= inputCount())
        throw Error(kInterpreterDomain, 4, QStringLiteral("The model has no input %1.").arg(index));
    return m_impl->tensorSlots[std::size_t(m_impl->model->inputs()[std::size_t(index)])].shape;
}

float* TfliteInterpreter::input(int index) {
    if (index < 0 || index >= inputCount())
        throw Error(kInterpreterDomain, 4, QStringLiteral("The model has no input %1.").arg(index));
    return m_impl->data(m_impl->model->inputs()[std::size_t(index)]);
}

QStringList TfliteInterpreter::outputNames() const {
    QStringList names;
    for (const int output : m_impl->model->outputs())
        names << m_impl->model->tensors()[std::size_t(output)].name;
    return names;
}

namespace {
int outputTensor(const TfliteModel& model, const QString& name) {
    for (const int output : model.outputs()) {
        if (model.tensors()[std::size_t(output)].name == name)
            return output;
    }
    throw Error(kInterpreterDomain, 4, QStringLiteral("The model has no output named %1.").arg(name));
}
}  // namespace

std::vector<int> TfliteInterpreter::outputShape(const QString& name) const {
    return m_impl->tensorSlots[std::size_t(outputTensor(*m_impl->model, name))].shape;
}

const float* TfliteInterpreter::output(const QString& name) const {
    return m_impl->in(outputTensor(*m_impl->model, name));
}

void TfliteInterpreter::invoke() {
    for (Impl::Step& step : m_impl->steps)
        m_impl->run(step);
}

float TfliteInterpreter::halfToFloat(std::uint16_t half) {
    const std::uint32_t sign = std::uint32_t(half >> 15) << 31;
    const std::uint32_t exponent = (half >> 10) & 0x1f;
    const std::uint32_t mantissa = half & 0x3ff;
    std::uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0)
            bits = sign;
        else {
            const float magnitude = std::ldexp(float(mantissa), -24);  // exact in float
            std::memcpy(&bits, &magnitude, 4);
            bits |= sign;
        }
    } else if (exponent == 0x1f) {
        bits = sign | 0x7f800000u | (mantissa << 13);
    } else {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    }
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

}  // namespace rendivo
