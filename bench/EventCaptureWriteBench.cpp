// Cost of the periodic "events.json" writes of a long take. Every write
// replaces the whole file: the main thread copies the record (the only part
// it waits for) and the write queue encodes and writes the copy. Both grow
// with the take, so they are measured at 10 and 60 minutes of mouse samples
// at 30 Hz with a click every 2 s and a key every 5 s.

#include "model/AtomicFile.h"
#include "model/Json.h"
#include "model/RecordingEvents.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace rendivo;

namespace {

RecordingEvents makeTake(int minutes) {
    RecordingEvents events;
    events.keyboardCaptureEnabled = true;
    const int samples = minutes * 60 * 30;
    for (int i = 0; i < samples; ++i) {
        const double t = i / 30.0;
        events.mouseSamples.push_back({t, 0.5 + 0.4 * std::sin(t), 0.5 + 0.4 * std::cos(t)});
        if (i % 60 == 0)
            events.clicks.push_back({QUuid::createUuid(), t, 0.5, 0.5, ClickEvent::Button::left});
        if (i % 150 == 0)
            events.keyEvents.push_back({QUuid::createUuid(), t, QStringLiteral("⌘C")});
    }
    return events;
}

// What the main thread pays for each write: a copy of the record.
void BM_CopyRecordForWrite(benchmark::State& state) {
    const RecordingEvents events = makeTake(int(state.range(0)));
    for (auto _ : state) {
        RecordingEvents copy = events;
        benchmark::DoNotOptimize(copy);
    }
    state.SetLabel(std::to_string(events.mouseSamples.size()) + " samples");
}
BENCHMARK(BM_CopyRecordForWrite)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

// What the write queue pays: encode the whole record and replace the file.
void BM_EncodeAndWriteEvents(benchmark::State& state) {
    const RecordingEvents events = makeTake(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.json"));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray data = json::encodeDocument(events);
        writeFileAtomically(path, data);
        bytes = data.size();
    }
    state.SetLabel(std::to_string(bytes / 1024) + " KiB");
}
BENCHMARK(BM_EncodeAndWriteEvents)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
