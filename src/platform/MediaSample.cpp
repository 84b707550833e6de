/*
 * Reads the host clock, does exact arithmetic on rational media times and allocates sample memory.
 * MediaTime math widens to 128-bit integers so that value times timescale cannot overflow, then
 * clamps back into int64. Frames and blocks get zero-filled, 64-byte-aligned buffers owned by a
 * shared_ptr whose deleter calls free, so copies of a sample share one buffer.
 */
#include "platform/MediaSample.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>

namespace rendivo {

HostTimeNs hostTimeNowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<HostTimeNs>(ts.tv_sec) * kNanosecondsPerSecond + ts.tv_nsec;
}

namespace {

// Floor division for a positive divisor.
__int128 floorDiv(__int128 a, __int128 b) {
    // Integer division truncates toward zero, so an inexact negative quotient is stepped down
    // once: -7/2 gives -3, then -4.
    __int128 q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return q;
}

// Rounds a/b to the nearest integer, halves away from zero; b > 0.
__int128 roundDiv(__int128 a, __int128 b) {
    // Rounding the magnitude and restoring the sign keeps halves symmetric: 5/2 gives 3 and -5/2
    // gives -3.
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

std::int64_t clampToInt64(__int128 v) {
    if (v > INT64_MAX)
        return INT64_MAX;
    if (v < INT64_MIN)
        return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

std::int32_t validTimescale(std::int32_t timescale) {
    if (timescale <= 0)
        throw std::invalid_argument("timescale must be positive");
    return timescale;
}

struct AlignedFree {
    void operator()(void* p) const { std::free(p); }
};

std::shared_ptr<void> allocateZeroed(std::size_t bytes) {
    // aligned_alloc expects a size that is a multiple of the alignment, hence the rounding; a zero
    // request still gets one 64-byte block.
    const std::size_t rounded = (bytes + 63) / 64 * 64;
    void* p = std::aligned_alloc(64, rounded == 0 ? 64 : rounded);
    if (!p)
        throw std::bad_alloc();
    std::memset(p, 0, rounded == 0 ? 64 : rounded);
    return std::shared_ptr<void>(p, AlignedFree{});
}

}  // namespace

MediaTime MediaTime::fromSeconds(double seconds, std::int32_t timescale) {
    validTimescale(timescale);
    const double ticks = std::round(seconds * timescale);
    // 9.2e18 is just under INT64_MAX (about 9.22e18), so the cast cannot overflow; NaN and
    // infinities fail isfinite.
    if (!std::isfinite(ticks) || ticks >= 9.2e18 || ticks <= -9.2e18)
        throw std::invalid_argument("media time out of range");
    return MediaTime{static_cast<std::int64_t>(ticks), timescale};
}

std::int64_t MediaTime::nanoseconds() const {
    if (timescale == kNanoseconds)
        return value;
    validTimescale(timescale);
    // At timescale 600, value 1 gives 1e9/600 = 1666666.67, floored to 1666666 ns; value -1 floors
    // to -1666667.
    return clampToInt64(floorDiv(static_cast<__int128>(value) * kNanoseconds, timescale));
}

MediaTime MediaTime::convertedTo(std::int32_t newTimescale) const {
    validTimescale(newTimescale);
    validTimescale(timescale);
    if (newTimescale == timescale)
        return *this;
    // 1001 ticks at timescale 30000 converted to 600: 1001*600/30000 = 20.02, rounded to 20.
    return MediaTime{clampToInt64(roundDiv(static_cast<__int128>(value) * newTimescale, timescale)), newTimescale};
}

int MediaTime::compare(const MediaTime& a, const MediaTime& b) {
    const __int128 lhs = static_cast<__int128>(a.value) * b.timescale;
    const __int128 rhs = static_cast<__int128>(b.value) * a.timescale;
    return lhs < rhs ? -1 : (lhs > rhs ? 1 : 0);
}

bool VideoFrame::isValid() const {
    if (width <= 0 || height <= 0)
        return false;
    const int minimumStride = format == PixelFormat::BGRA ? width * 4 : width;
    if (!planes[0].data || planes[0].stride < minimumStride)
        return false;
    // Plane 1 stores a U and a V byte per two columns, so an odd width rounds up: width 5 needs 6
    // bytes per row.
    if (format == PixelFormat::NV12 && (!planes[1].data || planes[1].stride < (width + 1) / 2 * 2))
        return false;
    return true;
}

VideoFrame VideoFrame::allocate(PixelFormat format, int width, int height, HostTimeNs presentationTimeNs) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw std::invalid_argument("frame size out of range");
    VideoFrame frame;
    frame.format = format;
    frame.width = width;
    frame.height = height;
    frame.presentationTimeNs = presentationTimeNs;
    auto alignedStride = [](int bytes) { return (bytes + 63) / 64 * 64; };
    if (format == PixelFormat::BGRA) {
        const int stride = alignedStride(width * 4);
        frame.storage = allocateZeroed(static_cast<std::size_t>(stride) * height);
        frame.planes[0] = {static_cast<std::uint8_t*>(frame.storage.get()), stride};
    } else {
        const int lumaStride = alignedStride(width);
        const int chromaStride = alignedStride((width + 1) / 2 * 2);
        const std::size_t lumaBytes = static_cast<std::size_t>(lumaStride) * height;
        // Each chroma row serves two luma rows, rounded up: height 5 gives 3 chroma rows.
        const std::size_t chromaBytes = static_cast<std::size_t>(chromaStride) * ((height + 1) / 2);
        frame.storage = allocateZeroed(lumaBytes + chromaBytes);
        auto* base = static_cast<std::uint8_t*>(frame.storage.get());
        frame.planes[0] = {base, lumaStride};
        frame.planes[1] = {base + lumaBytes, chromaStride};
        // Zeroed chroma is green; mid-grey chroma makes a blank frame black.
        std::memset(base + lumaBytes, 128, chromaBytes);
    }
    return frame;
}

AudioBlock AudioBlock::allocate(SampleFormat format, int sampleRate, int channels, int frameCount,
                                HostTimeNs presentationTimeNs) {
    if (sampleRate < 1 || sampleRate > 768000 || channels < 1 || channels > 64 || frameCount < 0 ||
        frameCount > 10 * 768000)
        throw std::invalid_argument("audio block format out of range");
    AudioBlock block;
    block.format = format;
    block.sampleRate = sampleRate;
    block.channels = channels;
    block.frameCount = frameCount;
    block.presentationTimeNs = presentationTimeNs;
    // A frameCount of 0 passes the range check and still gets a 64-byte buffer, though isValid
    // reports such a block invalid.
    block.storage = allocateZeroed(block.byteCount());
    block.data = static_cast<std::uint8_t*>(block.storage.get());
    return block;
}

}  // namespace rendivo
