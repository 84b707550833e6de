/*
 * Builds test recordings on disk. It makes numbered video frames whose number can be read back
 * from their pixels, sine tones with silent stretches, and whole project folders with screen
 * segments, optional camera, whiteboard, microphone and system-audio media, events and the project
 * file. Media go through FfmpegMovieWriter in a fixed order: openWriter adds one track and starts,
 * appendWaiting feeds each sample as the queue allows, and finishWriting closes the file. Any
 * failure throws an Error in the "ProjectFixture" domain. writeTruncatedCopy makes damaged copies
 * of the written files.
 */
#include "projectfixture/ProjectFixture.h"

#include "model/AtomicFile.h"
#include "model/Error.h"
#include "model/Json.h"
#include "platform/FfmpegMovieWriter.h"
#include "storage/ProjectPackage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace rendivo::test {

namespace {

// Bits encoded in each frame's top band, so frame numbers run from 0 to 65535.
constexpr int kBits = 16;

Error fixtureError(const QString& description) { return Error(QStringLiteral("ProjectFixture"), 1, description); }

// Rounds to the nearest nanosecond; 1/30 s gives 33,333,333.
HostTimeNs toNs(double seconds) { return static_cast<HostTimeNs>(std::llround(seconds * 1e9)); }

// Appends one sample, waiting while the writer's queue is full.
void appendWaiting(MovieWriter& writer, const MediaSample& sample, const QString& path) {
    // Polls every millisecond until the writer accepts the sample. The only exit without success
    // is the Failed status, which becomes a thrown error carrying the writer's description when it
    // has one.
    for (;;) {
        if (writer.status() == MovieWriter::Status::Failed)
            break;
        if (writer.isReadyForMoreInput() && writer.append(sample))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto error = writer.error();
    throw fixtureError(QStringLiteral("writing %1 failed: %2").arg(path, error ? error->description : QString()));
}

void finishWriting(MovieWriter& writer, const QString& path) {
    if (!writer.finish()) {
        const auto error = writer.error();
        throw fixtureError(QStringLiteral("finishing %1 failed: %2").arg(path, error ? error->description : QString()));
    }
}

std::unique_ptr<MovieWriter> openWriter(const QString& path, const MovieWriter::TrackSettings& settings) {
    auto writer = std::make_unique<FfmpegMovieWriter>(path, MovieWriter::Options{});
    if (!writer->addTrack(settings) || !writer->startWriting())
        throw fixtureError(QStringLiteral("cannot start writing %1").arg(path));
    return writer;
}

// Ranges are half-open, so a time equal to upper is already sound again.
bool inSilence(const std::vector<TimeRange>& silences, double time) {
    return std::any_of(silences.begin(), silences.end(),
                       [&](const TimeRange& r) { return time >= r.lower && time < r.upper; });
}

}  // namespace

VideoFrame numberedFrame(PixelFormat format, QSize size, int number, HostTimeNs presentationTimeNs) {
    VideoFrame frame = VideoFrame::allocate(format, size.width(), size.height(), presentationTimeNs);
    const int width = size.width();
    const int height = size.height();
    // The code band is an eighth of the height, at least 2 rows; 1080 rows give 135.
    const int band = std::max(2, height / 8);
    // Formats other than BGRA get one byte per pixel in plane 0, the luma plane; NV12's chroma
    // plane is filled further down.
    const int bytesPerPixel = format == PixelFormat::BGRA ? 4 : 1;
    // A plain diagonal pattern below the band: row y is the wide row from
    // offset y % 40, so that a large frame is made by copying rows.
    constexpr int kPeriod = 40;
    std::vector<std::uint8_t> wide(static_cast<std::size_t>(width + kPeriod) * bytesPerPixel);
    std::vector<std::uint8_t> code(static_cast<std::size_t>(width) * bytesPerPixel);
    for (int x = 0; x < width + kPeriod; ++x) {
        // Values run from 110 to 149 and repeat every 40 columns; starting row y at offset y % 40
        // shifts the stripes into a diagonal.
        const auto value = static_cast<std::uint8_t>(110 + x % kPeriod);
        std::fill_n(wide.begin() + std::ptrdiff_t(x) * bytesPerPixel, bytesPerPixel, value);
        if (bytesPerPixel == 4)
            wide[std::size_t(x) * 4 + 3] = 255;
    }
    for (int x = 0; x < width; ++x) {
        // Splits the width into 16 equal bits, most significant on the left; at width 160, columns
        // 0-9 carry bit 15 of number and columns 150-159 carry bit 0.
        const int bit = std::min(kBits - 1, x * kBits / width);
        // A set bit is 235 and a clear bit is 16, far apart so that encoding loss does not flip
        // them.
        const std::uint8_t value = (number >> (kBits - 1 - bit)) & 1 ? 235 : 16;
        std::fill_n(code.begin() + std::ptrdiff_t(x) * bytesPerPixel, bytesPerPixel, value);
        if (bytesPerPixel == 4)
            code[std::size_t(x) * 4 + 3] = 255;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = frame.planes[0].data + static_cast<std::ptrdiff_t>(y) * frame.planes[0].stride;
        const std::uint8_t* source = y < band ? code.data() : wide.data() + std::ptrdiff_t(y % kPeriod) * bytesPerPixel;
        // Copies one row's worth of bytes. wide holds 40 spare pixels, so starting at offset y %
        // 40 never reads past its end.
        std::memcpy(row, source, code.size());
    }
    if (format == PixelFormat::NV12) {
        // NV12 chroma covers half the height rounded up and width pairs; 128 is the midpoint of
        // 8-bit chroma, which leaves the frame without colour.
        for (int y = 0; y < (height + 1) / 2; ++y)
            std::fill_n(frame.planes[1].data + static_cast<std::ptrdiff_t>(y) * frame.planes[1].stride,
                        (width + 1) / 2 * 2, std::uint8_t{128});
    }
    return frame;
}

// Reads back what numberedFrame wrote, for BGRA frames only; any other format or an invalid frame
// gives -1.
int frameNumberOf(const VideoFrame& frame) {
    if (frame.format != PixelFormat::BGRA || !frame.isValid())
        return -1;
    const int band = std::max(2, frame.height / 8);
    // Averages a box around each bit's centre instead of one pixel. At 1920x1080 the band is 135
    // rows, the box reaches 30 columns and 33 rows each side, and bit 0's centre is at (60, 67).
    const int halfWidth = std::max(1, frame.width / (kBits * 4));
    const int halfHeight = std::max(1, band / 4);
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int cx = (2 * bit + 1) * frame.width / (2 * kBits);
        const int cy = band / 2;
        long sum = 0;
        int count = 0;
        for (int y = std::max(0, cy - halfHeight); y <= std::min(frame.height - 1, cy + halfHeight); ++y) {
            const std::uint8_t* row = frame.planes[0].data + static_cast<std::ptrdiff_t>(y) * frame.planes[0].stride;
            for (int x = std::max(0, cx - halfWidth); x <= std::min(frame.width - 1, cx + halfWidth); ++x) {
                sum += row[4 * x] + row[4 * x + 1] + row[4 * x + 2];
                count += 3;
            }
        }
        // A bit is 1 when the mean of B, G and R exceeds 128, between the written levels 16 and
        // 235.
        number = (number << 1) | (sum > 128L * count ? 1 : 0);
    }
    return number;
}

int frameNumberOf(const QImage& image) {
    const QImage bgra = image.convertToFormat(QImage::Format_ARGB32);
    VideoFrame frame;
    frame.format = PixelFormat::BGRA;
    frame.width = bgra.width();
    frame.height = bgra.height();
    // The frame borrows bgra's pixels, and bgra stays alive until the call below returns.
    frame.planes[0] = VideoPlane{const_cast<std::uint8_t*>(bgra.constBits()), static_cast<int>(bgra.bytesPerLine())};
    return frameNumberOf(frame);
}

void writeMovie(const QString& path, const MovieLayout& layout) {
    MovieWriter::VideoTrack track;
    track.width = layout.size.width();
    track.height = layout.size.height();
    track.frameRate = layout.frameRate;
    track.codec = layout.codec;
    // 1920*1080*30/8 = 7,776,000 bits per second, with 200,000 as the floor for small frames.
    track.bitrateBps = std::max<std::int64_t>(200'000, std::int64_t(track.width) * track.height * layout.frameRate / 8);
    auto writer = openWriter(path, track);
    for (long k = 0;; ++k) {
        const double time = layout.firstFrame + double(k) / layout.frameRate;
        // The tolerance keeps end exclusive even when float steps land a hair below it.
        if (time >= layout.end - 1e-9)
            break;
        // Numbers come from the time on the timeline, not the loop count; firstFrame 2.0 at 30 fps
        // starts at 60.
        const int number = static_cast<int>(std::lround(time * layout.frameRate));
        appendWaiting(*writer, numberedFrame(layout.format, layout.size, number, toNs(time)), path);
    }
    finishWriting(*writer, path);
}

void writeTone(const QString& path, const ToneLayout& tone, double start, double end, int sampleRate) {
    MovieWriter::AudioTrack track;
    track.sampleRate = sampleRate;
    track.channels = tone.channels;
    track.bitrateBps = 96'000;
    auto writer = openWriter(path, track);
    constexpr int kBlock = 1024;
    // Decibels to linear amplitude; -20 dB gives 0.1.
    const double amplitude = std::pow(10.0, tone.levelDb / 20.0);
    // Start and end are rounded to sample indices; 1.5 s at 48000 Hz is sample 72000.
    const auto firstSample = static_cast<std::int64_t>(std::llround(start * sampleRate));
    const auto endSample = static_cast<std::int64_t>(std::llround(end * sampleRate));
    for (std::int64_t s = firstSample; s < endSample; s += kBlock) {
        // The last block holds only the samples left before endSample.
        const int frames = static_cast<int>(std::min<std::int64_t>(kBlock, endSample - s));
        AudioBlock block = AudioBlock::allocate(SampleFormat::Float32, sampleRate, tone.channels, frames,
                                                toNs(double(s) / sampleRate));
        auto* samples = reinterpret_cast<float*>(block.data);
        for (int i = 0; i < frames; ++i) {
            const double time = double(s + i) / sampleRate;
            // Time is absolute, so silences are given in timeline seconds; each sample value is
            // copied into every interleaved channel.
            const double v =
                inSilence(tone.silences, time) ? 0.0 : amplitude * std::sin(2.0 * M_PI * tone.frequencyHz * time);
            for (int c = 0; c < tone.channels; ++c)
                samples[i * tone.channels + c] = static_cast<float>(v);
        }
        appendWaiting(*writer, block, path);
    }
    finishWriting(*writer, path);
}

void saveProject(const QString& folder, const RecordingProject& project) {
    writeFileAtomically(ProjectPackage(folder).projectFilePath(), json::encodeDocument(project));
}

RecordingProject writeProject(const QString& folder, const TakeLayout& layout) {
    if (!QDir().mkpath(folder))
        throw fixtureError(QStringLiteral("cannot create %1").arg(folder));
    const QDir dir(folder);
    RecordingProject project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Fixture take");
    project.createdAt = QDateTime::currentDateTimeUtc();
    project.modifiedAt = project.createdAt;
    project.status = RecordingProject::Status::ready;
    // storedDuration lets the project record a duration different from the one the media were
    // written for.
    project.duration = layout.storedDuration.value_or(layout.duration);
    project.source.title = QStringLiteral("Fixture display");
    project.source.pixelWidth = layout.size.width();
    project.source.pixelHeight = layout.size.height();
    project.source.frameRate = layout.frameRate;

    for (std::size_t i = 0; i < layout.segments.size(); ++i) {
        const SegmentSpec& segment = layout.segments[i];
        MovieLayout movie;
        // An empty segment size, a negative firstFrame and a negative end each fall back to the
        // take's size, the segment start and the take's duration.
        movie.size = segment.size.isEmpty() ? layout.size : segment.size;
        movie.frameRate = layout.frameRate;
        movie.firstFrame = segment.firstFrame >= 0 ? segment.firstFrame : segment.t;
        movie.end = segment.end >= 0 ? segment.end : layout.duration;
        movie.codec = layout.codec;
        writeMovie(dir.filePath(segment.file), movie);

        // Each segment also becomes a source change starting at its time t.
        CaptureSourceChange change;
        change.t = segment.t;
        change.pixelWidth = movie.size.width();
        change.pixelHeight = movie.size.height();
        change.windowTitle = project.source.title;
        change.file = segment.file;
        project.sources.push_back(change);
        project.media.screenSegments.push_back(segment.file);
    }
    // The first segment doubles as the project's main screen file.
    if (!layout.segments.empty())
        project.media.screen = layout.segments.front().file;

    if (layout.camera) {
        project.media.camera = QStringLiteral("camera.mov");
        writeMovie(dir.filePath(*project.media.camera),
                   MovieLayout{layout.cameraSize, layout.frameRate, 0, layout.duration, layout.codec, PixelFormat::NV12});
    }
    if (layout.whiteboard) {
        project.media.whiteboard = QStringLiteral("whiteboard.mov");
        writeMovie(dir.filePath(*project.media.whiteboard),
                   MovieLayout{layout.size, layout.frameRate, 0, layout.duration, layout.codec, PixelFormat::BGRA});
    }
    if (layout.microphone) {
        project.media.microphone = QStringLiteral("microphone.mov");
        writeTone(dir.filePath(*project.media.microphone), *layout.microphone, 0, layout.duration);
    }
    if (layout.systemAudio) {
        project.media.systemAudio = QStringLiteral("systemAudio.mov");
        writeTone(dir.filePath(*project.media.systemAudio), *layout.systemAudio, 0, layout.duration);
    }

    project.media.events = QStringLiteral("events.json");
    // Events are saved before the project file that names them.
    ProjectPackage(folder).saveEvents(layout.events);
    saveProject(folder, project);
    return project;
}

void writeTruncatedCopy(const QString& source, const QString& destination, double fraction) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw fixtureError(QStringLiteral("cannot read %1").arg(source));
    const QByteArray bytes = in.readAll();
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw fixtureError(QStringLiteral("cannot write %1").arg(destination));
    // The fraction is clamped to [0,1] and the kept length floored; 1000 bytes at 0.25 keep 250.
    const auto keep = static_cast<qint64>(std::floor(double(bytes.size()) * std::clamp(fraction, 0.0, 1.0)));
    if (out.write(bytes.constData(), keep) != keep)
        throw fixtureError(QStringLiteral("cannot write %1").arg(destination));
}

}  // namespace rendivo::test
