// Loading: constants turned into float32 once (FLOAT16 through halfToFloat,
// so that a DEQUANTIZE costs nothing per frame), the operators checked in
// order as steps, and one arena planned for the activations by their
// lifetimes, so that a run allocates nothing.

#include "platform/TfliteInterpreterImpl.h"

#include "model/Error.h"
#include "platform/CpuCount.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace rendivo {

namespace tflite_interpreter {

const QString kInterpreterDomain = QStringLiteral("TFLite");

// Every rejection of a model while loading goes through here with code 3; lookups of missing
// inputs or outputs use code 4.
[[noreturn]] void refuseModel(const QString& what) {
    throw Error(kInterpreterDomain, 3, QStringLiteral("The model cannot run: %1.").arg(what));
}

// An empty shape, a scalar, counts as one element.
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

// Strides for reading a tensor of `shape` while walking the broadcast output `out`, with the two
// shapes aligned at their last dimension. A dimension of 1 gets stride 0 so that its single
// element repeats, and leading output dimensions the input lacks stay 0. For example, {3, 1}
// against {2, 3, 4} gives {0, 1, 0}.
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

}  // namespace tflite_interpreter

using namespace tflite_interpreter;

// Works in three passes. First it makes a slot for each tensor and converts constants once. Next
// it marks the inputs as written before any step. Last it walks the operators in order, checking
// that each reads only what is already written and recording each non-constant tensor's last
// reading step. written is -2 when a tensor is never written, -1 for a model input, and otherwise
// the index of the writing step.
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
            // Constant data is used in place when float-aligned; otherwise it is copied into owned
            // storage so that reads stay aligned.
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
                // memcpy avoids unaligned 16-bit reads from the model's bytes.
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
                // Values outside the int range are clamped to its limits.
                slot.ints[e] = int(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                            std::numeric_limits<int>::max()));
            }
            break;
        // A constant of any other type refuses the whole model.
        case TfliteTensorType::other: refuseModel(QStringLiteral("tensor %1 has an unsupported type").arg(t.name));
        }
    }
    for (const int input : model->inputs()) {
        Slot& slot = tensorSlots[std::size_t(input)];
        // Inputs must be float32 buffers that can be written, since the caller fills them through
        // input().
        if (slot.constant || tensors[std::size_t(input)].type != TfliteTensorType::float32)
            refuseModel(QStringLiteral("input %1 is not a float32 tensor").arg(tensors[std::size_t(input)].name));
        slot.written = -1;
    }

    const auto& ops = model->operators();
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const TfliteModel::Operator& op = ops[i];
        // Each step therefore has exactly one destination tensor.
        if (op.outputs.size() != 1)
            refuseModel(QStringLiteral("operator %1 does not have one output").arg(i));
        const int out = op.outputs[0];
        // Each tensor is written by one operator at most and is never a constant; the lifetime
        // plan depends on this.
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
            // No step is added: the output slot aliases the converted constant, so later readers
            // see a constant and nothing runs for it per frame.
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
            // Records the index the next step will get, so after the loop lastRead is the last
            // step that reads the tensor.
            if (!slot.constant)
                slot.lastRead = int(steps.size());
        }
        steps.push_back(prepareStep(op, int(i)));
        // Together with lastRead, this index bounds the tensor's lifetime in the arena plan.
        tensorSlots[std::size_t(out)].written = int(steps.size()) - 1;
    }
    for (const int output : model->outputs()) {
        Slot& slot = tensorSlots[std::size_t(output)];
        if (!slot.constant && slot.written == -2)
            refuseModel(QStringLiteral("output %1 is never written").arg(model->tensors()[std::size_t(output)].name));
        if (!slot.constant && tensors[std::size_t(output)].type != TfliteTensorType::float32)
            refuseModel(QStringLiteral("output %1 is not float32").arg(model->tensors()[std::size_t(output)].name));
        // Outputs must survive the whole run, so their lifetime never ends and their arena range
        // is never shared.
        slot.lastRead = std::numeric_limits<int>::max();
    }
    planArena();
    // A worker is made only when two threads were asked for and more than two CPUs are usable.
    if (threads > 1 && usableCpuCount() > 2)
        worker = std::make_unique<TfliteWorker>();
}

// Greedy first fit: tensors are placed largest first (a stable sort, so ties keep tensor order),
// each at the lowest offset not taken by an already placed tensor whose step range overlaps its
// own. For example, in units of 16 floats: A is 4 units over steps 0–2 and B is 2 units over steps
// 1–3, so they overlap and A takes 0–4 while B takes 4–6. A later C of 2 units over steps 3–5
// overlaps only B, so it fits at 0.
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
        // Sizes round up to a multiple of 16 floats, so every offset is a multiple of 16 from the
        // arena's start; an empty tensor still takes 16. For example, 100 elements take 112.
        const std::size_t size = (std::max<std::size_t>(slot.elements, 1) + kAlign - 1) / kAlign * kAlign;
        std::vector<std::pair<std::size_t, std::size_t>> busy;
        for (const int other : placed) {
            const Slot& o = tensorSlots[std::size_t(other)];
            const int otherEnd = std::max(o.lastRead, o.written);
            // Two lifetimes overlap when each starts no later than the other ends. A tensor
            // written at the step where another is last read therefore overlaps it, so an
            // operator's output never shares memory with its inputs.
            if (slot.written <= otherEnd && o.written <= end)
                busy.emplace_back(o.offset, o.offset + (std::max<std::size_t>(o.elements, 1) + kAlign - 1) / kAlign * kAlign);
        }
        std::sort(busy.begin(), busy.end());
        std::size_t offset = 0;
        // The busy ranges are sorted by start; the offset moves past each range it collides with
        // until a gap of `size` floats opens before the next one.
        for (const auto& [from, to] : busy) {
            if (offset + size <= from)
                break;
            offset = std::max(offset, to);
        }
        slot.offset = offset;
        arenaSize = std::max(arenaSize, offset + size);
        placed.push_back(t);
    }
    // The arena is zero-initialised and holds at least one float, so the pointer is valid even for
    // an empty plan.
    arena.reset(new float[std::max<std::size_t>(arenaSize, 1)]());
}

TfliteInterpreter::TfliteInterpreter(std::shared_ptr<const TfliteModel> model, int threads, Kernels kernels)
    : m_impl(std::make_unique<Impl>()) {
    if (!model)
        refuseModel(QStringLiteral("there is no model"));
    m_impl->model = std::move(model);
    m_impl->kernels = kernels;
    // Thread counts outside 1…2 are clamped into that range.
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
// A linear search by name on each call; a missing name throws code 4.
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

// Steps run one after another, in the order prepare checked.
void TfliteInterpreter::invoke() {
    for (Impl::Step& step : m_impl->steps)
        m_impl->run(step);
}

// Converts IEEE binary16 to binary32 by bits: the sign moves to bit 31, the 5-bit exponent is
// rebased from bias 15 to bias 127 by adding 112, and the 10-bit mantissa shifts up 13 bits. For
// example, 0x3C00 has exponent 15, which becomes 127, giving 1.0f.
float TfliteInterpreter::halfToFloat(std::uint16_t half) {
    const std::uint32_t sign = std::uint32_t(half >> 15) << 31;
    const std::uint32_t exponent = (half >> 10) & 0x1f;
    const std::uint32_t mantissa = half & 0x3ff;
    std::uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0)
            bits = sign;
        else {
            // A subnormal half is its mantissa × 2^-24; for example, 0x0001 becomes about 5.96e-8,
            // which is a normal float.
            const float magnitude = std::ldexp(float(mantissa), -24);  // exact in float
            std::memcpy(&bits, &magnitude, 4);
            bits |= sign;
        }
    } else if (exponent == 0x1f) {
        // An all-ones exponent means infinity when the mantissa is 0, and otherwise a NaN that
        // keeps its payload bits.
        bits = sign | 0x7f800000u | (mantissa << 13);
    } else {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    }
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

}  // namespace rendivo
