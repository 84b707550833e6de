#include "platform/TfliteKernels.h"

#include <algorithm>
#include <cstring>

namespace rendivo::tflite_kernels {

// The hot loops are built for AVX2 with FMA as well as for the baseline; the
// loader picks the one the processor runs.
#define RENDIVO_TFLITE_HOT __attribute__((target_clones("arch=x86-64-v3", "default")))

std::vector<float> packWeights(const float* weights, std::size_t outputs, std::size_t depth) {
    const std::size_t panels = (outputs + kPanelWidth - 1) / kPanelWidth;
    std::vector<float> packed(panels * depth * kPanelWidth, 0.0f);
    for (std::size_t o = 0; o < outputs; ++o) {
        float* panel = packed.data() + (o / kPanelWidth) * depth * kPanelWidth + o % kPanelWidth;
        const float* row = weights + o * depth;
        for (std::size_t k = 0; k < depth; ++k)
            panel[k * kPanelWidth] = row[k];
    }
    return packed;
}

RENDIVO_TFLITE_HOT
void gemm(const float* a, std::size_t lda, std::size_t rows, std::size_t depth, const float* packed,
          std::size_t outputs, const float* bias, float* c, float lo, float hi) {
    const std::size_t panels = (outputs + kPanelWidth - 1) / kPanelWidth;
    for (std::size_t row0 = 0; row0 < rows; row0 += kBlockRows) {
        // A short last block repeats its last row rather than taking another
        // path, so that each element's arithmetic is the same in every block.
        const float* r[kBlockRows];
        for (std::size_t i = 0; i < kBlockRows; ++i)
            r[i] = a + std::min(row0 + i, rows - 1) * lda;
        const std::size_t blockRows = std::min(kBlockRows, rows - row0);
        for (std::size_t panel = 0; panel < panels; ++panel) {
            const std::size_t first = panel * kPanelWidth;
            const std::size_t width = std::min(kPanelWidth, outputs - first);
            float init[kPanelWidth] = {};
            for (std::size_t j = 0; j < width; ++j)
                init[j] = bias[first + j];
            float acc0[kPanelWidth], acc1[kPanelWidth], acc2[kPanelWidth], acc3[kPanelWidth];
            for (std::size_t j = 0; j < kPanelWidth; ++j)
                acc0[j] = acc1[j] = acc2[j] = acc3[j] = init[j];
            const float* b = packed + panel * depth * kPanelWidth;
            for (std::size_t k = 0; k < depth; ++k) {
                const float a0 = r[0][k], a1 = r[1][k], a2 = r[2][k], a3 = r[3][k];
                const float* bk = b + k * kPanelWidth;
                for (std::size_t j = 0; j < kPanelWidth; ++j) {
                    acc0[j] += a0 * bk[j];
                    acc1[j] += a1 * bk[j];
                    acc2[j] += a2 * bk[j];
                    acc3[j] += a3 * bk[j];
                }
            }
            float* accs[kBlockRows] = {acc0, acc1, acc2, acc3};
            for (std::size_t i = 0; i < blockRows; ++i) {
                float* out = c + (row0 + i) * outputs + first;
                for (std::size_t j = 0; j < width; ++j)
                    out[j] = std::clamp(accs[i][j], lo, hi);
            }
        }
    }
}

RENDIVO_TFLITE_HOT
void im2col(const ConvShape& s, const float* image, std::size_t first, std::size_t count, float* rows) {
    const std::size_t depth = s.depth();
    const std::size_t channelBytes = std::size_t(s.inC) * sizeof(float);
    for (std::size_t n = 0; n < count; ++n) {
        const int pixel = int(first + n);
        const int oh = pixel / s.outW;
        const int ow = pixel % s.outW;
        float* row = rows + n * depth;
        for (int kh = 0; kh < s.kernelH; ++kh) {
            const int ih = oh * s.strideH - s.padTop + kh * s.dilationH;
            for (int kw = 0; kw < s.kernelW; ++kw) {
                const int iw = ow * s.strideW - s.padLeft + kw * s.dilationW;
                float* dst = row + (std::size_t(kh) * s.kernelW + kw) * s.inC;
                if (ih < 0 || ih >= s.inH || iw < 0 || iw >= s.inW)
                    std::memset(dst, 0, channelBytes);
                else
                    std::memcpy(dst, image + (std::size_t(ih) * s.inW + iw) * s.inC, channelBytes);
            }
        }
    }
}

RENDIVO_TFLITE_HOT
void depthwise(const ConvShape& s, const float* input, const float* filter, const float* bias, float* output,
               int firstRow, int endRow, float lo, float hi) {
    const int outC = s.outC;
    const int m = s.depthMultiplier;
    for (int row = firstRow; row < endRow; ++row) {
        const int b = row / s.outH;
        const int oh = row % s.outH;
        const float* image = input + std::size_t(b) * s.inH * s.inW * s.inC;
        for (int ow = 0; ow < s.outW; ++ow) {
            float* out = output + ((std::size_t(b) * s.outH + oh) * s.outW + ow) * outC;
            for (int c = 0; c < outC; ++c)
                out[c] = bias[c];
            for (int kh = 0; kh < s.kernelH; ++kh) {
                const int ih = oh * s.strideH - s.padTop + kh * s.dilationH;
                if (ih < 0 || ih >= s.inH)
                    continue;
                for (int kw = 0; kw < s.kernelW; ++kw) {
                    const int iw = ow * s.strideW - s.padLeft + kw * s.dilationW;
                    if (iw < 0 || iw >= s.inW)
                        continue;
                    const float* in = image + (std::size_t(ih) * s.inW + iw) * s.inC;
                    const float* w = filter + (std::size_t(kh) * s.kernelW + kw) * outC;
                    if (m == 1) {
                        for (int c = 0; c < outC; ++c)
                            out[c] += in[c] * w[c];
                    } else {
                        for (int c = 0; c < s.inC; ++c)
                            for (int j = 0; j < m; ++j)
                                out[c * m + j] += in[c] * w[c * m + j];
                    }
                }
            }
            for (int c = 0; c < outC; ++c)
                out[c] = std::clamp(out[c], lo, hi);
        }
    }
}

void referenceConv(const ConvShape& s, const float* input, const float* filter, const float* bias, float* output,
                   float lo, float hi) {
    for (int b = 0; b < s.batch; ++b)
        for (int oh = 0; oh < s.outH; ++oh)
            for (int ow = 0; ow < s.outW; ++ow)
                for (int o = 0; o < s.outC; ++o) {
                    double sum = bias[o];
                    for (int kh = 0; kh < s.kernelH; ++kh)
                        for (int kw = 0; kw < s.kernelW; ++kw) {
                            const int ih = oh * s.strideH - s.padTop + kh * s.dilationH;
                            const int iw = ow * s.strideW - s.padLeft + kw * s.dilationW;
                            if (ih < 0 || ih >= s.inH || iw < 0 || iw >= s.inW)
                                continue;
                            for (int c = 0; c < s.inC; ++c)
                                sum += double(input[((std::size_t(b) * s.inH + ih) * s.inW + iw) * s.inC + c]) *
                                       filter[((std::size_t(o) * s.kernelH + kh) * s.kernelW + kw) * s.inC + c];
                        }
                    output[((std::size_t(b) * s.outH + oh) * s.outW + ow) * s.outC + o] =
                        std::clamp(float(sum), lo, hi);
                }
}

void referenceDepthwise(const ConvShape& s, const float* input, const float* filter, const float* bias,
                        float* output, float lo, float hi) {
    for (int b = 0; b < s.batch; ++b)
        for (int oh = 0; oh < s.outH; ++oh)
            for (int ow = 0; ow < s.outW; ++ow)
                for (int o = 0; o < s.outC; ++o) {
                    const int c = o / s.depthMultiplier;
                    double sum = bias[o];
                    for (int kh = 0; kh < s.kernelH; ++kh)
                        for (int kw = 0; kw < s.kernelW; ++kw) {
                            const int ih = oh * s.strideH - s.padTop + kh * s.dilationH;
                            const int iw = ow * s.strideW - s.padLeft + kw * s.dilationW;
                            if (ih < 0 || ih >= s.inH || iw < 0 || iw >= s.inW)
                                continue;
                            sum += double(input[((std::size_t(b) * s.inH + ih) * s.inW + iw) * s.inC + c]) *
                                   filter[(std::size_t(kh) * s.kernelW + kw) * s.outC + o];
                        }
                    output[((std::size_t(b) * s.outH + oh) * s.outW + ow) * s.outC + o] =
                        std::clamp(float(sum), lo, hi);
                }
}

void referenceFullyConnected(const float* input, std::size_t rows, std::size_t depth, const float* weights,
                             std::size_t outputs, const float* bias, float* output, float lo, float hi) {
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t o = 0; o < outputs; ++o) {
            double sum = bias[o];
            for (std::size_t k = 0; k < depth; ++k)
                sum += double(input[r * depth + k]) * weights[o * depth + k];
            output[r * outputs + o] = std::clamp(float(sum), lo, hi);
        }
}

#undef RENDIVO_TFLITE_HOT

}  // namespace rendivo::tflite_kernels
