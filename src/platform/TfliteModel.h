#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QFile;

namespace rendivo {

// A TFLite flatbuffer model, mapped read-only and checked whole on load: every
// offset, vector, string and buffer range lies within the file, every operator
// is one the interpreter runs, and every tensor index is valid. What it holds
// afterwards is plain data, so nothing reads the file's structure again.
// Immutable once made; shared between interpreters and threads.
class TfliteModel {
public:
    enum class TensorType { float32, float16, int32, int64, other };
    enum class Padding { same, valid };
    enum class Activation { none, relu, reluN1To1, relu6 };
    enum class Op {
        add,
        concatenation,
        conv2d,
        depthwiseConv2d,
        dequantize,
        fullyConnected,
        logistic,
        maxPool2d,
        reshape,
        resizeBilinear,
        pad,
        mean,
        prelu
    };

    struct Tensor {
        QString name;
        std::vector<int> shape;
        TensorType type = TensorType::float32;
        // Constant data (a range of the mapped file); empty for activations.
        const std::uint8_t* data = nullptr;
        std::size_t dataSize = 0;
        bool isConstant() const { return data != nullptr; }
    };

    // The builtin options of the operators run; fields an operator lacks keep their defaults.
    struct Operator {
        Op op = Op::add;
        std::vector<int> inputs;   // tensor indices; -1 for an omitted optional input
        std::vector<int> outputs;
        Padding padding = Padding::same;
        int strideW = 1;
        int strideH = 1;
        int dilationW = 1;
        int dilationH = 1;
        int filterW = 1;
        int filterH = 1;
        int depthMultiplier = 1;
        int axis = 0;
        bool alignCorners = false;
        bool halfPixelCenters = false;
        bool keepDims = false;
        bool keepNumDims = false;
        Activation activation = Activation::none;
    };

    // Throws rendivo::Error naming what is wrong: a missing file names the path,
    // a truncated or corrupt file is refused, and so is an operator the
    // interpreter does not run ("unsupported operator TANH").
    static std::shared_ptr<const TfliteModel> load(const QString& path);
    // The bytes are shared, not copied: data wrapped with QByteArray::fromRawData
    // must outlive the model.
    static std::shared_ptr<const TfliteModel> fromBytes(QByteArray bytes);

    ~TfliteModel();
    TfliteModel(const TfliteModel&) = delete;
    TfliteModel& operator=(const TfliteModel&) = delete;

    // Builtin operator names ("CONV_2D", "DEQUANTIZE", ...) with their counts.
    std::map<QString, int> operatorCounts() const;

    const std::vector<Tensor>& tensors() const { return m_tensors; }
    const std::vector<Operator>& operators() const { return m_operators; }
    const std::vector<int>& inputs() const { return m_inputs; }
    const std::vector<int>& outputs() const { return m_outputs; }

    static QString opName(Op op);

private:
    TfliteModel();
    void parse(const std::uint8_t* data, std::size_t size);

    std::unique_ptr<QFile> m_file;  // kept open while mapped
    QByteArray m_bytes;             // the model's bytes when made from bytes
    std::vector<Tensor> m_tensors;
    std::vector<Operator> m_operators;
    std::vector<int> m_inputs;
    std::vector<int> m_outputs;
};

}  // namespace rendivo
