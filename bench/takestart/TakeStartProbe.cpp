// Drives Rendivo as a user starts a take, and reports how long the take took
// to start: it starts the program, waits for its window, opens the New
// Recording screen (Ctrl+N), waits `delay-ms`, presses Return (Start) and
// prints, in milliseconds, the time from that key to the program's
// "Recording started" line (written once the recording bar is shown; the
// program must log the recording category's information, see
// bench/take_start.sh). Then ends the program (its whole process group).
// With --take <seconds> it records that long after the bar came, presses
// the stop shortcut (Ctrl+Shift+1) and waits for the program's "Screen
// capture stopped" line (the capture category's information must be
// logged) before it ends the program; TAKE_START_LOG then holds what the
// take dropped. With TAKE_QUIT_AFTER_MS set as well, it waits that long
// after that line, presses Ctrl+Q and prints, in milliseconds, the time from
// that key to the program's end instead (a quit that takes over 60 s
// fails); with TAKE_START_BACKTRACE naming a file, a quit still running
// after 2 s has every thread's stack written there at that moment (gdb).
// With --open-only it opens the New Recording screen, waits `delay-ms` and
// ends the program: what that screen measures ahead of a take is then in
// the program's settings. With --quit it opens the New Recording screen,
// waits `delay-ms`, presses Ctrl+Q and prints, in milliseconds, the time
// from that key to the program's end (a quit that takes over 60 s fails;
// TAKE_START_BACKTRACE as above).
// With TAKE_START_LOG naming a file, the program's log is written there.
// With TAKE_START_CPU naming a file, the CPU seconds the encoder measurement
// used from Return to the stop shortcut (to the bar without --take) are
// written there: its processes' and its threads' (MeasurementCpu.h), then
// how many measuring processes were seen from Ctrl+N on, how many of them
// were counted from Return on, how many of those were collected here
// (their exit's CPU included: the probe is then the reaper of the
// program's orphans), and how many scratch folders the measurement made
// from Ctrl+N on (-1 without TMPDIR). With TMPDIR set (a folder of the
// run's own), a process whose scratch folder lies there counts as measuring
// whatever its process group, and the folders made there are counted. With
// --open-only and TAKE_START_CPU, the measuring processes and scratch
// folders seen while the screen was open are written there ("0 0 found 0 0
// folders").
// A take that does not start within 30 s fails the
// probe; with TAKE_START_BACKTRACE naming a file, every thread's stack of
// the waiting program is written there first (gdb), to show where it waits.
//
// Usage: take_start_probe [--open-only | --quit | --take <seconds>] <delay-ms> <program> [args...]
// (DISPLAY names the server; keys go in through XTest, so only this program
// may show windows on that display meanwhile.)
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include "MeasurementCpu.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The keysyms pressed (X11's keysymdef.h).
constexpr xcb_keysym_t kControl = 0xffe3;
constexpr xcb_keysym_t kShift = 0xffe1;
constexpr xcb_keysym_t kDigitOne = 0x0031;
constexpr xcb_keysym_t kLetterN = 0x006e;
constexpr xcb_keysym_t kLetterQ = 0x0071;
constexpr xcb_keysym_t kReturn = 0xff0d;

template <class T>
using Reply = std::unique_ptr<T, decltype(&free)>;

struct Display {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* symbols = nullptr;

    // The program's main window: a viewable top-level window of at least 400 × 300.
    xcb_window_t mainWindow() const {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr),
                                           &free);
        if (!tree)
            return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]),
                                                nullptr),
                &free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect)
                continue;
            Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr), &free);
            if (geometry && geometry->width >= 400 && geometry->height >= 300)
                return children[i];
        }
        return 0;
    }

    void key(xcb_keysym_t keysym, bool down) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        if (!codes)
            return;
        xcb_test_fake_input(connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        free(codes);
    }
    // Where keys go: `set` focuses the given window first; `keep` presses
    // them where the focus already is when a shown window has it, as a
    // person does (keys sent to a window that a modal alert blocks are
    // dropped by the toolkit), and focuses the given window otherwise.
    enum class Focus { set, keep };

    // Presses the keys together at `window` (see Focus). Returns the window
    // they went to and whether it took the focus, for a report.
    std::string chord(xcb_window_t window, std::initializer_list<xcb_keysym_t> keys, Focus focus = Focus::set) {
        xcb_window_t target = window;
        if (focus == Focus::keep) {
            Reply<xcb_get_input_focus_reply_t> current(
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &free);
            if (current && current->focus != XCB_NONE && current->focus != XCB_INPUT_FOCUS_POINTER_ROOT &&
                current->focus != root && isViewable(current->focus))
                target = current->focus;
        }
        Reply<xcb_generic_error_t> refused(nullptr, &free);
        if (target == window)
            refused.reset(xcb_request_check(connection, xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_POINTER_ROOT,
                                                                                     window, XCB_CURRENT_TIME)));
        for (xcb_keysym_t k : keys)
            key(k, true);
        for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
            key(*k, false);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        return "0x" + hex(target) + describe(target) +
               (refused ? " (refused the focus: error " + std::to_string(refused->error_code) + ")" : std::string());
    }
    bool isViewable(xcb_window_t window) const {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
            &free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // A window's title, size and state, for a report.
    std::string describe(xcb_window_t window) const {
        Reply<xcb_get_property_reply_t> name(
            xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                nullptr),
            &free);
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
            &free);
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &free);
        std::string text = " \"";
        if (name)
            text.append(static_cast<const char*>(xcb_get_property_value(name.get())),
                        std::size_t(xcb_get_property_value_length(name.get())));
        text += "\"";
        if (attributes)
            text += " map state " + std::to_string(attributes->map_state) +
                    (attributes->override_redirect ? " override-redirect" : "");
        if (geometry)
            text += " " + std::to_string(geometry->width) + "x" + std::to_string(geometry->height) + "+" +
                    std::to_string(geometry->x) + "+" + std::to_string(geometry->y);
        return text;
    }
    static std::string hex(std::uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%x", value);
        return text;
    }
};

// The program's standard error, read as it comes; keeps the pipe from filling.
struct Output {
    int fd = -1;
    std::string text;
    void drain() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            text.append(buffer, std::size_t(n));
        }
    }
};

// The program's log, kept for a look at where the start or the quit spent
// its time.
void writeLog(const Output& output) {
    if (const char* logFile = std::getenv("TAKE_START_LOG"); logFile && *logFile) {
        if (FILE* file = std::fopen(logFile, "w")) {
            std::fwrite(output.text.data(), 1, output.text.size(), file);
            std::fclose(file);
        }
    }
}

void end(pid_t child) {
    kill(-child, SIGTERM);
    for (int i = 0; i < 1000 && waitpid(child, nullptr, WNOHANG) != child; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// Every thread's stack of the program `child`, written to `file` (gdb).
void writeBacktrace(pid_t child, const char* file) {
    const std::string command =
        "gdb -p " + std::to_string(child) + " -batch -nx -ex 'thread apply all bt' >'" + file + "' 2>&1";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "gdb could not read the program's stacks\n");
}

// The measurement's CPU, sampled while the probe waits once the program runs.
MeasurementCpu* g_measurement = nullptr;

// Waits up to `limit` for `condition`, reading the program's output meanwhile
// and asking again every `period`.
template <class Condition>
bool waitFor(Output& output, Clock::duration limit, Condition condition,
             Clock::duration period = std::chrono::milliseconds(2)) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        output.drain();
        if (g_measurement)
            g_measurement->sample();
        if (condition())
            return true;
        std::this_thread::sleep_for(period);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool openOnly = argc > 1 && std::strcmp(argv[1], "--open-only") == 0;
    const bool quit = argc > 1 && std::strcmp(argv[1], "--quit") == 0;
    const bool take = argc > 2 && std::strcmp(argv[1], "--take") == 0;
    if (openOnly || quit)
        ++first;
    const double takeSeconds = take ? std::atof(argv[2]) : 0;
    if (take)
        first += 2;
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: %s [--open-only | --quit | --take <seconds>] <delay-ms> <program> [args...]\n",
                     argv[0]);
        return 2;
    }
    const auto delay = std::chrono::milliseconds(std::atoi(argv[first]));
    Display display;
    display.connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(display.connection)) {
        std::fprintf(stderr, "cannot connect to the X display\n");
        return 2;
    }
    display.root = xcb_setup_roots_iterator(xcb_get_setup(display.connection)).data->root;
    display.symbols = xcb_key_symbols_alloc(display.connection);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return 2;
    Output output;
    output.fd = pipeFds[0];
    fcntl(output.fd, F_SETFL, O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const char* cpuFile = std::getenv("TAKE_START_CPU");
    const bool countCpu = cpuFile && *cpuFile;
    if (countCpu)
        MeasurementCpu::collectOrphans();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[first + 1], &actions, &attributes, argv + first + 1, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[first + 1]);
        return 2;
    }
    close(pipeFds[1]);
    const char* temporary = std::getenv("TMPDIR");
    MeasurementCpu measurement(child, temporary ? temporary : "");

    // The window is looked for every 50 ms, not as often as the output is
    // read: each look is a handful of round trips to the X server. At every
    // 2 ms, on two cores each held by a spinning process, with the server
    // there too and the program started in a session of its own, the program
    // got under 1 % of a core and showed no window for as long as the probe
    // ran.
    xcb_window_t window = 0;
    if (!waitFor(
            output, std::chrono::seconds(60), [&] { return (window = display.mainWindow()) != 0; },
            std::chrono::milliseconds(50))) {
        end(child);
        std::fprintf(stderr, "no window within 60 s\n");
        return 1;
    }
    // The home screen settles (its library scan, its first paints).
    waitFor(output, std::chrono::milliseconds(1500), [] { return false; });
    // The measurement starts as the New Recording screen opens.
    if (countCpu && !quit) {
        measurement.watch();
        g_measurement = &measurement;
    }
    display.chord(window, {kControl, kLetterN});
    waitFor(output, delay, [] { return false; });
    if (openOnly) {
        g_measurement = nullptr;
        end(child);
        if (countCpu) {
            if (FILE* file = std::fopen(cpuFile, "w")) {
                std::fprintf(file, "0 0 %d 0 0 %d\n", measurement.found(), measurement.scratchFolders());
                std::fclose(file);
            }
        }
        return 0;
    }
    const char* backtraceFile = std::getenv("TAKE_START_BACKTRACE");
    // Ctrl+Q to the main window; prints the time from that key to the
    // program's end, or fails when it still runs a minute later.
    const auto quitAndTime = [&]() -> int {
        const auto pressed = Clock::now();
        // Over an alert that the take left (a note on the recording), the
        // keys go to the alert, which has the focus, as a person's would.
        const std::string keyed = display.chord(window, {kControl, kLetterQ}, Display::Focus::keep);
        if (keyed.rfind("0x" + Display::hex(window), 0) != 0)
            output.text += "Ctrl+Q pressed over " + keyed + "\n";
        const auto ended = [&] { return waitpid(child, nullptr, WNOHANG) == child; };
        bool done = waitFor(output, std::chrono::seconds(2), ended, std::chrono::milliseconds(5));
        if (!done && backtraceFile && *backtraceFile)
            writeBacktrace(child, backtraceFile);
        done = done || waitFor(output, std::chrono::seconds(58), ended, std::chrono::milliseconds(5));
        const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
        if (!done) {
            end(child);
            output.drain();
            writeLog(output);
            std::fprintf(stderr, "still running 60 s after Ctrl+Q (pressed at %s)\n", keyed.c_str());
            return 1;
        }
        kill(-child, SIGKILL);  // anything the program left in its group
        output.drain();
        writeLog(output);
        std::printf("%.1f\n", elapsedMs);
        return 0;
    };
    if (quit)
        return quitAndTime();
    const std::size_t before = output.text.size();
    if (countCpu)
        measurement.start();
    const auto pressed = Clock::now();
    display.chord(window, {kReturn});
    const bool started = waitFor(output, std::chrono::seconds(30), [&] {
        return output.text.find("Recording started", before) != std::string::npos;
    });
    const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
    if (!started && backtraceFile && *backtraceFile) {
        writeBacktrace(child, backtraceFile);
        output.drain();
    }
    bool stopped = true;
    if (started && take) {
        waitFor(output, std::chrono::milliseconds(int(takeSeconds * 1000)), [] { return false; });
        const std::size_t beforeStop = output.text.size();
        if (g_measurement)
            measurement.sample(true);
        g_measurement = nullptr;
        // The stop shortcut is grabbed on the root window, wherever the focus is.
        display.chord(display.root, {kControl, kShift, kDigitOne});
        stopped = waitFor(output, std::chrono::seconds(60), [&] {
            return output.text.find("Screen capture stopped", beforeStop) != std::string::npos;
        });
        const char* quitAfter = std::getenv("TAKE_QUIT_AFTER_MS");
        if (stopped && quitAfter && *quitAfter) {
            waitFor(output, std::chrono::milliseconds(std::atoi(quitAfter)), [] { return false; });
            return quitAndTime();
        }
    }
    if (g_measurement)
        measurement.sample(true);
    g_measurement = nullptr;
    end(child);
    output.drain();
    writeLog(output);
    if (countCpu && started) {
        if (FILE* file = std::fopen(cpuFile, "w")) {
            std::fprintf(file, "%.4f %.4f %d %d %d %d\n", measurement.processSeconds(), measurement.threadSeconds(),
                         measurement.found(), measurement.counted(), measurement.collected(),
                         measurement.scratchFolders());
            std::fclose(file);
        }
    }
    xcb_key_symbols_free(display.symbols);
    xcb_disconnect(display.connection);
    if (!started) {
        std::fprintf(stderr, "no take started within 30 s of Return\n%s", output.text.c_str());
        return 1;
    }
    if (!stopped) {
        std::fprintf(stderr, "the take did not stop within 60 s of the stop shortcut\n");
        return 1;
    }
    std::printf("%.1f\n", elapsedMs);
    return 0;
}
