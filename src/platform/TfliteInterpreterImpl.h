#pragma once

// The private state of TfliteInterpreter, shared by the files that build it:
// TfliteInterpreter.cpp loads the constants, orders the steps and plans the
// arena; TfliteInterpreterSteps.cpp checks each operator and works out its
// output shape and parameters once; TfliteInterpreterRun.cpp runs the steps.
// Splitting them keeps the per-frame code apart from the load-time checks.

#include "platform/TfliteInterpreter.h"
#include "platform/TfliteKernels.h"
#include "platform/TfliteModel.h"

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace rendivo {

namespace tflite_interpreter {

using TfliteOp = TfliteModel::Op;
using TfliteTensorType = TfliteModel::TensorType;

extern const QString kInterpreterDomain;

// Throws the interpreter's Error for a model it cannot run.
[[noreturn]] void refuseModel(const QString& what);

std::size_t elementCount(const std::vector<int>& shape);
QString shapeText(const std::vector<int>& shape);

// Strides of `shape` seen as `rank` dimensions aligned right, 0 along broadcast dimensions.
std::vector<std::size_t> broadcastStrides(const std::vector<int>& shape, const std::vector<int>& out);

// Calls f(outIndex, aIndex, bIndex) for every element of `out`.
template <typename F>
inline void forEachBroadcast(const std::vector<int>& out, const std::vector<std::size_t>& sa,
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

}  // namespace tflite_interpreter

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
        tflite_interpreter::TfliteOp op;
        const TfliteModel::Operator* source = nullptr;
        std::vector<int> inputs;
        int output = -1;
        float lo = 0, hi = 0;
        tflite_kernels::ConvShape conv;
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
    std::unique_ptr<tflite_interpreter::TfliteWorker> worker;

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

}  // namespace rendivo
