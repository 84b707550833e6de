// Starts a program and reports, in milliseconds, how long it took until its
// first window was on screen and painted: mapped, at least 400 × 300, and
// no longer showing the black of the root window (the X server is started
// with -br, and an unpainted window shows what lay beneath it). Then ends the
// program (its whole process group: SIGTERM, SIGKILL after 10 s).
//
// Usage: startup_first_frame_probe <program> [args...]   (DISPLAY names the server)
// Only one program may show windows on that display meanwhile.
#include <xcb/xcb.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

bool firstFrameShown(xcb_connection_t* connection, xcb_window_t root) {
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
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program> [args...]\n", argv[0]);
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
    if (posix_spawnp(&child, argv[1], nullptr, &attributes, argv + 1, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[1]);
        return 2;
    }

    const auto timeout = std::chrono::seconds(60);
    bool shown = false;
    while (std::chrono::steady_clock::now() - start < timeout) {
        if (firstFrameShown(connection, root)) {
            shown = true;
            break;
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            child = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    if (child) {
        kill(-child, SIGTERM);
        for (int i = 0; i < 1000 && waitpid(child, nullptr, WNOHANG) != child; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(-child, SIGKILL);
        waitpid(child, nullptr, WNOHANG);
    }
    xcb_disconnect(connection);
    if (!shown) {
        std::fprintf(stderr, "no painted window within %lld s\n", static_cast<long long>(timeout.count()));
        return 1;
    }
    std::printf("%.1f\n", elapsedMs);
    return 0;
}
