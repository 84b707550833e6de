#pragma once

#include <cstdint>

// Field numbers and enum values of the published TFLite flatbuffer schema,
// for the tables and operators the reader understands. A field's vtable slot
// is 4 + 2 × its number.
namespace rendivo::tflite_schema {

namespace model {
inline constexpr int version = 0;
inline constexpr int operatorCodes = 1;
inline constexpr int subgraphs = 2;
inline constexpr int description = 3;
inline constexpr int buffers = 4;
}  // namespace model

namespace subgraph {
inline constexpr int tensors = 0;
inline constexpr int inputs = 1;
inline constexpr int outputs = 2;
inline constexpr int operators = 3;
inline constexpr int name = 4;
}  // namespace subgraph

namespace tensor {
inline constexpr int shape = 0;
inline constexpr int type = 1;
inline constexpr int buffer = 2;
inline constexpr int name = 3;
inline constexpr int quantization = 4;
inline constexpr int isVariable = 5;
inline constexpr int sparsity = 6;
}  // namespace tensor

namespace buffer {
inline constexpr int data = 0;
// Large models keep buffers after the flatbuffer: a file offset (> 1) and a size, both uint64.
inline constexpr int offset = 1;
inline constexpr int size = 2;
}  // namespace buffer

namespace operator_code {
inline constexpr int deprecatedBuiltinCode = 0;  // int8
inline constexpr int customCode = 1;
inline constexpr int version = 2;
inline constexpr int builtinCode = 3;  // int32; the larger of this and the old byte holds
}  // namespace operator_code

namespace op {
inline constexpr int opcodeIndex = 0;
inline constexpr int inputs = 1;
inline constexpr int outputs = 2;
inline constexpr int builtinOptionsType = 3;  // the union's type byte
inline constexpr int builtinOptions = 4;      // the union's table
}  // namespace op

namespace conv2d_options {
inline constexpr int padding = 0;
inline constexpr int strideW = 1;
inline constexpr int strideH = 2;
inline constexpr int fusedActivation = 3;
inline constexpr int dilationW = 4;
inline constexpr int dilationH = 5;
}  // namespace conv2d_options

namespace depthwise_options {
inline constexpr int padding = 0;
inline constexpr int strideW = 1;
inline constexpr int strideH = 2;
inline constexpr int depthMultiplier = 3;
inline constexpr int fusedActivation = 4;
inline constexpr int dilationW = 5;
inline constexpr int dilationH = 6;
}  // namespace depthwise_options

namespace pool2d_options {
inline constexpr int padding = 0;
inline constexpr int strideW = 1;
inline constexpr int strideH = 2;
inline constexpr int filterWidth = 3;
inline constexpr int filterHeight = 4;
inline constexpr int fusedActivation = 5;
}  // namespace pool2d_options

namespace fully_connected_options {
inline constexpr int fusedActivation = 0;
inline constexpr int weightsFormat = 1;
inline constexpr int keepNumDims = 2;
}  // namespace fully_connected_options

namespace concatenation_options {
inline constexpr int axis = 0;
inline constexpr int fusedActivation = 1;
}  // namespace concatenation_options

namespace add_options {
inline constexpr int fusedActivation = 0;
}  // namespace add_options

namespace resize_bilinear_options {
inline constexpr int alignCorners = 2;
inline constexpr int halfPixelCenters = 3;
}  // namespace resize_bilinear_options

namespace reducer_options {
inline constexpr int keepDims = 0;
}  // namespace reducer_options

// BuiltinOptions union: the type byte of each operator's options table.
namespace options_type {
inline constexpr int none = 0;
inline constexpr int conv2d = 1;
inline constexpr int depthwiseConv2d = 2;
inline constexpr int pool2d = 5;
inline constexpr int fullyConnected = 8;
inline constexpr int concatenation = 10;
inline constexpr int add = 11;
inline constexpr int resizeBilinear = 15;
inline constexpr int reshape = 17;
inline constexpr int pad = 22;
inline constexpr int reducer = 27;
}  // namespace options_type

namespace builtin {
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
inline constexpr int custom = 32;
inline constexpr int pad = 34;
inline constexpr int mean = 40;
inline constexpr int prelu = 54;
}  // namespace builtin

namespace tensor_type {
inline constexpr int float32 = 0;
inline constexpr int float16 = 1;
inline constexpr int int32 = 2;
inline constexpr int int64 = 4;
}  // namespace tensor_type

namespace padding {
inline constexpr int same = 0;
inline constexpr int valid = 1;
}  // namespace padding

namespace activation {
inline constexpr int none = 0;
inline constexpr int relu = 1;
inline constexpr int reluN1To1 = 2;
inline constexpr int relu6 = 3;
inline constexpr int tanh = 4;
inline constexpr int signBit = 5;
}  // namespace activation

}  // namespace rendivo::tflite_schema
