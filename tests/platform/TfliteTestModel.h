#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Writes small TFLite models byte by byte for the reader's and the
// interpreter's tests, so that no model file comes from elsewhere.
namespace rendivo::tflite_test {

// Builtin operator codes and option-table kinds of the TFLite schema, as a
// model file holds them.
namespace code {
inline constexpr int add = 0;
inline constexpr int concatenation = 2;
inline constexpr int conv2d = 3;
inline constexpr int depthwiseConv2d = 4;
inline constexpr int dequantize = 6;
inline constexpr int fullyConnected = 9;
inline constexpr int logistic = 14;
inline constexpr int maxPool2d = 17;
inline constexpr int reshape = 22;
inline constexpr int resizeBilinear = 23;
inline constexpr int tanh = 28;
inline constexpr int pad = 34;
inline constexpr int mean = 40;
inline constexpr int prelu = 54;
}  // namespace code

namespace options {
inline constexpr int conv2d = 1;
inline constexpr int depthwiseConv2d = 2;
inline constexpr int pool2d = 5;
inline constexpr int fullyConnected = 8;
inline constexpr int concatenation = 10;
inline constexpr int add = 11;
inline constexpr int resizeBilinear = 15;
inline constexpr int reducer = 27;
}  // namespace options

inline constexpr int kFloat32 = 0;
inline constexpr int kFloat16 = 1;
inline constexpr int kInt32 = 2;

// One field of an options table: its number, its width in bytes (1 or 4) and value.
struct TestOption {
    int number;
    int width;
    std::int32_t value;
};

struct TestTensor {
    std::vector<int> shape;
    int type = kFloat32;
    QByteArray data;  // empty for an activation
    QString name;
};

struct TestOperator {
    int builtin = code::add;
    std::vector<int> inputs;
    std::vector<int> outputs;
    int optionsType = 0;
    std::vector<TestOption> options;
};

struct TestModelLayout {
    std::vector<TestTensor> tensors;
    std::vector<TestOperator> operators;
    std::vector<int> inputs;
    std::vector<int> outputs;
};

QByteArray writeTestModel(const TestModelLayout& layout);

QByteArray floatBytes(const std::vector<float>& values);
QByteArray intBytes(const std::vector<int>& values);
QByteArray halfBytes(const std::vector<std::uint16_t>& values);

}  // namespace rendivo::tflite_test
