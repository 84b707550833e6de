// Starts a program and reports, in milliseconds, how long it took until its
// first window was on screen and painted: mapped, at least 400 × 300, and
// no longer showing the black of the root window (the X server is started
// with -br, and an unpainted window shows what lay beneath it). Then ends the
// program (its whole process group: SIGTERM, SIGKILL after 10 s).
//
// With --cards, it then also waits for the frame that shows content in a
// rectangle of that window (x,y,width,height from its top left corner): the
// first frame in which the rectangle is no longer of one colour, and prints
// both times on one line, the first frame's first. For the home screen, the
// rectangle lies where the grid's first card shows its picture, its badge
// and its name, and where neither an empty grid nor the empty state draws
// anything.
//
// Usage: startup_first_frame_probe [--cards x,y,width,height] <program> [args...]
// (DISPLAY names the server.) Only one program may show windows on that
// display meanwhile.
#include <xcb/xcb.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

extern char** environ;

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&free)>;

bool painted(xcb_connection_t* connection, xcb_window_t window, int width, int height) {
    // A block inside the window's lower left, clear of the menu bar.
    const int size = 32;
    Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(width / 8),
                                          std::int16_t(height - height / 8 - size), size, size, 0x00ffffff),
                            nullptr),
        &free);
    if (!image)
        return false;
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const int length = xcb_get_image_data_length(image.get());
    for (int i = 0; i < length; ++i)
        if (data[i] != 0)
            return true;
    return false;
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

std::optional<Rect> parseRect(const char* text) {
    Rect r;
    if (std::sscanf(text, "%d,%d,%d,%d", &r.x, &r.y, &r.width, &r.height) != 4 || r.width <= 0 || r.height <= 0)
        return std::nullopt;
    return r;
}

// Whether the rectangle of the window holds more than one colour.
bool showsContent(xcb_connection_t* connection, xcb_window_t window, const Rect& r) {
    Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(r.x),
                                          std::int16_t(r.y), std::uint16_t(r.width), std::uint16_t(r.height),
                                          0x00ffffff),
                            nullptr),
        &free);
    if (!image)
        return false;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    const int count = xcb_get_image_data_length(image.get()) / 4;
    for (int i = 1; i < count; ++i)
        if ((pixels[i] & 0x00ffffff) != (pixels[0] & 0x00ffffff))
            return true;
    return false;
}

// The painted window, or none yet.
xcb_window_t firstFrameShown(xcb_connection_t* connection, xcb_window_t root) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr),
                                       &free);
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr),
            &free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr), &free);
        if (geometry && geometry->width >= 400 && geometry->height >= 300 &&
            painted(connection, children[i], geometry->width, geometry->height))
            return children[i];
    }
    return XCB_WINDOW_NONE;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Rect> cards;
    int first = 1;
    if (argc > 2 && std::string_view(argv[1]) == "--cards") {
        cards = parseRect(argv[2]);
        if (!cards) {
            std::fprintf(stderr, "--cards wants x,y,width,height\n");
            return 2;
        }
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--cards x,y,width,height] <program> [args...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot connect to the X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[first], nullptr, &attributes, argv + first, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[first]);
        return 2;
    }

    const auto timeout = std::chrono::seconds(60);
    const auto sinceStart = [&start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    // Polls until `shown` answers true, the program ends or the time is up.
    const auto waitFor = [&](auto shown) {
        while (std::chrono::steady_clock::now() - start < timeout) {
            if (shown())
                return true;
            if (waitpid(child, nullptr, WNOHANG) == child) {
                child = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    xcb_window_t window = XCB_WINDOW_NONE;
    bool shown = waitFor([&] { return (window = firstFrameShown(connection, root)) != XCB_WINDOW_NONE; });
    const double elapsedMs = sinceStart();
    double cardsMs = elapsedMs;
    if (shown && cards) {
        shown = waitFor([&] { return showsContent(connection, window, *cards); });
        cardsMs = sinceStart();
    }

    if (child) {
        kill(-child, SIGTERM);
        for (int i = 0; i < 1000 && waitpid(child, nullptr, WNOHANG) != child; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(-child, SIGKILL);
        waitpid(child, nullptr, WNOHANG);
    }
    xcb_disconnect(connection);
    if (!shown) {
        std::fprintf(stderr, "no painted window%s within %lld s\n", cards ? " with content" : "",
                     static_cast<long long>(timeout.count()));
        return 1;
    }
    if (cards)
        std::printf("%.1f %.1f\n", elapsedMs, cardsMs);
    else
        std::printf("%.1f\n", elapsedMs);
    return 0;
}
