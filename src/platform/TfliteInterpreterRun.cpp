// Running the planned steps, the only per-frame code: convolutions and
// depthwise convolutions through the kernels (their rows split with the
// second worker where there is one), the other operators in plain loops
// over the arena.

#include "platform/TfliteInterpreterImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace rendivo {

using namespace tflite_interpreter;
namespace tk = rendivo::tflite_kernels;

// work(first, end, which) gets a half-open range of rows and a worker index. The range is cut at
// rows / 2: the second worker takes the upper part with index 1 and the calling thread takes the
// lower part with index 0. For example, rows 7 gives the caller 0..3 and the worker 3..7. The
// index lets each side pick its own scratch buffer.
void TfliteInterpreter::Impl::parallelRows(int rows, const std::function<void(int, int, int)>& work) {
    // work(first, end, worker index)
    if (!worker || rows < 2) {
        // With no second worker, or with a single row, everything runs on the calling thread as
        // worker 0.
        work(0, rows, 0);
        return;
    }
    const int half = rows / 2;
    // The job captures `work` and `rows` by reference; this holds only because wait() below
    // returns before this frame ends.
    worker->start([&] { work(half, rows, 1); });
    work(0, half, 0);
    worker->wait();
}

// The fast path splits each image's output pixels into chunks of im2col rows. One unit is one
// (image, chunk) pair, and parallelRows shares the units out between the two threads.
void TfliteInterpreter::Impl::runConv(Step& step) {
    const tk::ConvShape& s = step.conv;
    const float* input = in(step.inputs[0]);
    float* output = data(step.output);
    // The reference kernel takes the unpacked filter and runs whole on the calling thread.
    if (kernels == Kernels::reference) {
        tk::referenceConv(s, input, step.weights, step.bias.data(), output, step.lo, step.hi);
        return;
    }
    const std::size_t depth = s.depth();
    const std::size_t pixels = std::size_t(s.outH) * s.outW;
    const std::size_t imageIn = std::size_t(s.inH) * s.inW * s.inC;
    const std::size_t imageOut = pixels * std::size_t(s.outC);
    // Rows of im2col per chunk: enough for the matrix product to reuse each
    // panel of weights, few enough to stay in the second-level cache.
    const std::size_t chunk = std::max<std::size_t>(tk::kBlockRows, (16384 / std::max<std::size_t>(depth, 1)) / tk::kBlockRows * tk::kBlockRows);
    // units = batch × chunks per image. For example, with 100 pixels and a chunk of 32 there are 4
    // chunks per image, so batch 2 gives 8 units.
    const int units = int(std::size_t(s.batch) * ((pixels + chunk - 1) / chunk));
    const std::size_t chunksPerImage = (pixels + chunk - 1) / chunk;
    parallelRows(units, [&](int first, int end, int which) {
        for (int unit = first; unit < end; ++unit) {
            // Continuing that example, unit 5 is image 1 starting at pixel 32 with 32 pixels, and
            // unit 7 is image 1 starting at pixel 96 with only the 4 pixels left.
            const std::size_t b = std::size_t(unit) / chunksPerImage;
            const std::size_t from = (std::size_t(unit) % chunksPerImage) * chunk;
            const std::size_t count = std::min(chunk, pixels - from);
            const float* image = input + b * imageIn;
            float* out = output + b * imageOut + from * std::size_t(s.outC);
            // For a pointwise filter each input pixel already is one matrix row, inC floats apart.
            // The product reads the image directly and skips the im2col copy.
            if (s.isPointwise()) {
                tk::gemm(image + from * std::size_t(s.inC), std::size_t(s.inC), count, depth, step.packed.data(),
                         std::size_t(s.outC), step.bias.data(), out, step.lo, step.hi);
            } else {
                // Each thread fills its own scratch buffer, so the two halves never share one. A
                // buffer grows to the largest count × depth it has seen and is reused by later
                // steps.
                std::vector<float>& rows = scratch[which];
                if (rows.size() < count * depth)
                    rows.resize(count * depth);
                // Writes `count` rows of `depth` values, one per output pixel starting at pixel
                // `from`.
                tk::im2col(s, image, from, count, rows.data());
                tk::gemm(rows.data(), depth, count, depth, step.packed.data(), std::size_t(s.outC), step.bias.data(),
                         out, step.lo, step.hi);
            }
        }
    });
}

// The rows split here are output rows over all images, batch × outH. The depthwise kernel receives
// each half as a first and end row.
void TfliteInterpreter::Impl::runDepthwise(Step& step) {
    const tk::ConvShape& s = step.conv;
    const float* input = in(step.inputs[0]);
    float* output = data(step.output);
    if (kernels == Kernels::reference) {
        tk::referenceDepthwise(s, input, step.weights, step.bias.data(), output, step.lo, step.hi);
        return;
    }
    parallelRows(s.batch * s.outH, [&](int first, int end, int) {
        tk::depthwise(s, input, step.weights, step.bias.data(), output, first, end, step.lo, step.hi);
    });
}

// The output lands in the step's arena slot. Inputs go through in(), which returns a constant's
// own data or an activation's arena place.
void TfliteInterpreter::Impl::run(Step& step) {
    const TfliteModel::Operator& op = *step.source;
    float* output = data(step.output);
    const Slot& out = tensorSlots[std::size_t(step.output)];
    switch (step.op) {
    case TfliteOp::conv2d: runConv(step); break;
    case TfliteOp::depthwiseConv2d: runDepthwise(step); break;
    // bias.size() serves as the output count, because prepareStep always sizes the bias to the
    // number of weight rows.
    case TfliteOp::fullyConnected:
        if (kernels == Kernels::reference)
            tk::referenceFullyConnected(in(step.inputs[0]), step.rows, step.depth, step.weights, step.bias.size(),
                                        step.bias.data(), output, step.lo, step.hi);
        else
            tk::gemm(in(step.inputs[0]), step.depth, step.rows, step.depth, step.packed.data(), step.bias.size(),
                     step.bias.data(), output, step.lo, step.hi);
        break;
    case TfliteOp::add: {
        const float* a = in(step.inputs[0]);
        const float* b = in(step.inputs[1]);
        const float lo = step.lo, hi = step.hi;
        // period equals the output's element count only when both operands already have the output
        // shape, so no broadcasting is needed.
        if (step.period == out.elements) {
            tk::add(a, b, out.elements, output, lo, hi);
            break;
        }
        // The general path walks the broadcast strides and applies the activation clamp to each
        // sum.
        forEachBroadcast(out.shape, step.stridesA, step.stridesB,
                         [&](std::size_t o, std::size_t ia, std::size_t ib) { output[o] = std::clamp(a[ia] + b[ib], lo, hi); });
        break;
    }
    case TfliteOp::prelu: {
        const float* a = in(step.inputs[0]);
        const float* alpha = in(step.inputs[1]);
        // A nonzero period covers both operands having the same shape and alphas that repeat every
        // `period` elements along the last dimension.
        if (step.period > 0) {
            tk::prelu(a, out.elements, alpha, step.period, output);
            break;
        }
        forEachBroadcast(out.shape, step.stridesA, step.stridesB, [&](std::size_t o, std::size_t ia, std::size_t ib) {
            const float x = a[ia];
            output[o] = x < 0.0f ? x * alpha[ib] : x;
        });
        break;
    }
    case TfliteOp::logistic: {
        const float* a = in(step.inputs[0]);
        for (std::size_t i = 0; i < out.elements; ++i)
            output[i] = 1.0f / (1.0f + std::exp(-a[i]));
        break;
    }
    // The model's declared output shape gives the element count. memmove is used so the copy stays
    // correct even where the planned offsets overlap.
    case TfliteOp::reshape: std::memmove(output, in(step.inputs[0]), out.elements * sizeof(float)); break;
    // Each output pixel starts at minus infinity and skips taps outside the input, so padding
    // never wins the maximum. The activation clamp comes after the whole window has been seen.
    case TfliteOp::maxPool2d: {
        const tk::ConvShape& s = step.conv;
        const float* input = in(step.inputs[0]);
        for (int b = 0; b < s.batch; ++b)
            for (int oh = 0; oh < s.outH; ++oh)
                for (int ow = 0; ow < s.outW; ++ow) {
                    float* o = output + ((std::size_t(b) * s.outH + oh) * s.outW + ow) * s.outC;
                    std::fill(o, o + s.outC, -std::numeric_limits<float>::infinity());
                    for (int kh = 0; kh < s.kernelH; ++kh) {
                        // For example, oh 2 with stride 2, padTop 1 and kh 0 gives input row 3.
                        const int ih = oh * s.strideH - s.padTop + kh;
                        if (ih < 0 || ih >= s.inH)
                            continue;
                        for (int kw = 0; kw < s.kernelW; ++kw) {
                            const int iw = ow * s.strideW - s.padLeft + kw;
                            if (iw < 0 || iw >= s.inW)
                                continue;
                            const float* i = input + ((std::size_t(b) * s.inH + ih) * s.inW + iw) * s.inC;
                            for (int c = 0; c < s.outC; ++c)
                                o[c] = std::max(o[c], i[c]);
                        }
                    }
                    for (int c = 0; c < s.outC; ++c)
                        o[c] = std::clamp(o[c], step.lo, step.hi);
                }
        break;
    }
    // The output is zero-filled first, then each innermost run of the input is copied to its
    // shifted place. Shapes are aligned right into four dimensions by leading 1s.
    case TfliteOp::pad: {
        const Slot& inSlot = tensorSlots[std::size_t(step.inputs[0])];
        const float* input = in(step.inputs[0]);
        std::fill(output, output + out.elements, 0.0f);
        // Four dimensions, aligned right.
        int is[4] = {1, 1, 1, 1}, os[4] = {1, 1, 1, 1}, before[4] = {0, 0, 0, 0};
        // prepareStep accepts ranks 1 to 4 only, so shift is between 0 and 3. For example, input
        // {5, 3} becomes is {1, 1, 5, 3}.
        const std::size_t shift = 4 - inSlot.shape.size();
        for (std::size_t d = 0; d < inSlot.shape.size(); ++d) {
            is[d + shift] = inSlot.shape[d];
            os[d + shift] = out.shape[d];
            before[d + shift] = step.before[d];
        }
        // Each (a, b, c) copies one run of is[3] floats. before[3] moves the run inside its padded
        // row.
        for (int a = 0; a < is[0]; ++a)
            for (int b = 0; b < is[1]; ++b)
                for (int c = 0; c < is[2]; ++c) {
                    const float* src = input + ((std::size_t(a) * is[1] + b) * is[2] + c) * is[3];
                    float* dst = output + ((std::size_t(a + before[0]) * os[1] + b + before[1]) * os[2] + c + before[2]) * os[3] +
                                 before[3];
                    std::memcpy(dst, src, std::size_t(is[3]) * sizeof(float));
                }
        break;
    }
    case TfliteOp::resizeBilinear: {
        const Slot& inSlot = tensorSlots[std::size_t(step.inputs[0])];
        const float* input = in(step.inputs[0]);
        const int batch = inSlot.shape[0], inH = inSlot.shape[1], inW = inSlot.shape[2], channels = inSlot.shape[3];
        const int outH = out.shape[1], outW = out.shape[2];
        // For example, input 4 and output 8 give 3/7 with alignCorners and 0.5 without.
        const auto scaleOf = [&](int inSize, int outSize) {
            return op.alignCorners && outSize > 1 ? float(inSize - 1) / float(outSize - 1) : float(inSize) / float(outSize);
        };
        const float scaleH = scaleOf(inH, outH), scaleW = scaleOf(inW, outW);
        // The lower and upper neighbours are clamped into [0, inSize − 1]. With half-pixel
        // centres, o 0 and scale 0.5 give pos −0.25, so both neighbours are 0 and dy is −0.25. The
        // two weights still sum to one, so the edge row passes through unchanged.
        const auto source = [&](int o, float scale, int inSize, float& pos, int& lower, int& upper) {
            pos = op.halfPixelCenters ? (float(o) + 0.5f) * scale - 0.5f : float(o) * scale;
            lower = std::max(int(std::floor(pos)), 0);
            upper = std::min(int(std::ceil(pos)), inSize - 1);
            lower = std::min(lower, inSize - 1);
        };
        for (int b = 0; b < batch; ++b)
            for (int y = 0; y < outH; ++y) {
                float fy;
                int y0, y1;
                source(y, scaleH, inH, fy, y0, y1);
                const float dy = fy - float(y0);
                for (int x = 0; x < outW; ++x) {
                    float fx;
                    int x0, x1;
                    source(x, scaleW, inW, fx, x0, x1);
                    const float dx = fx - float(x0);
                    const auto at = [&](int yy, int xx) {
                        return input + ((std::size_t(b) * inH + yy) * inW + xx) * channels;
                    };
                    const float *p00 = at(y0, x0), *p01 = at(y0, x1), *p10 = at(y1, x0), *p11 = at(y1, x1);
                    float* o = output + ((std::size_t(b) * outH + y) * outW + x) * channels;
                    // The bilinear blend weights the four neighbours by their distances dy and dx.
                    for (int c = 0; c < channels; ++c)
                        o[c] = p00[c] * (1 - dy) * (1 - dx) + p10[c] * dy * (1 - dx) + p01[c] * (1 - dy) * dx +
                               p11[c] * dy * dx;
                }
            }
        break;
    }
    // outer is the product of the dimensions before the axis and inner the product after it. For
    // each outer slice, every input adds its axis length × inner contiguous floats in input order.
    // For example, {1,4,4,3} and {1,4,4,5} on axis 3 give 16 slices of 3 then 5 floats.
    case TfliteOp::concatenation: {
        std::size_t outer = 1, inner = 1;
        for (int d = 0; d < step.axis; ++d)
            outer *= std::size_t(out.shape[std::size_t(d)]);
        for (std::size_t d = std::size_t(step.axis) + 1; d < out.shape.size(); ++d)
            inner *= std::size_t(out.shape[d]);
        float* o = output;
        for (std::size_t i = 0; i < outer; ++i)
            for (const int input : step.inputs) {
                const std::size_t n = std::size_t(tensorSlots[std::size_t(input)].shape[std::size_t(step.axis)]) * inner;
                std::memcpy(o, in(input) + i * n, n * sizeof(float));
                o += n;
            }
        // The activation clamp is applied to the whole result once it has been assembled.
        for (std::size_t i = 0; i < out.elements; ++i)
            output[i] = std::clamp(output[i], step.lo, step.hi);
        break;
    }
    // The reduced dimensions are set to 1 in `kept`. Broadcast strides of that shape then map each
    // input index to its output index, since reduced dimensions get stride 0. Sums are kept in
    // doubles. For example, {1,4,4,8} reduced over axes 1 and 2 adds 16 inputs into each of 8
    // outputs.
    case TfliteOp::mean: {
        const Slot& inSlot = tensorSlots[std::size_t(step.inputs[0])];
        const float* input = in(step.inputs[0]);
        // Each input element adds to the output element with its reduced coordinates dropped.
        std::vector<int> kept;
        for (std::size_t d = 0; d < inSlot.shape.size(); ++d)
            kept.push_back(step.reduced[d] ? 1 : inSlot.shape[d]);
        std::vector<std::size_t> zero(kept.size(), 0);
        const std::vector<std::size_t> toOut = broadcastStrides(kept, inSlot.shape);
        std::vector<double> sums(out.elements, 0.0);
        forEachBroadcast(inSlot.shape, toOut, zero,
                         [&](std::size_t i, std::size_t o, std::size_t) { sums[o] += double(input[i]); });
        // The divisor is the number of inputs per output. An empty output uses 1 so that no
        // division by zero can happen.
        const double count = out.elements == 0 ? 1.0 : double(inSlot.elements) / double(out.elements);
        for (std::size_t i = 0; i < out.elements; ++i)
            output[i] = float(sums[i] / count);
        break;
    }
    // DEQUANTIZE does no work here because its FLOAT16 constants were converted to float32 at
    // load.
    case TfliteOp::dequantize: break;
    }
}

}  // namespace rendivo
