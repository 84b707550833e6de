#pragma once

// Writes a whole project folder for tests and benchmarks: screen segment
// movies whose frames carry their frame number, camera and whiteboard movies,
// microphone and system-audio tones, "events.json" and "project.json", all
// through the program's own writer and coder. Defaults stay small so that a
// test writes its folder in well under a second.

#include "model/RecordingEvents.h"
#include "model/RecordingProject.h"
#include "model/TimeRange.h"
#include "platform/MediaSample.h"
#include "platform/MovieWriter.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace rendivo::test {

// One screen segment file of the take.
struct SegmentSpec {
    QString file = QStringLiteral("screen.mov");
    double t = 0;  // recording time where the segment begins (its source change's `t`)
    // File time of the first frame; negative means `t`.
    double firstFrame = -1;
    // File time after the last frame; negative means the take's `duration`.
    double end = -1;
    QSize size;  // empty means the take's size
};

inline SegmentSpec segmentAt(const QString& file, double t, double firstFrame = -1, double end = -1) {
    SegmentSpec segment;
    segment.file = file;
    segment.t = t;
    segment.firstFrame = firstFrame;
    segment.end = end;
    return segment;
}

// A sine tone on the take's timeline from 0 to the take's duration.
struct ToneLayout {
    double frequencyHz = 440;
    double levelDb = -12;              // peak level in dBFS
    std::vector<TimeRange> silences;   // recording-time stretches written as digital silence
    int channels = 1;
};

struct TakeLayout {
    QSize size{320, 180};
    int frameRate = 30;
    double duration = 3;                   // seconds of media written
    std::optional<double> storedDuration;  // "project.json"'s duration; none means `duration`
    VideoCodec codec = VideoCodec::HEVC;
    std::vector<SegmentSpec> segments{SegmentSpec{}};
    bool camera = false;
    QSize cameraSize{160, 120};
    bool whiteboard = false;
    std::optional<ToneLayout> microphone;
    std::optional<ToneLayout> systemAudio;
    RecordingEvents events;
};

// Writes the folder (created when missing) and returns the project it saved.
// The screen name is the first segment's file; every segment is listed in
// `sources` and `media.screenSegments`. Throws when a file cannot be written.
RecordingProject writeProject(const QString& folder, const TakeLayout& layout);

// Writes "project.json" of `folder` as the program does (after a test changed it).
void saveProject(const QString& folder, const RecordingProject& project);

// One video movie: frames at firstFrame + k / frameRate before `end`, each
// carrying its take frame number round(time × frameRate).
struct MovieLayout {
    QSize size{320, 180};
    int frameRate = 30;
    double firstFrame = 0;
    double end = 3;
    VideoCodec codec = VideoCodec::HEVC;
    PixelFormat format = PixelFormat::BGRA;  // NV12 for a camera-like source
};
void writeMovie(const QString& path, const MovieLayout& layout);

// One audio movie holding the tone from `start` to `end` (seconds of file time).
void writeTone(const QString& path, const ToneLayout& tone, double start, double end, int sampleRate = 48000);

// A picture carrying `number` as a band of black and white blocks across its
// top (16 bits, most significant first) over a plain background; the band
// survives lossy compression and scaling.
VideoFrame numberedFrame(PixelFormat format, QSize size, int number, HostTimeNs presentationTimeNs);
// The number a decoded BGRA picture carries; -1 for a frame that is not BGRA.
int frameNumberOf(const VideoFrame& frame);
int frameNumberOf(const QImage& image);

// Copies the first `fraction` of `source`'s bytes to `destination`, as a
// write that was cut off.
void writeTruncatedCopy(const QString& source, const QString& destination, double fraction);

}  // namespace rendivo::test
