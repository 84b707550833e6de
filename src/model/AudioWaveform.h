#pragma once

#include "model/TimeRange.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rendivo {

// The level summary of one audio file: the linear peak and RMS of every
// bucket. `peaks` and `rms` have one value per bucket each.
//
// The summary is cached next to the project in "cache/waveform-<base>.bin"
// (little-endian: "LWF1", version 2, bucket duration, start time, count n,
// the media file's size and modification time, n peaks, n RMS values) and
// trusted for as long as the media file keeps the same size and time.
struct AudioWaveform {
    double bucketDuration = 0.01;  // seconds covered by one bucket
    double startTime = 0;          // seconds of the first bucket
    std::vector<float> peaks;      // largest magnitude per bucket (1.0 = full scale)
    std::vector<float> rms;        // root mean square per bucket

    size_t bucketCount() const { return peaks.size(); }

    bool operator==(const AudioWaveform&) const = default;

    // Level floor in dB, given to silent buckets.
    static constexpr double kSilentDB = -120;

    // 20·log10(level) in double precision per level, or −120 for a level
    // that is ≤ 0 or NaN. Same length as the input.
    static std::vector<double> levelsDB(const std::vector<float>& levels);

    // The waveform reduced to drawing columns: per column the largest peak and
    // the largest RMS of the buckets it covers.
    struct Columns {
        std::vector<float> peaks;
        std::vector<float> rms;
        bool operator==(const Columns&) const = default;
    };
    // `count` columns over [from, to] (seconds, the time base of startTime).
    // Empty lists for count ≤ 0; zeros for an empty or unbounded range or an
    // empty waveform.
    static Columns columns(const AudioWaveform& waveform, int count, double from, double to);

    // Runs of buckets whose peak reaches `threshold`, joined across gaps of up
    // to `largestGapSeconds`, kept when they hold at least `minimumCount`
    // clipped buckets; as time ranges from the run's first bucket's start to
    // its last bucket's end (startTime added).
    static std::vector<TimeRange> clippingRuns(int minimumCount, const std::vector<float>& peaks, float threshold,
                                               double largestGapSeconds, double bucketDuration, double startTime);

    // Makes `rms` as long as `peaks`: cut, or padded with zeros.
    void matchRmsToPeaks();

    // --- The cache file ---

    // Size in bytes and modification time in seconds since 1970 (nanoseconds
    // included) of a media file.
    struct FileStamp {
        std::uint64_t size = 0;
        double modificationTime = 0;
        bool operator==(const FileStamp&) const = default;
    };

    static constexpr std::uint32_t kCacheVersion = 2;
    static constexpr int kCacheHeaderBytes = 44;
    // The latest end a cached waveform may have: what the count field holds
    // in buckets of 10 ms, about 497 days. A cache that ends later (or at an
    // end that is no number) was not written by an analysis.
    static constexpr double kLatestCachedEnd = 4294967296.0 * 0.01;

    // "<projectFolder>/cache/waveform-<name without its last extension>.bin";
    // the base name "unsafe" for a name that fails isSafeMediaName.
    static QString cacheURL(const QString& mediaName, const QString& projectFolder);
    // The stamp from stat(2); nothing when the attributes cannot be read.
    static std::optional<FileStamp> fileStamp(const QString& mediaPath);
    // The cached waveform when the file is whole, its stamp matches exactly,
    // its bucket duration is positive, its start time not negative and its
    // end (start time + buckets × bucket duration) no later than
    // kLatestCachedEnd; nothing (a miss) otherwise. Bytes after the RMS block
    // are ignored.
    static std::optional<AudioWaveform> readCache(const QString& cachePath, const FileStamp& expected);
    // Writes the cache atomically, making the folder with its parents. False
    // when that fails or the bucket count does not fit 32 bits.
    static bool writeCache(const QString& cachePath, const FileStamp& stamp, const AudioWaveform& waveform);
};

}  // namespace rendivo
