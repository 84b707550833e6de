#include "platform/TfliteKernels.h"

#include <algorithm>
#include <cstring>

namespace rendivo::tflite_kernels {

namespace {

// std::clamp's result (NaN passes through) in the form the vectoriser turns
// into min and max instructions rather than compares and branches.
[[gnu::always_inline]] inline float clampTo(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

// The hot loops are built for AVX2 with FMA as well as for the baseline; the
// loader picks the one the processor runs.
#define RENDIVO_TFLITE_HOT __attribute__((target_clones("arch=x86-64-v3", "default")))

namespace {

// The width of the panel that starts at output `first`: a last remainder of
// at most half a panel gets a half-width panel, so that 24, 40 or 72 outputs
// do not pay for a panel of zeros.
std::size_t panelWidthAt(std::size_t first, std::size_t outputs) {
    return outputs - first <= kPanelWidth / 2 ? kPanelWidth / 2 : kPanelWidth;
}

// Eight floats in one register where the processor has them (two where not),
// and the same loaded from or stored to floats at any address.
typedef float GemmVector __attribute__((vector_size(32)));
typedef float GemmVectorInMemory __attribute__((vector_size(32), aligned(alignof(float))));

// Rows × (V × 8) outputs of the product, summed in registers over the whole
// depth: bias first, then the products in depth order, the same order for an
// element whatever block it falls in. `rows` lists kBlockRows row pointers
// (a short block repeats its last); `count` of them are stored.
template <int V>
[[gnu::always_inline]] inline void gemmBlock(const float* const* rows, std::size_t count, std::size_t depth,
                                             const float* panel, const float* init, float* out, std::size_t ldc,
                                             std::size_t width, float lo, float hi) {
    constexpr int R = int(kBlockRows);
    GemmVector acc[R][V];
    for (int v = 0; v < V; ++v) {
        const GemmVector start = *reinterpret_cast<const GemmVectorInMemory*>(init + 8 * v);
        for (int i = 0; i < R; ++i)
            acc[i][v] = start;
    }
    for (std::size_t k = 0; k < depth; ++k) {
        GemmVector b[V];
        for (int v = 0; v < V; ++v)
            b[v] = *reinterpret_cast<const GemmVectorInMemory*>(panel + (k * V + v) * 8);
        for (int i = 0; i < R; ++i) {
            const float x = rows[i][k];
            const GemmVector a = {x, x, x, x, x, x, x, x};
            for (int v = 0; v < V; ++v)
                acc[i][v] += a * b[v];
        }
    }
    // Stored through a copy, so that the sums themselves never need an address.
    float sums[R][8 * V];
    for (int i = 0; i < R; ++i)
        for (int v = 0; v < V; ++v)
            *reinterpret_cast<GemmVectorInMemory*>(&sums[i][8 * v]) = acc[i][v];
    for (std::size_t i = 0; i < count; ++i) {
        float* o = out + i * ldc;
        for (std::size_t j = 0; j < width; ++j)
            o[j] = clampTo(sums[i][j], lo, hi);
    }
}

}  // namespace

std::vector<float> packWeights(const float* weights, std::size_t outputs, std::size_t depth) {
    std::vector<float> packed;
    for (std::size_t first = 0; first < outputs; first += kPanelWidth) {
        const std::size_t width = panelWidthAt(first, outputs);
        const std::size_t start = packed.size();
        packed.resize(start + depth * width, 0.0f);
        for (std::size_t o = first; o < std::min(outputs, first + width); ++o) {
            const float* row = weights + o * depth;
            float* column = packed.data() + start + (o - first);
            for (std::size_t k = 0; k < depth; ++k)
                column[k * width] = row[k];
        }
    }
    return packed;
}

RENDIVO_TFLITE_HOT
void gemm(const float* a, std::size_t lda, std::size_t rows, std::size_t depth, const float* packed,
          std::size_t outputs, const float* bias, float* c, float lo, float hi) {
    for (std::size_t row0 = 0; row0 < rows; row0 += kBlockRows) {
        // A short last block repeats its last row rather than taking another
        // path, so that each element's arithmetic is the same in every block.
        const float* r[kBlockRows];
        for (std::size_t i = 0; i < kBlockRows; ++i)
            r[i] = a + std::min(row0 + i, rows - 1) * lda;
        const std::size_t blockRows = std::min(kBlockRows, rows - row0);
        const float* panel = packed;
        for (std::size_t first = 0; first < outputs; first += kPanelWidth) {
            const std::size_t panelWidth = panelWidthAt(first, outputs);
            const std::size_t width = std::min(panelWidth, outputs - first);
            float init[kPanelWidth] = {};
            for (std::size_t j = 0; j < width; ++j)
                init[j] = bias[first + j];
            float* out = c + row0 * outputs + first;
            if (panelWidth == kPanelWidth)
                gemmBlock<kPanelWidth / 8>(r, blockRows, depth, panel, init, out, outputs, width, lo, hi);
            else
                gemmBlock<kPanelWidth / 16>(r, blockRows, depth, panel, init, out, outputs, width, lo, hi);
            panel += depth * panelWidth;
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
            const int iw0 = ow * s.strideW - s.padLeft;
            if (s.dilationW == 1 && ih >= 0 && ih < s.inH && iw0 >= 0 && iw0 + s.kernelW <= s.inW) {
                // The filter's row lies whole inside the image: one copy of
                // adjacent pixels, which matters where the channels are few.
                std::memcpy(row + std::size_t(kh) * s.kernelW * s.inC, image + (std::size_t(ih) * s.inW + iw0) * s.inC,
                            channelBytes * std::size_t(s.kernelW));
                continue;
            }
            for (int kw = 0; kw < s.kernelW; ++kw) {
                const int iw = iw0 + kw * s.dilationW;
                float* dst = row + (std::size_t(kh) * s.kernelW + kw) * s.inC;
                if (ih < 0 || ih >= s.inH || iw < 0 || iw >= s.inW)
                    std::memset(dst, 0, channelBytes);
                else
                    std::memcpy(dst, image + (std::size_t(ih) * s.inW + iw) * s.inC, channelBytes);
            }
        }
    }
}

namespace {

// The taps [first, end) of a filter dimension that fall inside the input, for
// an output whose window starts at `origin` (negative over the padding).
void validTaps(int origin, int size, int kernel, int dilation, int& first, int& end) {
    first = origin < 0 ? (-origin + dilation - 1) / dilation : 0;
    end = size - origin <= 0 ? 0 : std::min(kernel, (size - origin + dilation - 1) / dilation);
    first = std::min(first, end);
}

// One output pixel's channels [c0, c0 + W) of a depthwise convolution with a
// multiplier of 1, summed in registers: bias first, then the taps inside the
// input in filter order, the order every path of this kernel keeps. K is the
// filter's size where the window lies whole inside the input with no
// dilation, so that its loops unroll; 0 for any other window.
template <int W, int K>
[[gnu::always_inline]] inline void depthwiseChannels(const ConvShape& s, const float* image, const float* filter,
                                                     const float* bias, float* out, int ih0, int iw0, int c0,
                                                     int kh0, int kh1, int kw0, int kw1, float lo, float hi) {
    float acc[W];
    for (int j = 0; j < W; ++j)
        acc[j] = bias[c0 + j];
    if constexpr (K > 0) {
        const float* window = image + (std::size_t(ih0) * s.inW + iw0) * s.inC + c0;
        for (int kh = 0; kh < K; ++kh)
            for (int kw = 0; kw < K; ++kw) {
                const float* in = window + (std::size_t(kh) * s.inW + kw) * s.inC;
                const float* w = filter + std::size_t(kh * K + kw) * s.outC + c0;
                for (int j = 0; j < W; ++j)
                    acc[j] += in[j] * w[j];
            }
    } else {
        for (int kh = kh0; kh < kh1; ++kh) {
            const int ih = ih0 + kh * s.dilationH;
            for (int kw = kw0; kw < kw1; ++kw) {
                const int iw = iw0 + kw * s.dilationW;
                const float* in = image + (std::size_t(ih) * s.inW + iw) * s.inC + c0;
                const float* w = filter + (std::size_t(kh) * s.kernelW + kw) * s.outC + c0;
                for (int j = 0; j < W; ++j)
                    acc[j] += in[j] * w[j];
            }
        }
    }
    for (int j = 0; j < W; ++j)
        out[c0 + j] = clampTo(acc[j], lo, hi);
}

// All channels of one output pixel, in blocks wide enough to keep several
// sums in flight.
template <int K>
[[gnu::always_inline]] inline void depthwisePixel(const ConvShape& s, const float* image, const float* filter,
                                                  const float* bias, float* out, int ih0, int iw0, int kh0,
                                                  int kh1, int kw0, int kw1, float lo, float hi) {
    const int outC = s.outC;
    int c = 0;
    for (; c + 32 <= outC; c += 32)
        depthwiseChannels<32, K>(s, image, filter, bias, out, ih0, iw0, c, kh0, kh1, kw0, kw1, lo, hi);
    if (c + 24 <= outC) {
        depthwiseChannels<24, K>(s, image, filter, bias, out, ih0, iw0, c, kh0, kh1, kw0, kw1, lo, hi);
        c += 24;
    } else if (c + 16 <= outC) {
        depthwiseChannels<16, K>(s, image, filter, bias, out, ih0, iw0, c, kh0, kh1, kw0, kw1, lo, hi);
        c += 16;
    }
    if (c + 8 <= outC) {
        depthwiseChannels<8, K>(s, image, filter, bias, out, ih0, iw0, c, kh0, kh1, kw0, kw1, lo, hi);
        c += 8;
    }
    for (; c < outC; ++c)
        depthwiseChannels<1, K>(s, image, filter, bias, out, ih0, iw0, c, kh0, kh1, kw0, kw1, lo, hi);
}

}  // namespace

RENDIVO_TFLITE_HOT
void depthwise(const ConvShape& s, const float* input, const float* filter, const float* bias, float* output,
               int firstRow, int endRow, float lo, float hi) {
    const int outC = s.outC;
    const int m = s.depthMultiplier;
    // The window sizes whose whole-window loops are unrolled.
    const bool square = s.kernelH == s.kernelW && s.dilationH == 1 && s.dilationW == 1;
    const int unrolled = square && (s.kernelH == 3 || s.kernelH == 5) ? s.kernelH : 0;
    for (int row = firstRow; row < endRow; ++row) {
        const int b = row / s.outH;
        const int oh = row % s.outH;
        const float* image = input + std::size_t(b) * s.inH * s.inW * s.inC;
        const int ih0 = oh * s.strideH - s.padTop;
        int kh0, kh1;
        validTaps(ih0, s.inH, s.kernelH, s.dilationH, kh0, kh1);
        for (int ow = 0; ow < s.outW; ++ow) {
            float* out = output + ((std::size_t(b) * s.outH + oh) * s.outW + ow) * outC;
            const int iw0 = ow * s.strideW - s.padLeft;
            if (m == 1) {
                int kw0, kw1;
                validTaps(iw0, s.inW, s.kernelW, s.dilationW, kw0, kw1);
                const bool whole = kh0 == 0 && kh1 == s.kernelH && kw0 == 0 && kw1 == s.kernelW;
                if (whole && unrolled == 3)
                    depthwisePixel<3>(s, image, filter, bias, out, ih0, iw0, kh0, kh1, kw0, kw1, lo, hi);
                else if (whole && unrolled == 5)
                    depthwisePixel<5>(s, image, filter, bias, out, ih0, iw0, kh0, kh1, kw0, kw1, lo, hi);
                else
                    depthwisePixel<0>(s, image, filter, bias, out, ih0, iw0, kh0, kh1, kw0, kw1, lo, hi);
                continue;
            }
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
                    for (int c = 0; c < s.inC; ++c)
                        for (int j = 0; j < m; ++j)
                            out[c * m + j] += in[c] * w[c * m + j];
                }
            }
            for (int c = 0; c < outC; ++c)
                out[c] = clampTo(out[c], lo, hi);
        }
    }
}

RENDIVO_TFLITE_HOT
void prelu(const float* input, std::size_t count, const float* alpha, std::size_t channels, float* output) {
    for (std::size_t i = 0; i + channels <= count; i += channels) {
        const float* x = input + i;
        float* o = output + i;
        // Without a branch, so that the loop vectorises: a positive part
        // unchanged plus a negative part scaled.
        for (std::size_t c = 0; c < channels; ++c)
            o[c] = std::max(x[c], 0.0f) + std::min(x[c], 0.0f) * alpha[c];
    }
}

RENDIVO_TFLITE_HOT
void add(const float* a, const float* b, std::size_t count, float* output, float lo, float hi) {
    for (std::size_t i = 0; i < count; ++i)
        output[i] = clampTo(a[i] + b[i], lo, hi);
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
