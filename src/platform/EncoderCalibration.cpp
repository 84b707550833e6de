#include "platform/EncoderCalibration.h"

#include "model/Error.h"
#include "platform/FfmpegMovieWriter.h"
#include "platform/MediaSample.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace rendivo {

namespace {

// CPU time of one of this process's threads, in nanoseconds; -1 when it is
// gone (or its figures cannot be read).
int64_t threadCpuNs(pid_t id) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", int(id));
    FILE* file = std::fopen(path, "r");
    if (!file)
        return -1;
    long long ns = -1;
    if (std::fscanf(file, "%lld", &ns) != 1)
        ns = -1;
    std::fclose(file);
    return ns;
}

std::map<pid_t, int64_t> threadCpuNow() {
    std::map<pid_t, int64_t> cpu;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const pid_t id = pid_t(std::atoi(entry->d_name));
            const int64_t ns = threadCpuNs(id);
            if (ns >= 0)
                cpu.emplace(id, ns);
        }
        closedir(dir);
    }
    return cpu;
}

int64_t processCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// CPU time used since it was made by threads that did not exist then (the
// encoder's, whether or not they still run), whatever the threads that did
// exist (the caller's own included) used meanwhile.
class NewThreadsCpu {
public:
    NewThreadsCpu() : m_before(threadCpuNow()), m_processBefore(processCpuNs()) {}

    double seconds() const {
        const int64_t process = processCpuNs() - m_processBefore;
        int64_t older = 0;
        const std::map<pid_t, int64_t> now = threadCpuNow();
        for (const auto& [id, before] : m_before) {
            const auto found = now.find(id);
            if (found != now.end())
                older += std::max<int64_t>(0, found->second - before);
        }
        return double(std::max<int64_t>(0, process - older)) / 1e9;
    }

private:
    std::map<pid_t, int64_t> m_before;
    int64_t m_processBefore = 0;
};

// A desktop with two windows of text; one of them moves by a few pixels a
// frame and a line is typed a character a frame, as when a window is dragged
// while someone types: screen content in motion, the common heavy case.
VideoFrame screenLikePicture(int width, int height, int index, HostTimeNs timeNs) {
    VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, width, height, timeNs);
    uint8_t* const pixels = frame.planes[0].data;
    const int stride = frame.planes[0].stride;
    const auto fill = [&](int x0, int y0, int w, int h, uint32_t bgra) {
        const int x1 = std::min(width, x0 + w), y1 = std::min(height, y0 + h);
        for (int y = std::max(0, y0); y < y1; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(pixels + std::ptrdiff_t(y) * stride);
            std::fill(row + std::max(0, x0), row + std::max(std::max(0, x0), x1), bgra);
        }
    };
    // Glyph-like strokes: lines of short dark runs whose lengths vary as words do.
    const auto text = [&](int x0, int y0, int w, int h, uint32_t ink, int seed) {
        const int line = std::max(4, height / 60);
        for (int y = y0 + line / 2; y + line / 2 < y0 + h; y += line) {
            int x = x0 + line / 2;
            for (int word = seed + y; x < x0 + w - line; ++word) {
                const int length = line / 3 * (2 + (word * 7919 % 9));
                fill(x, y, std::min(length, x0 + w - line - x), std::max(1, line / 2), ink);
                x += length + line / 2;
            }
        }
    };
    fill(0, 0, width, height, 0xff3a6ea5);
    fill(width / 16, height / 10, width / 2, height / 2, 0xfff4f4f0);
    text(width / 16, height / 10, width / 2, height / 2, 0xff202020, 1);
    const int step = std::max(1, width / 240);
    const int moved = (index * step) % std::max(1, width / 4);
    fill(width / 3 + moved, height / 3 + moved / 2, width / 2, height / 2, 0xff101010);
    text(width / 3 + moved, height / 3 + moved / 2, width / 2, height / 2, 0xff40ff40, 3);
    const int glyph = std::max(1, width / 320);
    fill(width / 16 + (index % 100) * glyph * 2, height * 3 / 4, glyph, glyph * 2, 0xffffffff);
    return frame;
}

}  // namespace

double EncoderCalibration::cpuSecondsPerPixel(const MovieWriter::VideoTrack& track, const QString& scratchFolder,
                                               int frames, const MovieWriterFactory& writerFactory,
                                               const std::function<bool()>& stopRequested) {
    const auto stopIfAsked = [&] {
        if (stopRequested && stopRequested())
            throw Stopped{};
    };
    const auto failed = [](const QString& why) {
        return EncodingError(QStringLiteral("The encoder calibration failed: %1").arg(why));
    };
    if (track.width < 16 || track.height < 16 || track.frameRate < 1 || frames < 1)
        throw failed(QStringLiteral("unsupported settings %1x%2@%3").arg(track.width).arg(track.height).arg(track.frameRate));
    const QString path =
        QDir(scratchFolder).filePath(QStringLiteral("calibration-%1.mov").arg(QUuid::createUuid().toString(QUuid::Id128)));
    struct Scratch {
        QString path;
        ~Scratch() { QFile::remove(path); }
    } scratch{path};

    MovieWriter::Options options;
    // Two pictures in flight: the calibration needs no more memory than that.
    options.queueCapacity = 2;
    const MovieWriterFactory factory = writerFactory ? writerFactory : FfmpegMovieWriter::factory();
    const NewThreadsCpu cpu;  // the encoder's threads are made by addTrack
    std::unique_ptr<MovieWriter> writer = factory(path, options);
    stopIfAsked();  // before the encoder opens (its threads, its memory)
    if (!writer->addTrack(track))
        throw failed(QStringLiteral("the encoder does not open"));
    if (!writer->startWriting())
        throw failed(writer->error() ? writer->error()->description : QStringLiteral("the file cannot be written"));
    const HostTimeNs periodNs = kNanosecondsPerSecond / track.frameRate;
    for (int index = 0; index < frames; ++index) {
        stopIfAsked();  // the writer, destroyed on the way out, cancels its encoder
        const VideoFrame picture = screenLikePicture(track.width, track.height, index, index * periodNs);
        while (!writer->isReadyForMoreInput()) {
            stopIfAsked();
            if (writer->status() != MovieWriter::Status::Writing)
                throw failed(writer->error() ? writer->error()->description : QStringLiteral("the writer stopped"));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!writer->append(MediaSample(picture)))
            throw failed(QStringLiteral("a frame was refused"));
    }
    stopIfAsked();
    if (!writer->finish())
        throw failed(writer->error() ? writer->error()->description : QStringLiteral("the file cannot be completed"));
    const double seconds = cpu.seconds();
    return seconds / (double(track.width) * double(track.height) * double(frames));
}

}  // namespace rendivo
