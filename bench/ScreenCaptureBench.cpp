// Display capture at 1920 × 1080 and 60 frames per second, written to an HEVC
// segment by the screen capture service: frames written against frames
// expected, and the process's CPU time. bench/screen_capture_vs_x11grab.sh
// runs it pinned to two cores on a private X server beside the same capture
// done by ffmpeg's x11grab.
//
// Needs DISPLAY. RENDIVO_BENCH_SECONDS sets the length (default 20);
// RENDIVO_BENCH_MOVIE, a path, keeps the written segment there (for the
// comparison script's look at the file's frame timing).
// `ScreenCaptureBench --animate[=light|heavy|tutorial]` does no benchmark: it
// keeps drawing on the screen of DISPLAY until it is stopped, so that both
// captures see the same picture: "light" (the default) is a page of text
// filling the screen and scrolled by a few pixels 60 times a second, the
// full-screen motion of a scrolled document or web page; "heavy" moves a
// bar across the screen (in a new colour at each pass, so that the screen
// never settles), rewrites a line-sized block and paints 24 random blocks
// all over the screen in every frame, which no real-time encoder on two
// cores keeps up with; "tutorial" is a still desktop with a terminal in which
// text is typed at 10 characters a second and a document window scrolled
// every 3 seconds.

#include "capture/CaptureSources.h"
#include "capture/RecordingClock.h"
#include "capture/ScreenCaptureService.h"
#include "platform/EncoderCalibration.h"
#include "platform/SerialQueue.h"
#include "platform/XcbScreenCaptureAccess.h"
#include "platform/XcbScreenSource.h"
#include "platform/XcbScreenStream.h"
#include "platform/XcbShareableContent.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>

using namespace rendivo;

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int benchSeconds() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("RENDIVO_BENCH_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 20;
}

// Keeps the X screen source's streams reachable, to read their statistics.
class ObservedScreenSource : public ScreenSource {
public:
    std::unique_ptr<ScreenStream> makeStream(const ScreenCaptureFilter& filter,
                                             const ScreenStreamConfiguration& configuration) override {
        auto stream = std::make_unique<XcbScreenStream>(QString(), filter, configuration);
        last = stream.get();
        return stream;
    }
    XcbScreenStream* last = nullptr;
};

void BM_DisplayCapture1080p60(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display (DISPLAY is not set)");
        return;
    }
    const int seconds = benchSeconds();
    XcbShareableContent content;
    XcbScreenCaptureAccess access;
    ObservedScreenSource screen;
    QTemporaryDir dir;
    for (auto _ : state) {
        const CaptureSources::Content sources = CaptureSources::enumerate(content, access);
        if (sources.displays.empty()) {
            state.SkipWithError("no display");
            return;
        }
        RecordingClock clock;
        ScreenCaptureService::Options options;
        options.filter = ScreenCaptureFilter::display(sources.displays.front().id, {QCoreApplication::applicationPid()});
        options.pixelWidth = 1920;
        options.pixelHeight = 1080;
        options.frameRate = 60;
        const QString kept = qEnvironmentVariable("RENDIVO_BENCH_MOVIE");
        options.outputPath = kept.isEmpty() ? dir.filePath(QStringLiteral("screen.mov")) : kept;
        ScreenCaptureService service(options, clock, screen, access);

        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        clock.lock().start();
        service.startBlocking();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        XcbScreenStream::Statistics stats = screen.last ? screen.last->statistics() : XcbScreenStream::Statistics{};
        const ScreenCaptureService::Result result = service.stopBlocking();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const double cpu = cpuSeconds() - cpuBefore;
        state.SetIterationTime(wall);

        const double expected = double(seconds) * 60.0;
        state.counters["frames_expected"] = expected;
        state.counters["frames_written"] = result.summary.sampleCount;
        state.counters["written_ratio"] = result.summary.sampleCount / expected;
        state.counters["writer_dropped"] = result.summary.droppedCount;
        state.counters["busy_drops"] = double(stats.busyDrops);
        state.counters["late_ticks"] = double(stats.lateTicks);
        state.counters["cpu_seconds"] = cpu;
        state.counters["cores_busy"] = cpu / wall;
        state.counters["idle_ticks"] = double(stats.idleTicks);
        state.counters["late_after_slow_work"] = double(stats.lateAfterSlowWork);
        state.counters["copied_frames"] = double(stats.copiedFrames);
        // Every frame time is accounted for: read and written, idle (nothing
        // changed), or lost (no buffer, a missed time, the writer's queue full).
        std::fprintf(stderr,
                     "RESULT ours seconds=%d frames_expected=%.0f frames_written=%d idle_ticks=%lld writer_dropped=%d "
                     "busy_drops=%lld late_ticks=%lld late_after_slow_work=%lld longest_work_ms=%.1f "
                     "longest_wake_delay_ms=%.1f copied_frames=%lld copies_into_new_memory=%lld cpu_seconds=%.2f wall_seconds=%.2f\n",
                     seconds, expected, result.summary.sampleCount, static_cast<long long>(stats.idleTicks),
                     result.summary.droppedCount, static_cast<long long>(stats.busyDrops),
                     static_cast<long long>(stats.lateTicks), static_cast<long long>(stats.lateAfterSlowWork),
                     double(stats.longestWorkNs) / 1e6, double(stats.longestWakeDelayNs) / 1e6,
                     static_cast<long long>(stats.copiedFrames), static_cast<long long>(stats.copiesIntoNewMemory), cpu, wall);
    }
}
BENCHMARK(BM_DisplayCapture1080p60)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// The stream alone (no encoding): what one 1080p frame costs to capture,
// on the fast path and composed without one of our own windows.
void BM_DisplayStream1080p60(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display (DISPLAY is not set)");
        return;
    }
    const bool composed = state.range(0) != 0;
    XcbShareableContent content;
    const ShareableContentSnapshot snapshot = content.current();
    xcb_connection_t* own = nullptr;
    if (composed) {
        // One of our windows on screen: every frame is composed without it.
        own = xcb_connect(nullptr, nullptr);
        xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(own)).data;
        const xcb_window_t w = xcb_generate_id(own);
        const uint32_t values[] = {0xff0000, 1};
        xcb_create_window(own, XCB_COPY_FROM_PARENT, w, s->root, 400, 300, 640, 480, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const char* name = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(own, xcb_intern_atom(own, 0, uint16_t(std::strlen(name)), name), nullptr);
        const uint32_t pid = uint32_t(getpid());
        xcb_change_property(own, XCB_PROP_MODE_REPLACE, w, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        std::free(atom);
        xcb_map_window(own, w);
        std::free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
    }
    for (auto _ : state) {
        SerialQueue queue(QStringLiteral("com.rendivo.bench.screen"));
        ScreenStreamConfiguration configuration;
        configuration.width = 1920;
        configuration.height = 1080;
        configuration.frameRate = 60;
        XcbScreenStream stream(QString(),
                               ScreenCaptureFilter::display(snapshot.displays.front().displayID, {getpid()}),
                               configuration);
        std::atomic<int64_t> frames{0};
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        stream.start(queue, [&](ScreenFrame) { frames.fetch_add(1); }, [](const Error&) {});
        std::this_thread::sleep_for(std::chrono::seconds(5));
        stream.stop();
        queue.sync([] {});
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        state.SetIterationTime(wall);
        const XcbScreenStream::Statistics stats = stream.statistics();
        state.counters["frames"] = double(frames.load());
        state.counters["frames_expected"] = 5.0 * 60.0;
        state.counters["composed"] = double(stats.composedFrames);
        state.counters["cpu_ms_per_frame"] = frames ? (cpuSeconds() - cpuBefore) * 1000.0 / double(frames) : 0.0;
    }
    if (own)
        xcb_disconnect(own);
}
BENCHMARK(BM_DisplayStream1080p60)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// What the codec rule's calibration finds for a 1080p screen track on the
// cores this runs on (Arg 0: HEVC, 1: H.264), against the rule's default.
void BM_EncoderCalibration1080p(benchmark::State& state) {
    const VideoCodec codec = state.range(0) == 0 ? VideoCodec::HEVC : VideoCodec::H264;
    MovieWriter::VideoTrack track;
    track.width = 1920;
    track.height = 1080;
    track.frameRate = 60;
    track.codec = codec;
    track.bitrateBps = ScreenCaptureService::captureBitrate(1920, 1080, 60);
    track.maxKeyFrameInterval = 120;
    QTemporaryDir dir;
    for (auto _ : state) {
        const auto before = std::chrono::steady_clock::now();
        const double cost = EncoderCalibration::cpuSecondsPerPixel(track, dir.path());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
        state.counters["ns_per_pixel"] = cost * 1e9;
        state.counters["cores_at_60fps"] = cost * 1920.0 * 1080.0 * 60.0;
    }
}
BENCHMARK(BM_EncoderCalibration1080p)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(3)->UseManualTime();

xcb_connection_t* connectToDisplay() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to DISPLAY\n");
        return nullptr;
    }
    return c;
}

// Text of the scrolled page: line `number`, in lines of different lengths.
std::string pageLine(int number) {
    static const char* const words[] = {"capture", "the", "screen", "frame", "of", "a", "take", "encoder", "writes",
                                        "every", "fragment", "to", "disk", "while", "recording", "runs"};
    std::string line = std::to_string(number) + "  ";
    for (int i = 0, count = 6 + number * 7 % 11; i < count; ++i) {
        line += words[(number * 5 + i * 3) % 16];
        line += ' ';
    }
    return line;
}

// The light scene (see the top of the file): the whole screen scrolls.
int animateScroll() {
    xcb_connection_t* c = connectToDisplay();
    if (!c)
        return 1;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int width = s->width_in_pixels, height = s->height_in_pixels;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {0xf8f8f4, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, 0, 0, uint16_t(width), uint16_t(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(c, w);
    const xcb_font_t font = xcb_generate_id(c);
    const char fontName[] = "fixed";
    xcb_open_font(c, font, uint16_t(std::strlen(fontName)), fontName);
    const xcb_gcontext_t ink = xcb_generate_id(c);
    const uint32_t inkValues[] = {0x202020, 0xf8f8f4, font, 0};
    xcb_create_gc(c, ink, w, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT | XCB_GC_GRAPHICS_EXPOSURES,
                  inkValues);
    const xcb_gcontext_t paper = xcb_generate_id(c);
    const uint32_t paperValues[] = {0xf8f8f4, 0};
    xcb_create_gc(c, paper, w, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, paperValues);
    constexpr int kLineHeight = 16;
    constexpr int kStep = 4;  // pixels a frame: a line every four frames
    // The page is drawn a line below the screen's bottom edge as it comes in.
    auto drawLine = [&](int number, int y) {
        const std::string text = pageLine(number);
        xcb_image_text_8(c, uint8_t(std::min<std::size_t>(text.size(), 255)), w, ink, 40, int16_t(y + 12),
                         text.c_str());
    };
    int nextLine = 0;
    for (int y = 0; y < height; y += kLineHeight)
        drawLine(nextLine++, y);
    int pending = 0;  // pixels scrolled since the last line came in
    const auto period = std::chrono::microseconds(1'000'000 / 60);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        xcb_copy_area(c, w, w, paper, 0, kStep, 0, 0, uint16_t(width), uint16_t(height - kStep));
        const xcb_rectangle_t bottom{0, int16_t(height - kStep), uint16_t(width), kStep};
        xcb_poly_fill_rectangle(c, w, paper, 1, &bottom);
        pending += kStep;
        if (pending >= kLineHeight) {
            pending -= kLineHeight;
            drawLine(nextLine++, height - kLineHeight - pending);
        }
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (xcb_connection_has_error(c))
            return 0;
        next += period;
        std::this_thread::sleep_until(next);
    }
}

// The heavy scene (see the top of the file).
int animateHeavy() {
    xcb_connection_t* c = connectToDisplay();
    if (!c)
        return 1;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {0x202020, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, 0, 0, s->width_in_pixels, s->height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(c, w);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, w, 0, nullptr);
    std::mt19937 random(7);
    const auto period = std::chrono::microseconds(1'000'000 / 60);
    auto next = std::chrono::steady_clock::now();
    for (int frame = 0;; ++frame) {
        for (int i = 0; i < 24; ++i) {
            const uint32_t colour = random() & 0xffffff;
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
            const xcb_rectangle_t r{int16_t(random() % s->width_in_pixels), int16_t(random() % s->height_in_pixels),
                                    uint16_t(40 + random() % 200), uint16_t(40 + random() % 200)};
            xcb_poly_fill_rectangle(c, w, gc, 1, &r);
        }
        // A bar sweeping across the screen, in another colour at each pass:
        // a single colour would leave the screen all of it, and still, after
        // the first pass.
        const int pass = frame * 12 / s->width_in_pixels;
        const uint32_t barColours[] = {0xffffff, 0x3060c0, 0xc04030, 0x30a050};
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &barColours[pass % 4]);
        const xcb_rectangle_t bar{int16_t((frame * 12) % s->width_in_pixels), 0, 24, s->height_in_pixels};
        xcb_poly_fill_rectangle(c, w, gc, 1, &bar);
        // A line of "text" rewritten in every frame.
        const uint32_t ink = random() & 0xffffff;
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &ink);
        const xcb_rectangle_t line{int16_t(200 + (frame * 7) % 1200), int16_t(300 + (frame / 60 % 20) * 30), 14, 22};
        xcb_poly_fill_rectangle(c, w, gc, 1, &line);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (xcb_connection_has_error(c))
            return 0;
        next += period;
        std::this_thread::sleep_until(next);
    }
}

// The tutorial scene (see the top of the file): only the typed character and
// the scrolled window change; everything else stays still.
int animateTutorial() {
    xcb_connection_t* c = connectToDisplay();
    if (!c)
        return 1;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto window = [&](int x, int y, int w, int h, uint32_t background) {
        const xcb_window_t id = xcb_generate_id(c);
        const uint32_t values[] = {background, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, s->root, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                          values);
        xcb_map_window(c, id);
        return id;
    };
    const xcb_window_t desktop = window(0, 0, s->width_in_pixels, s->height_in_pixels, 0x3a6ea5);
    const xcb_window_t terminal = window(120, 140, 960, 560, 0x101010);
    const xcb_window_t document = window(1160, 120, 640, 840, 0xf4f4f0);
    const xcb_font_t font = xcb_generate_id(c);
    const char fontName[] = "fixed";
    xcb_open_font(c, font, uint16_t(std::strlen(fontName)), fontName);
    auto gcFor = [&](xcb_window_t drawable, uint32_t ink, uint32_t paper) {
        const xcb_gcontext_t gc = xcb_generate_id(c);
        const uint32_t values[] = {ink, paper, font, 0};
        xcb_create_gc(c, gc, drawable, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT | XCB_GC_GRAPHICS_EXPOSURES,
                      values);
        return gc;
    };
    const xcb_gcontext_t green = gcFor(terminal, 0x40ff40, 0x101010);
    const xcb_gcontext_t black = gcFor(document, 0x202020, 0xf4f4f0);
    const xcb_gcontext_t paper = gcFor(document, 0xf4f4f0, 0xf4f4f0);
    (void)desktop;

    const std::string typed =
        "$ cmake --build build -j3 && ctest --output-on-failure -L capture   # the tests of the capture layer ";
    const int lineHeight = 16;
    const int documentLines = 840 / lineHeight;
    auto documentLine = [&](int number, int row) {
        char text[96];
        std::snprintf(text, sizeof text, "%4d  The quick brown fox jumps over the lazy dog, paragraph %d.", number,
                      number / 7);
        xcb_image_text_8(c, uint8_t(std::strlen(text)), document, black, 12, int16_t(row * lineHeight + 13), text);
    };
    for (int row = 0; row < documentLines; ++row)
        documentLine(row, row);
    int nextDocumentLine = documentLines;
    int column = 0, row = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0;; ++tick) {
        // One character every 100 ms.
        const char ch = typed[std::size_t(tick) % typed.size()];
        xcb_image_text_8(c, 1, terminal, green, int16_t(12 + column * 6), int16_t(20 + row * lineHeight), &ch);
        if (++column == 150) {
            column = 0;
            if (++row == 33) {
                row = 0;
                xcb_clear_area(c, 0, terminal, 0, 0, 0, 0);
            }
        }
        // Every 3 s the document scrolls by three lines.
        if (tick % 30 == 29) {
            const int by = 3 * lineHeight;
            xcb_copy_area(c, document, document, paper, 0, int16_t(by), 0, 0, 640, uint16_t(840 - by));
            const xcb_rectangle_t bottom{0, int16_t(840 - by), 640, uint16_t(by)};
            xcb_poly_fill_rectangle(c, document, paper, 1, &bottom);
            for (int i = 0; i < 3; ++i)
                documentLine(nextDocumentLine++, documentLines - 3 + i);
        }
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (xcb_connection_has_error(c))
            return 0;
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100) * (tick + 1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--animate") == 0 || std::strcmp(argv[i], "--animate=light") == 0)
            return animateScroll();
        if (std::strcmp(argv[i], "--animate=heavy") == 0)
            return animateHeavy();
        if (std::strcmp(argv[i], "--animate=tutorial") == 0)
            return animateTutorial();
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
