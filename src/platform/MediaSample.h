#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <variant>

namespace rendivo {

// Host times are integer nanoseconds of CLOCK_MONOTONIC: the clock in which
// every capture source stamps its samples and against which the media clock
// measures a take.
using HostTimeNs = std::int64_t;

// The current host time.
HostTimeNs hostTimeNowNs();

inline constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// A media time as an exact rational: value / timescale seconds. The media
// clock answers in nanoseconds (timescale 1e9, exact against host times);
// movie-level intervals use timescale 600, which divides every common frame
// rate. Comparison and arithmetic are exact for any two timescales.
struct MediaTime {
    static constexpr std::int32_t kNanoseconds = 1'000'000'000;
    static constexpr std::int32_t kMovieTimescale = 600;

    std::int64_t value = 0;
    std::int32_t timescale = kNanoseconds;

    static constexpr MediaTime fromNanoseconds(std::int64_t ns) { return MediaTime{ns, kNanoseconds}; }
    // Rounds to the nearest tick of `timescale`.
    static MediaTime fromSeconds(double seconds, std::int32_t timescale = kNanoseconds);

    double seconds() const { return static_cast<double>(value) / static_cast<double>(timescale); }
    // This time in nanoseconds, rounded towards negative infinity when the
    // timescale does not divide a second exactly.
    std::int64_t nanoseconds() const;
    // This time in another timescale, rounded to the nearest tick.
    MediaTime convertedTo(std::int32_t newTimescale) const;

    friend bool operator==(const MediaTime& a, const MediaTime& b) { return compare(a, b) == 0; }
    friend bool operator<(const MediaTime& a, const MediaTime& b) { return compare(a, b) < 0; }
    friend bool operator<=(const MediaTime& a, const MediaTime& b) { return compare(a, b) <= 0; }
    friend bool operator>(const MediaTime& a, const MediaTime& b) { return compare(a, b) > 0; }
    friend bool operator>=(const MediaTime& a, const MediaTime& b) { return compare(a, b) >= 0; }

    // -1, 0 or 1; exact (128-bit cross multiplication).
    static int compare(const MediaTime& a, const MediaTime& b);
};

enum class PixelFormat {
    BGRA,  // one plane, 4 bytes per pixel, B G R A in memory
    NV12,  // plane 0: Y, one byte per pixel; plane 1: interleaved U V at half width and height
};

// One plane of a picture; `data` points into memory kept alive by the frame.
struct VideoPlane {
    std::uint8_t* data = nullptr;
    int stride = 0;  // bytes from one row to the next
};

// A captured or generated picture. Copies share the pixel memory (it is
// treated as immutable once handed to a writer), so queueing a frame is cheap.
struct VideoFrame {
    PixelFormat format = PixelFormat::BGRA;
    int width = 0;
    int height = 0;
    std::array<VideoPlane, 2> planes{};
    HostTimeNs presentationTimeNs = 0;
    // Keeps the memory behind `planes` alive: an owned buffer, a shared-memory
    // segment, an image.
    std::shared_ptr<void> storage;

    int planeCount() const { return format == PixelFormat::NV12 ? 2 : 1; }
    bool isValid() const;

    // A frame with its own zeroed memory; strides are rounded up to 64 bytes.
    // Throws std::bad_alloc or std::invalid_argument for a size outside 1…16384.
    static VideoFrame allocate(PixelFormat format, int width, int height, HostTimeNs presentationTimeNs = 0);
};

enum class SampleFormat {
    Float32,  // interleaved 32-bit float, nominal range -1…1
    Int16,    // interleaved signed 16-bit
};

// A block of interleaved PCM audio starting at `presentationTimeNs`.
struct AudioBlock {
    SampleFormat format = SampleFormat::Float32;
    int sampleRate = 0;
    int channels = 0;
    int frameCount = 0;  // samples per channel
    std::uint8_t* data = nullptr;
    HostTimeNs presentationTimeNs = 0;
    std::shared_ptr<void> storage;

    int bytesPerSample() const { return format == SampleFormat::Float32 ? 4 : 2; }
    std::size_t byteCount() const {
        return static_cast<std::size_t>(frameCount) * static_cast<std::size_t>(channels) *
               static_cast<std::size_t>(bytesPerSample());
    }
    // Has a format: a positive rate and channel count.
    bool hasFormat() const { return sampleRate > 0 && channels > 0; }
    bool isValid() const { return hasFormat() && frameCount > 0 && data != nullptr; }
    HostTimeNs durationNs() const {
        return sampleRate > 0 ? static_cast<HostTimeNs>(frameCount) * kNanosecondsPerSecond / sampleRate : 0;
    }

    // A block with its own zeroed memory. Throws std::invalid_argument for a
    // rate, channel count or frame count out of range.
    static AudioBlock allocate(SampleFormat format, int sampleRate, int channels, int frameCount,
                               HostTimeNs presentationTimeNs = 0);
};

// Whatever a capture source delivers to a track writer.
using MediaSample = std::variant<VideoFrame, AudioBlock>;

inline HostTimeNs presentationTimeNs(const MediaSample& sample) {
    return std::visit([](const auto& s) { return s.presentationTimeNs; }, sample);
}

}  // namespace rendivo
