/*
 * Tests PermissionManager over a FakePermissionProbe, whose calls() records each probe and request
 * as text such as "probe camera" or "request camera". Refreshing reads the four kinds one by one
 * and reports each. Readings announced later reach the manager only through the event loop, and
 * only for kinds it already shows. ensureAccess first refreshes, then requests just what a
 * recording configuration needs, failing with a RendivoError; a refused screen ends it before any
 * device is asked. Requests are checked through a captured log, and the explanations by their
 * text.
 */
#include "app/PermissionManager.h"
#include "model/RendivoError.h"
#include "platform/FakePermissionProbe.h"
#include "support/AsyncTestSupport.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace rendivo::test {
namespace {

// The four probe calls of a refresh, in their order; ensureAccess must begin with exactly these.
const QStringList kRefresh{QStringLiteral("probe screenRecording"), QStringLiteral("probe camera"),
                           QStringLiteral("probe microphone"), QStringLiteral("probe accessibility")};

TEST(PermissionManager, StartsEmptyAndRefreshWritesEachKindInOrder) {
    FakePermissionProbe probe;
    probe.setAll(PermissionStatus::granted);
    PermissionManager manager(probe);
    // No kind is known before a refresh, and status() reports notDetermined for an unknown kind.
    EXPECT_TRUE(manager.statuses().empty());
    for (PermissionKind kind : allPermissionKinds)
        EXPECT_EQ(manager.status(kind), PermissionStatus::notDetermined);

    QSignalSpy changes(&manager, &PermissionManager::statusesChanged);
    std::vector<std::size_t> sizes;
    // Records the map's size at each emission: one signal per kind, with the map growing by one
    // each time, so listeners see it partly filled.
    QObject::connect(&manager, &PermissionManager::statusesChanged, [&] { sizes.push_back(manager.statuses().size()); });
    manager.refresh();
    EXPECT_EQ(changes.count(), 4);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 3, 4}));
    EXPECT_EQ(probe.calls(), kRefresh);
}

// A reading that arrives later (from a probe's background thread in the
// application) updates the shown status once it is on the GUI thread.
TEST(PermissionManager, ALaterReadingUpdatesAShownStatusOnly) {
    FakePermissionProbe probe;
    probe.setAll(PermissionStatus::granted);
    PermissionManager manager(probe);
    QSignalSpy changes(&manager, &PermissionManager::statusesChanged);

    // Nothing shown yet: a reading does not make an entry of its own.
    probe.announce(PermissionKind::camera, PermissionStatus::denied);
    // The announcement is delivered only here, through the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager.statuses().empty());
    EXPECT_EQ(changes.count(), 0);

    // Refreshed so that the microphone has an entry; the spy is then cleared so it counts only the
    // later reading.
    manager.refresh();
    changes.clear();
    probe.announce(PermissionKind::microphone, PermissionStatus::denied);
    EXPECT_EQ(manager.status(PermissionKind::microphone), PermissionStatus::granted);  // not before the event loop
    QCoreApplication::processEvents();
    EXPECT_EQ(manager.status(PermissionKind::microphone), PermissionStatus::denied);
    EXPECT_EQ(changes.count(), 1);

    // The same answer again changes nothing.
    probe.announce(PermissionKind::microphone, PermissionStatus::denied);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 1);
}

TEST(PermissionManager, AReadingQueuedForAManagerThatWentIsDropped) {
    FakePermissionProbe probe;
    probe.setAll(PermissionStatus::granted);
    {
        PermissionManager manager(probe);
        manager.refresh();
        // The manager is destroyed while this reading is still queued for it.
        probe.announce(PermissionKind::camera, PermissionStatus::denied);
    }
    QCoreApplication::processEvents();  // must not reach the manager
    probe.announce(PermissionKind::camera, PermissionStatus::granted);  // nor call it
    // Passing means neither step touched the destroyed manager; there is no value to compare.
    SUCCEED();
}

struct EnsureCase {
    std::string_view name;
    PermissionStatus screen, camera, microphone;
    std::optional<PermissionStatus> screenAnswer;  // what the screen request changes it to
    bool cameraOn, microphoneOn;
    QStringList expectedRequests;
    // Empty when ensureAccess should succeed.
    std::optional<RendivoError::Case> expectedError;
};

using S = PermissionStatus;
// A refused screen stops the check even with both devices on; a device that is off is never asked,
// whatever its status; a device that is on and denied is asked once and fails.
const EnsureCase kEnsureCases[] = {
    {"ScreenDeniedAsksNothingElse", S::denied, S::denied, S::denied, std::nullopt, true, true,
     {QStringLiteral("request screenRecording")}, RendivoError::Case::screenRecordingPermissionDenied},
    {"DevicesOffAsksOnlyForTheScreen", S::notDetermined, S::denied, S::denied, S::granted, false, false,
     {QStringLiteral("request screenRecording")}, std::nullopt},
    {"EverythingGrantedAsksNothing", S::granted, S::granted, S::granted, std::nullopt, true, true, {}, std::nullopt},
    {"CameraDenied", S::granted, S::denied, S::granted, std::nullopt, true, true, {QStringLiteral("request camera")},
     RendivoError::Case::cameraPermissionDenied},
    {"MicrophoneDenied", S::granted, S::granted, S::denied, std::nullopt, true, true,
     {QStringLiteral("request microphone")}, RendivoError::Case::microphonePermissionDenied},
    {"MicrophoneDeniedButOff", S::granted, S::granted, S::denied, std::nullopt, true, false, {}, std::nullopt},
};

class EnsureAccess : public ::testing::TestWithParam<EnsureCase> {};

TEST_P(EnsureAccess, AsksOnlyForWhatTheTakeNeedsInOrder) {
    const EnsureCase& c = GetParam();
    FakePermissionProbe probe;
    probe.set(PermissionKind::screenRecording, c.screen);
    probe.set(PermissionKind::camera, c.camera);
    probe.set(PermissionKind::microphone, c.microphone);
    // Denied in every case and never among the expected requests, so a take does not ask for it.
    probe.set(PermissionKind::accessibility, S::denied);
    if (c.screenAnswer)
        probe.setRequestAnswer(PermissionKind::screenRecording, *c.screenAnswer);
    PermissionManager manager(probe);
    RecordingConfiguration configuration;
    configuration.cameraEnabled = c.cameraOn;
    configuration.microphoneEnabled = c.microphoneOn;

    // QCoro::waitFor runs the coroutine to its end; failureOf turns the outcome into the error it
    // failed with, or into an empty optional.
    const std::optional<RendivoError> error = QCoro::waitFor(failureOf<RendivoError>(manager.ensureAccess(configuration)));

    QStringList requests;
    // Only requests are compared here; the refresh's probes are checked on their own below.
    for (const QString& call : probe.calls())
        if (call.startsWith(QStringLiteral("request ")))
            requests << call;
    EXPECT_EQ(requests, c.expectedRequests);
    EXPECT_EQ(probe.calls().mid(0, 4), kRefresh);
    // Asserted so that error is dereferenced only when both sides expect one.
    ASSERT_EQ(error.has_value(), c.expectedError.has_value());
    if (error) {
        EXPECT_EQ(error->errorCase(), *c.expectedError);
    }
}

INSTANTIATE_TEST_SUITE_P(PermissionManager, EnsureAccess, ::testing::ValuesIn(kEnsureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PermissionManager, RequestLogsTheScreenAnswerAndWhatStaysUngranted) {
    FakePermissionProbe probe;
    probe.setAll(S::granted);
    probe.set(PermissionKind::accessibility, S::denied);
    PermissionManager manager(probe);
    // Captures the lines logged under the permissions category, each prefixed with its level.
    LogCapture log("permissions");

    EXPECT_EQ(QCoro::waitFor(manager.request(PermissionKind::screenRecording)), S::granted);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("default: Screen recording request returned 1")});

    EXPECT_EQ(QCoro::waitFor(manager.request(PermissionKind::accessibility)), S::denied);
    EXPECT_EQ(log.lines().last(), QStringLiteral("error: Permission accessibility is denied"));
    // Two requests leave all four kinds in statuses().
    EXPECT_EQ(manager.statuses().size(), 4u);
}

TEST(PermissionManager, ExplanationsUseLinuxKeyNames) {
    EXPECT_EQ(PermissionManager::explanation(PermissionKind::accessibility),
              QStringLiteral("Optional. Lets Rendivo show keyboard shortcuts you press (Ctrl+S, Ctrl+Shift+P…) as an "
                             "overlay. Typed text is never recorded. Mouse clicks and cursor highlighting work without "
                             "it."));
    EXPECT_EQ(PermissionManager::explanation(PermissionKind::screenRecording),
              QStringLiteral("Required to capture your screen and system audio. Without it nothing can be recorded."));
}

}  // namespace
}  // namespace rendivo::test
