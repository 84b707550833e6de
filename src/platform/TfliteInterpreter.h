#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace rendivo {

class TfliteModel;

// Runs a float32 TFLite model (the operators TfliteModel accepts) on the
// calling thread, with an optional second worker for convolution rows.
// FLOAT16 constants become float32 once here, so a DEQUANTIZE costs nothing
// per run; activations share one arena planned by their lifetimes. Not
// thread-safe: one interpreter per thread that runs it. Inputs and outputs
// stay valid until the interpreter is destroyed.
class TfliteInterpreter {
public:
    // fast: im2col and a blocked matrix product, vectorised; reference: plain
    // direct loops with double accumulation, to check the fast ones against.
    enum class Kernels { fast, reference };

    // threads: 1 or 2; a second worker is used only when usableCpuCount() > 2.
    // Throws Error when the model's shapes or operators do not fit together.
    explicit TfliteInterpreter(std::shared_ptr<const TfliteModel> model, int threads = 1,
                               Kernels kernels = Kernels::fast);
    ~TfliteInterpreter();
    TfliteInterpreter(const TfliteInterpreter&) = delete;
    TfliteInterpreter& operator=(const TfliteInterpreter&) = delete;

    int inputCount() const;
    std::vector<int> inputShape(int index) const;  // e.g. {1, 224, 224, 3}
    float* input(int index);                       // NHWC float32, the caller fills it
    QStringList outputNames() const;               // "Identity", "Identity_1", ...
    std::vector<int> outputShape(const QString& name) const;  // throws Error for an unknown name
    const float* output(const QString& name) const;           // throws Error for an unknown name
    void invoke();                                            // throws Error on failure

    // IEEE half to float, subnormals, infinities and NaN included.
    static float halfToFloat(std::uint16_t half);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace rendivo
