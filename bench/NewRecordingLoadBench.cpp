// The New Recording screen's refresh on the real platform: the cameras
// (V4L2), the microphones (the sound server) and the displays and windows
// of the X display, as NewRecordingModel::load lists and repairs them.
// bench/new_recording_load.sh runs it beside `xwininfo -root -tree`.
//
// `NewRecordingLoadBench --windows=N` instead maps N top-level windows as
// another client would and keeps them until it is killed.

#include "model/RecordingConfiguration.h"
#include "platform/LinuxDeviceDiscovery.h"
#include "platform/XcbScreenCaptureAccess.h"
#include "platform/XcbShareableContent.h"
#include "recording_ui/NewRecordingModel.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <qcoro/qcorotask.h>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace rendivo;

namespace {

// Replaces the property with the bytes of text in 8-bit format; the length comes from size(), so
// embedded NULs such as those in WM_CLASS are kept.
void setText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
             const std::string& text) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8, uint32_t(text.size()),
                        text.data());
}

// Interns the name, creating the atom if the server lacks it; a failed request yields
// XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return value;
}

// N mapped, titled 400 × 300 windows of this process; runs until killed.
int holdWindows(int count) {
    // A null display name connects to the display named by the environment.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    // Windows are parented to the first screen's root only.
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t netName = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    const xcb_atom_t netPid = atom(connection, "_NET_WM_PID");
    const uint32_t pid = uint32_t(getpid());
    for (int i = 0; i < count; ++i) {
        const xcb_window_t window = xcb_generate_id(connection);
        // Positions repeat every 40 windows, stepping 10 px right and 8 px down, e.g. i = 5 sits
        // at (50, 40) and i = 40 returns to (0, 0).
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(10 * (i % 40)),
                          int16_t(8 * (i % 40)), 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0,
                          nullptr);
        const std::string title = "Document " + std::to_string(i + 1);
        // The title is set both as legacy WM_NAME and as UTF-8 _NET_WM_NAME, e.g. "Document 1" for
        // the first window.
        setText(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
        setText(connection, window, netName, utf8, title);
        // WM_CLASS: instance and class, each ending in a NUL.
        setText(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string("benchdoc\0BenchDoc\0", 18));
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_map_window(connection, window);
    }
    xcb_flush(connection);
    // A round trip: once this reply arrives, the server has handled every earlier request, so the
    // windows are mapped before "ready" is printed.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);
    // Sleeps until a signal ends the process; the function never returns normally.
    for (;;)
        pause();
}

// Each iteration blocks on one full load; the counters describe the model after the last load,
// with failed set to 1 when it reports an error.
void NewRecordingLoad(benchmark::State& state) {
    LinuxDeviceDiscovery devices;
    XcbShareableContent content;
    XcbScreenCaptureAccess access;
    RecordingConfiguration configuration;
    configuration.source = CaptureSourceSelection::display(0, QStringLiteral("Main Display"));
    NewRecordingModel model(configuration, {devices, content, access});
    for (auto _ : state)
        QCoro::waitFor(model.load());
    state.counters["displays"] = double(model.displays().size());
    state.counters["windows"] = double(model.windows().size());
    state.counters["microphones"] = double(model.microphones().size());
    state.counters["failed"] = model.loadError() ? 1 : 0;
}
// Measured in wall time because a load mostly waits on the X server and the sound server rather
// than using CPU.
BENCHMARK(NewRecordingLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // The window-holding mode is chosen before any Qt application exists and uses only its own xcb
    // connection; a non-numeric count becomes 0 windows.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--windows=", 10) == 0)
            return holdWindows(std::atoi(argv[i] + 10));
    }
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
