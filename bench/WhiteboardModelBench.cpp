// What a growing pen stroke costs the whiteboard model when the recorder
// copies every content change into its snapshot under its lock: continueStroke
// on a crowded board (2,000 strokes of 100 points, 200 items) against the same
// on an empty board, in one run. The goal: the crowded board costs at most
// twice the empty one, since a copy of a document shares its storage.
//
// Also the memory that 100 committed strokes add to the crowded board with
// its undo history (glibc's mallinfo2 before and after); deep copies of the
// board would add some 300 MB.
//
//   taskset -c 7 build-rel/bench/WhiteboardModelBench

#include "platform/ManualTimeSource.h"
#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <mutex>
#include <optional>

using namespace rendivo;

namespace {

constexpr int kStrokes = 2000;
constexpr int kPointsPerStroke = 100;
constexpr int kItems = 200;
// A stroke in the bench grows to this many points, then a new one begins.
constexpr int kDrawnStrokeLength = 200;

WhiteboardDocument crowdedBoard() {
    const WhiteboardColor ink{0.1, 0.2, 0.3};
    WhiteboardDocument board;
    board.strokes.reserve(kStrokes);
    for (int s = 0; s < kStrokes; ++s) {
        WhiteboardStroke stroke{QUuid::createUuid(), {}, ink, 4};
        stroke.points.reserve(kPointsPerStroke);
        for (int p = 0; p < kPointsPerStroke; ++p)
            stroke.points.append(QPointF(s % 40 * 40 + p * 0.4, s / 40 * 20 + p * 0.15));
        board.strokes.append(stroke);
    }
    for (int i = 0; i < kItems; ++i) {
        const QPointF at(i % 20 * 80, i / 20 * 100);
        switch (i % 4) {
        case 0:
            board.items.append(WhiteboardRectangle{QUuid::createUuid(), QRectF(at, QSizeF(60, 40)), ink, 3});
            break;
        case 1:
            board.items.append(WhiteboardArrow{QUuid::createUuid(), at, at + QPointF(60, 30), ink, 4});
            break;
        case 2:
            board.items.append(WhiteboardText{QUuid::createUuid(), QStringLiteral("Step %1").arg(i), at, 24, ink});
            break;
        default:
            board.items.append(WhiteboardImage{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/img.png")),
                                               QRectF(at, QSizeF(64, 48)), 64.0 / 48});
        }
    }
    return board;
}

// What the recorder keeps: the latest content, replaced under its lock.
struct RecorderSnapshot {
    std::mutex mutex;
    WhiteboardDocument document;
    std::optional<WhiteboardStroke> activeStroke;
    std::optional<WhiteboardItem> draftItem;
};

// A model holding `board`, followed by a recorder's snapshot.
struct FollowedBoard {
    ManualTimeSource time;
    WhiteboardImageCache cache;
    WhiteboardModel model{time, cache};
    RecorderSnapshot snapshot;

    explicit FollowedBoard(const WhiteboardDocument& board) {
        model.setDocument(board);
        model.setOnContentChange([this](const WhiteboardDocument& document,
                                        const std::optional<WhiteboardStroke>& activeStroke,
                                        const std::optional<WhiteboardItem>& draftItem) {
            std::lock_guard lock(snapshot.mutex);
            snapshot.document = document;
            snapshot.activeStroke = activeStroke;
            snapshot.draftItem = draftItem;
        });
    }
};

void continueStrokeOn(benchmark::State& state, const WhiteboardDocument& board) {
    FollowedBoard followed(board);
    WhiteboardModel& model = followed.model;
    int point = 0;
    model.beginStroke(QPointF(0, 500));
    for (auto _ : state) {
        if (++point == kDrawnStrokeLength) {
            point = 0;
            model.beginStroke(QPointF(0, 500));
        }
        model.continueStroke(QPointF(point * 2.0, 500 + (point % 7)));
    }
    state.SetLabel("per point, recorder copying every change");
}

void BM_ContinueStrokeOnEmptyBoard(benchmark::State& state) {
    continueStrokeOn(state, WhiteboardDocument{});
}

void BM_ContinueStrokeOnCrowdedBoard(benchmark::State& state) {
    static const WhiteboardDocument board = crowdedBoard();
    continueStrokeOn(state, board);
}

// In use, in the arena and in blocks of their own: a stroke list of a
// crowded board is large enough for glibc to map it apart.
double heapMiB() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The heap that 100 committed strokes add to the crowded board: the undo
// entries, the board's growing stroke list, the recorder's snapshot.
void BM_HundredStrokesOnCrowdedBoard(benchmark::State& state) {
    for (auto _ : state) {
        const double emptyHeap = heapMiB();
        const WhiteboardDocument board = crowdedBoard();
        const double boardMiB = heapMiB() - emptyHeap;
        FollowedBoard followed(board);
        WhiteboardModel& model = followed.model;

        const double before = heapMiB();
        for (int s = 0; s < 100; ++s) {
            model.beginStroke(QPointF(10, 10 + s));
            for (int p = 1; p < 20; ++p)
                model.continueStroke(QPointF(10 + p * 3, 10 + s));
            model.endStroke();
        }
        state.counters["boardMiB"] = boardMiB;
        state.counters["addedMiB"] = heapMiB() - before;
        state.counters["undoEntries"] = double(model.undoStack().size());
    }
}

}  // namespace

BENCHMARK(BM_ContinueStrokeOnEmptyBoard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContinueStrokeOnCrowdedBoard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HundredStrokesOnCrowdedBoard)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
