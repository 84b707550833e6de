/*
 * Computes a float NHWC convolution, ordinary or depthwise, straight from its definition: each
 * output element sums bias plus every kernel tap times its input pixel (over all input channels
 * for an ordinary convolution), in double, then clamps to [lo, hi]. The output shape is worked out
 * first from SAME or VALID padding and returned through outShape.
 */
#include "TfliteNaiveOps.h"

#include <algorithm>

namespace rendivo::tflite_test {

std::vector<float> naiveConv(const NaiveConv& c, const std::vector<float>& input, const std::vector<float>& filter,
                             const std::vector<float>& bias, std::vector<int>& outShape) {
    const int n = c.inShape[0], h = c.inShape[1], w = c.inShape[2], ch = c.inShape[3];
    const int kh = c.filterShape[1], kw = c.filterShape[2];
    const int outC = c.depthwise ? c.filterShape[3] : c.filterShape[0];
    // Input pixels a dilated kernel covers: 3 taps with dilation 2 reach (3-1)*2+1 = 5 pixels.
    const int spanH = (kh - 1) * c.dilationH + 1, spanW = (kw - 1) * c.dilationW + 1;
    int oh, ow, padTop = 0, padLeft = 0;
    if (c.same) {
        // SAME gives ceil(h/stride) rows, and any odd total padding puts the extra pixel at the
        // bottom or right: h=6, stride 1, span 3 gives oh=6, total 2, padTop 1.
        oh = (h + c.strideH - 1) / c.strideH;
        ow = (w + c.strideW - 1) / c.strideW;
        padTop = std::max(0, (oh - 1) * c.strideH + spanH - h) / 2;
        padLeft = std::max(0, (ow - 1) * c.strideW + spanW - w) / 2;
    } else {
        // VALID keeps only windows wholly inside: h=9, span 3, stride 2 gives (9-3)/2+1 = 4 rows.
        oh = (h - spanH) / c.strideH + 1;
        ow = (w - spanW) / c.strideW + 1;
    }
    outShape = {n, oh, ow, outC};
    std::vector<float> out(std::size_t(n) * oh * ow * outC);
    // Taps outside the input read as zero, which is how the padding enters the sum.
    const auto pixel = [&](int b, int y, int x, int k) -> double {
        if (y < 0 || y >= h || x < 0 || x >= w)
            return 0.0;
        return input[((std::size_t(b) * h + y) * w + x) * ch + k];
    };
    for (int b = 0; b < n; ++b)
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x)
                for (int o = 0; o < outC; ++o) {
                    double sum = bias.empty() ? 0.0 : bias[std::size_t(o)];
                    for (int i = 0; i < kh; ++i)
                        for (int j = 0; j < kw; ++j) {
                            const int iy = y * c.strideH - padTop + i * c.dilationH;
                            const int ix = x * c.strideW - padLeft + j * c.dilationW;
                            if (c.depthwise) {
                                // Each input channel feeds `multiplier` adjacent output channels:
                                // 3 input and 6 output channels give multiplier 2, so o=5 reads
                                // input channel 2.
                                const int multiplier = outC / ch;
                                sum += pixel(b, iy, ix, o / multiplier) * filter[(std::size_t(i) * kw + j) * outC + o];
                            } else {
                                for (int k = 0; k < ch; ++k)
                                    sum += pixel(b, iy, ix, k) * filter[((std::size_t(o) * kh + i) * kw + j) * ch + k];
                            }
                        }
                    // Clamping after the float conversion applies the fused activation bounds; the
                    // wide defaults leave values unchanged.
                    out[((std::size_t(b) * oh + y) * ow + x) * outC + o] = std::clamp(float(sum), c.lo, c.hi);
                }
    return out;
}

}  // namespace rendivo::tflite_test
