#pragma once

#include <cstddef>
#include <vector>

// The arithmetic of the TFLite interpreter, apart from its planning, so that
// the benchmark can time the convolution's matrix product on its own.
namespace rendivo::tflite_kernels {

// Output channels per packed weight panel of the matrix product (a last
// remainder of at most half of it gets a panel of half the width).
inline constexpr std::size_t kPanelWidth = 16;
// Rows of the output computed together by the matrix product: with two
// vectors of eight per row, twelve sums stay in registers.
inline constexpr std::size_t kBlockRows = 6;

// Weights laid out as [outputs][depth] (TFLite's OHWI filters and
// fully-connected weights), packed once into panels of kPanelWidth outputs,
// [panel][depth][width], zero beyond the last output.
std::vector<float> packWeights(const float* weights, std::size_t outputs, std::size_t depth);

// c[rows × outputs] = clamp(a[rows × depth] (row stride lda) × weights + bias, lo, hi).
// `bias` holds `outputs` values. Every output element sums its products in
// the same order whatever the rows given, so that splitting rows over threads
// changes no result.
void gemm(const float* a, std::size_t lda, std::size_t rows, std::size_t depth, const float* packed,
          std::size_t outputs, const float* bias, float* c, float lo, float hi);

struct ConvShape {
    int batch = 1, inH = 0, inW = 0, inC = 0;
    int outH = 0, outW = 0, outC = 0;
    int kernelH = 1, kernelW = 1;
    int strideH = 1, strideW = 1, dilationH = 1, dilationW = 1;
    int padTop = 0, padLeft = 0;
    int depthMultiplier = 1;  // depthwise only
    std::size_t depth() const { return std::size_t(kernelH) * kernelW * inC; }
    bool isPointwise() const {
        return kernelH == 1 && kernelW == 1 && strideH == 1 && strideW == 1 && padTop == 0 && padLeft == 0;
    }
};

// The im2col rows of output pixels [first, first + count) of one image
// (pixel = oh × outW + ow), zero where the filter lies over the padding.
void im2col(const ConvShape& s, const float* image, std::size_t first, std::size_t count, float* rows);

// Output rows [firstRow, endRow) counted over batch × outH.
void depthwise(const ConvShape& s, const float* input, const float* filter, const float* bias, float* output,
               int firstRow, int endRow, float lo, float hi);

// output = input < 0 ? input × alpha : input, alpha repeating every `channels`
// elements; `count` a multiple of `channels`.
void prelu(const float* input, std::size_t count, const float* alpha, std::size_t channels, float* output);

// output = clamp(a + b, lo, hi), element by element over operands of one shape.
void add(const float* a, const float* b, std::size_t count, float* output, float lo, float hi);

// Plain direct loops with double accumulation, the yardstick of the fast ones.
void referenceConv(const ConvShape& s, const float* input, const float* filter, const float* bias, float* output,
                   float lo, float hi);
void referenceDepthwise(const ConvShape& s, const float* input, const float* filter, const float* bias,
                        float* output, float lo, float hi);
void referenceFullyConnected(const float* input, std::size_t rows, std::size_t depth, const float* weights,
                             std::size_t outputs, const float* bias, float* output, float lo, float hi);

}  // namespace rendivo::tflite_kernels
