/*
 * Reduces a per-bucket level summary for drawing and clipping detection, and keeps it in a binary
 * cache file. levelsDB converts linear levels to dB, columns folds buckets into drawing columns by
 * taking maxima, and clippingRuns groups loud buckets into time ranges. The cache is a 44-byte
 * header followed by every peak and then every RMS value, each a little-endian float. readCache
 * checks the stamp and the plausibility of the numbers before returning a waveform, and writeCache
 * pads or cuts RMS to the peak count so both blocks have the same length.
 */
#include "model/AudioWaveform.h"

#include "model/AtomicFile.h"
#include "model/Error.h"
#include "model/MediaName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace rendivo {

std::vector<double> AudioWaveform::levelsDB(const std::vector<float>& levels) {
    std::vector<double> out(levels.size());
    const float* in = levels.data();
    double* dst = out.data();
    const size_t n = levels.size();
    // A plain loop over contiguous floats; `v > 0` is false for NaN.
    for (size_t i = 0; i < n; ++i) {
        const double v = in[i];
        dst[i] = v > 0 ? 20.0 * std::log10(v) : kSilentDB;
    }
    return out;
}

namespace {

// Callers pass a count of at least 1, since values[0] is read without a check; columns only calls
// this when lower < upper.
float largestOf(const float* values, std::ptrdiff_t count) {
    float largest = values[0];
    for (std::ptrdiff_t i = 1; i < count; ++i)
        largest = values[i] > largest ? values[i] : largest;
    return largest;
}

}  // namespace

AudioWaveform::Columns AudioWaveform::columns(const AudioWaveform& waveform, int count, double from, double to) {
    Columns result;
    if (count <= 0)
        return result;
    // The columns are filled with zeros first, so every early return, and every column that covers
    // no bucket, draws as silence.
    result.peaks.assign(static_cast<size_t>(count), 0.0f);
    result.rms.assign(static_cast<size_t>(count), 0.0f);
    const auto buckets = static_cast<std::ptrdiff_t>(waveform.peaks.size());
    if (!(from < to) || !std::isfinite(from) || !std::isfinite(to) || buckets == 0 ||
        !(waveform.bucketDuration > 0))
        return result;
    // Example: from 0, to 2 and count 4 give a width of 0.5 s. With buckets of 0.01 s starting at
    // 0, column 1 gets first = floor(50) = 50 and last = ceil(100) = 100, that is buckets 50…99.
    const double width = (to - from) / count;
    const auto rmsCount = static_cast<std::ptrdiff_t>(waveform.rms.size());
    for (int i = 0; i < count; ++i) {
        const double columnStart = from + i * width;
        // floor and ceil include every bucket a column touches even partly, so a column narrower
        // than a bucket still finds one, and neighbouring columns can share a boundary bucket.
        const double first = std::floor((columnStart - waveform.startTime) / waveform.bucketDuration);
        const double last = std::ceil((columnStart + width - waveform.startTime) / waveform.bucketDuration);
        // Clamp in double first: a far-off range must not overflow the index.
        const auto lower = static_cast<std::ptrdiff_t>(std::clamp(first, 0.0, static_cast<double>(buckets)));
        const auto upper = static_cast<std::ptrdiff_t>(std::clamp(last, 0.0, static_cast<double>(buckets)));
        if (lower >= upper)
            continue;
        result.peaks[i] = largestOf(waveform.peaks.data() + lower, upper - lower);
        // rms may be shorter than peaks. Only the overlap is read, and a column beyond it keeps an
        // RMS of 0.
        const std::ptrdiff_t rmsUpper = std::min(upper, rmsCount);
        if (lower < rmsUpper)
            result.rms[i] = largestOf(waveform.rms.data() + lower, rmsUpper - lower);
    }
    return result;
}

std::vector<TimeRange> AudioWaveform::clippingRuns(int minimumCount, const std::vector<float>& peaks, float threshold,
                                                   double largestGapSeconds, double bucketDuration, double startTime) {
    struct Run {
        size_t start;
        size_t end;
        int clipped;
    };
    // The limit is an index distance from the run's last clipped bucket. With 0.02 s over 0.01 s
    // buckets it is 2, so bucket 7 joins a run ending at 5. A limit of 0, which is also used when
    // the bucket duration is not positive, leaves every clipped bucket in a run of its own.
    const double gapBuckets = bucketDuration > 0 ? largestGapSeconds / bucketDuration : 0;
    // The value is clamped below the int64 maximum before the cast, so a huge gap or an infinite
    // quotient from a tiny bucket duration cannot overflow.
    const auto gapLimit = static_cast<std::int64_t>(std::clamp(gapBuckets, 0.0, 9.0e18));
    std::vector<Run> runs;
    for (size_t i = 0; i < peaks.size(); ++i) {
        // The test is written as a negation so that a NaN peak counts as not clipped.
        if (!(peaks[i] >= threshold))
            continue;
        if (!runs.empty() && static_cast<std::int64_t>(i - runs.back().end) <= gapLimit) {
            runs.back().end = i;
            runs.back().clipped += 1;
        } else {
            runs.push_back({i, i, 1});
        }
    }
    std::vector<TimeRange> ranges;
    for (const Run& run : runs) {
        // `clipped` counts only buckets at or above the threshold, not the gap buckets inside a
        // run. Example: buckets 3, 4 and 6 with a limit of 2 form one run with 3 clipped buckets,
        // spanning 3·d + start to 7·d + start.
        if (run.clipped >= minimumCount)
            ranges.push_back({static_cast<double>(run.start) * bucketDuration + startTime,
                              static_cast<double>(run.end + 1) * bucketDuration + startTime});
    }
    return ranges;
}

void AudioWaveform::matchRmsToPeaks() { rms.resize(peaks.size(), 0.0f); }

// --- The cache file ---

namespace {

constexpr char kMagic[4] = {'L', 'W', 'F', '1'};

template <class T>
void appendLittleEndian(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// A double is written by its bit pattern as a 64-bit little-endian integer, so the file reads the
// same on any byte order and keeps NaN and infinity exactly.
void appendDouble(QByteArray& out, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendLittleEndian(out, bits);
}

void appendFloats(QByteArray& out, const std::vector<float>& values) {
    for (float value : values) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        appendLittleEndian(out, bits);
    }
}

template <class T>
T readLittleEndian(const char* at) {
    return qFromLittleEndian<T>(at);
}

double readDouble(const char* at) {
    const auto bits = readLittleEndian<std::uint64_t>(at);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads `count` floats of 4 bytes each, starting at `at`. The caller has already checked that
// these bytes were read.
std::vector<float> readFloats(const char* at, size_t count) {
    std::vector<float> values(count);
    for (size_t i = 0; i < count; ++i) {
        const auto bits = readLittleEndian<std::uint32_t>(at + 4 * i);
        std::memcpy(&values[i], &bits, sizeof bits);
    }
    return values;
}

}  // namespace

QString AudioWaveform::cacheURL(const QString& mediaName, const QString& projectFolder) {
    // completeBaseName drops only the last extension, so "take.mic.m4a" gives "take.mic". Every
    // name that fails the check shares the one "unsafe" cache file.
    const QString base = isSafeMediaName(mediaName) ? QFileInfo(mediaName).completeBaseName() : QStringLiteral("unsafe");
    return QDir(projectFolder).filePath(QStringLiteral("cache/waveform-") + base + QStringLiteral(".bin"));
}

std::optional<AudioWaveform::FileStamp> AudioWaveform::fileStamp(const QString& mediaPath) {
    struct stat attributes {};
    if (::stat(QFile::encodeName(mediaPath).constData(), &attributes) != 0)
        return std::nullopt;
    FileStamp stamp;
    // A negative size reads as 0.
    stamp.size = attributes.st_size > 0 ? static_cast<std::uint64_t>(attributes.st_size) : 0;
    // Seconds and nanoseconds are joined into one double; for example, 100 s and 250000000 ns give
    // 100.25.
    stamp.modificationTime =
        static_cast<double>(attributes.st_mtim.tv_sec) + static_cast<double>(attributes.st_mtim.tv_nsec) / 1e9;
    return stamp;
}

std::optional<AudioWaveform> AudioWaveform::readCache(const QString& cachePath, const FileStamp& expected) {
    const QFileInfo info(cachePath);
    if (!info.isFile())  // a folder or a FIFO must not be opened
        return std::nullopt;
    QFile file(cachePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The header fields sit at the offsets writeCache produces: the version at 4, the bucket
    // duration at 8, the start time at 16, the count at 24, the media size at 28 and the
    // modification time at 36.
    const QByteArray header = file.read(kCacheHeaderBytes);
    if (header.size() < kCacheHeaderBytes)
        return std::nullopt;
    const char* h = header.constData();
    if (std::memcmp(h, kMagic, 4) != 0 || readLittleEndian<std::uint32_t>(h + 4) != kCacheVersion)
        return std::nullopt;
    const auto count = readLittleEndian<std::uint32_t>(h + 24);
    const auto size = readLittleEndian<std::uint64_t>(h + 28);
    const double modificationTime = readDouble(h + 36);
    // A NaN time never equals anything.
    if (size != expected.size || !(modificationTime == expected.modificationTime))
        return std::nullopt;
    // The size check comes before any allocation, so a damaged count cannot
    // make the reader ask for more memory than the file holds.
    const qint64 bodyBytes = 8 * static_cast<qint64>(count);
    // Each bucket takes eight bytes, four for its peak and four for its RMS value; for example, a
    // count of 1000 needs 44 + 8000 bytes.
    if (file.size() < kCacheHeaderBytes + bodyBytes)
        return std::nullopt;
    const QByteArray body = file.read(bodyBytes);
    if (body.size() < bodyBytes)
        return std::nullopt;
    // Numbers no computed waveform has (the loader then computes it again):
    // a NaN or infinity here, or an end that overflows to one, would reach
    // the drawing code's integer casts and the mix plan's duration.
    const double bucketDuration = readDouble(h + 8);
    const double startTime = readDouble(h + 16);
    // Example: a start of 0, a count of 1000 and buckets of 0.01 s end at 10 s. A NaN duration or
    // start fails the test below, because every comparison with NaN is false.
    const double end = startTime + static_cast<double>(count) * bucketDuration;
    if (!(bucketDuration > 0 && startTime >= 0 && end <= kLatestCachedEnd))
        return std::nullopt;
    AudioWaveform waveform;
    waveform.bucketDuration = bucketDuration;
    waveform.startTime = startTime;
    waveform.peaks = readFloats(body.constData(), count);
    // The RMS block starts right after the `count` peaks.
    waveform.rms = readFloats(body.constData() + 4 * static_cast<qint64>(count), count);
    return waveform;
}

bool AudioWaveform::writeCache(const QString& cachePath, const FileStamp& stamp, const AudioWaveform& waveform) {
    // The count field holds 32 bits, so a waveform with more buckets than that cannot be recorded.
    if (waveform.peaks.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    const auto count = static_cast<std::uint32_t>(waveform.peaks.size());
    // This copy is padded or cut to the peak count, because the reader takes `count` values for
    // both blocks.
    std::vector<float> rms = waveform.rms;
    rms.resize(count, 0.0f);
    QByteArray data;
    data.reserve(kCacheHeaderBytes + 8 * static_cast<qint64>(count));
    data.append(kMagic, 4);
    appendLittleEndian(data, kCacheVersion);
    appendDouble(data, waveform.bucketDuration);
    appendDouble(data, waveform.startTime);
    appendLittleEndian(data, count);
    appendLittleEndian(data, stamp.size);
    appendDouble(data, stamp.modificationTime);
    appendFloats(data, waveform.peaks);
    appendFloats(data, rms);
    // The cache folder may not exist yet. mkpath creates it together with its parents, and it also
    // succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(cachePath).absolutePath()))
        return false;
    // Only Error is caught here; a failed atomic write turns into a false result.
    try {
        writeFileAtomically(cachePath, data);
    } catch (const Error&) {
        return false;
    }
    return true;
}

}  // namespace rendivo
