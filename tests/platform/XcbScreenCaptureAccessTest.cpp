/*
 * Tests XcbScreenCaptureAccess's preflight and denied reason in three settings: a reachable X
 * display, Wayland with DISPLAY unset, and an unreachable display named explicitly.
 * EnvironmentOverride changes variables for one test and restores them in its destructor, so no
 * test leaks its environment into the next.
 */
#include "platform/XcbScreenCaptureAccess.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <optional>

using namespace rendivo;

namespace {

// Sets or clears environment variables for one test and puts them back.
class EnvironmentOverride {
public:
    // Saves the earlier value, or the fact there was none, before changing the variable; nullopt
    // unsets it.
    void set(const char* name, std::optional<QByteArray> value) {
        m_saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvironmentOverride() {
        // Restores newest first, so a variable set twice ends with the value it had before the
        // first set.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

TEST(XcbScreenCaptureAccess, GrantedWhenTheX11DisplayCanBeRead) {
    // Without DISPLAY there is nothing to read, so the test skips rather than fails.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display (DISPLAY is not set)";
    XcbScreenCaptureAccess access;
    EXPECT_TRUE(access.preflight());
    EXPECT_TRUE(access.deniedReason().isEmpty());
}

TEST(XcbScreenCaptureAccess, WaylandWithoutX11IsDeniedWithALinuxText) {
    EnvironmentOverride env;
    env.set("DISPLAY", std::nullopt);
    env.set("WAYLAND_DISPLAY", QByteArray("wayland-0"));
    XcbScreenCaptureAccess access;
    EXPECT_FALSE(access.preflight());
    EXPECT_EQ(access.deniedReason(), XcbScreenCaptureAccess::waylandText());
    EXPECT_TRUE(access.deniedReason().contains("Wayland"));
}

TEST(XcbScreenCaptureAccess, AnUnreachableDisplayIsDeniedWithItsName) {
    EnvironmentOverride env;
    // Wayland cleared and the session said to be X11, so the denial must come from the unreachable
    // ":4998" itself.
    env.set("WAYLAND_DISPLAY", std::nullopt);
    env.set("XDG_SESSION_TYPE", QByteArray("x11"));
    XcbScreenCaptureAccess access(QStringLiteral(":4998"));
    EXPECT_FALSE(access.preflight());
    EXPECT_TRUE(access.deniedReason().contains(":4998"));
}

}  // namespace
