// The "Saving recording…" note: shown only when a stop stays in `stopping`
// for more than 1 s on the coordinator's time source, gone once the
// recorder is idle (offscreen, coordinator on the doubles).

#include "recording/TakeHarness.h"

#include "recording_ui/RecordingHUDController.h"
#include "recording_ui/SavingRecordingNote.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

using namespace rendivo;
using namespace rendivo::test;

namespace {

// The coordinator's clock counts nanoseconds, so 999 ms is 999 * kMillisecond = 999,000,000.
constexpr std::int64_t kMillisecond = 1'000'000;

class SavingRecordingNoteTest : public testing::Test {
protected:
    void SetUp() override {
        // The fake writer's finish waits on this hold until release(), which keeps a stop in
        // `stopping`. It is set before the recording starts so the take's writers receive it.
        take.parts.writerScript.finishHold = hold;
        ASSERT_TRUE(take.startRecording());
        // Made after recording starts, watching the coordinator whose state and clock decide when
        // it shows.
        note = std::make_unique<SavingRecordingNote>(*take.coordinator);
    }
    void TearDown() override {
        // The hold is released before waiting for idle; otherwise a held finish would never
        // complete and the pump would fail. The note is destroyed last, after the coordinator has
        // settled.
        hold->release();
        if (stopping)
            take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); });
        note.reset();
    }

    // Starts a stop once the screen track has a file, and waits until that
    // file is being finished.
    bool stopUntilTheFileIsFinishing() {
        // The stop needs a file to finish. Without an appended frame, finishesEntered would never
        // rise and the second wait would fail.
        if (!take.pumpUntil([&] { return !take.parts.writers->appendedTimes().empty(); }))
            return false;
        stopping.emplace(take.coordinator->stop());
        return take.pumpUntil([&] {
            // The counter is read under the fakes' own mutex, the lock that guards it.
            std::lock_guard lock(take.parts.writers->mutex);
            return take.parts.writers->finishesEntered > 0;
        });
    }

    // A fresh hold per test fixture, shared with the writer script.
    std::shared_ptr<FakeMovieWriter::Hold> hold = std::make_shared<FakeMovieWriter::Hold>();
    TakeHarness take;
    std::unique_ptr<SavingRecordingNote> note;
    std::optional<QCoro::Task<>> stopping;
};

TEST_F(SavingRecordingNoteTest, ShowsAfterOneSecondOfStoppingUntilIdle) {
    EXPECT_FALSE(note->isShown());
    ASSERT_TRUE(stopUntilTheFileIsFinishing());
    ASSERT_TRUE(take.coordinator->state().is(RecordingState::Case::stopping));
    // The HUD is already gone while stopping, so the note is the only thing on screen during a
    // slow stop.
    EXPECT_EQ(take.coordinator->hud(), nullptr);

    take.advance(999 * kMillisecond);
    EXPECT_FALSE(note->isShown());
    // 999 ms hides it, and one more millisecond, 1000 ms in all, shows it.
    take.advance(kMillisecond);
    ASSERT_TRUE(note->isShown());
    QWidget* window = note->window();
    auto* text = window->findChild<QLabel*>(QStringLiteral("savingText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("Saving recording…"));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // The note takes the HUD's placement on the primary screen's available area. This is checked
    // only when a primary screen exists.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        EXPECT_EQ(window->pos(), RecordingHUDController::placement(primary->availableGeometry(), window->size()));
    }

    hold->release();
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
    EXPECT_FALSE(note->isShown());
}

TEST_F(SavingRecordingNoteTest, AQuickStopNeverShowsIt) {
    // Released before the stop, so the finish never waits, the take reaches idle at once, and even
    // 2000 ms later the note was never created.
    hold->release();
    stopping.emplace(take.coordinator->stop());
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
    take.advance(2000 * kMillisecond);
    EXPECT_FALSE(note->isShown());
    EXPECT_EQ(note->window(), nullptr);
}

// A second take's stop starts its own second from its own stop.
TEST_F(SavingRecordingNoteTest, EachStopCountsItsOwnSecond) {
    ASSERT_TRUE(stopUntilTheFileIsFinishing());
    take.advance(1500 * kMillisecond);
    ASSERT_TRUE(note->isShown());
    hold->release();
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
    ASSERT_FALSE(note->isShown());

    // The first hold is already released and would let the second finish at once, so a new one is
    // handed to the writer script before the second take.
    hold = std::make_shared<FakeMovieWriter::Hold>();
    take.parts.writerScript.finishHold = hold;
    ASSERT_TRUE(take.startRecording());
    ASSERT_TRUE(stopUntilTheFileIsFinishing());
    // 500 + 500 = 1000 ms counted from the second stop. The 1500 ms that passed during the first
    // stop count for nothing here.
    take.advance(500 * kMillisecond);
    EXPECT_FALSE(note->isShown());
    take.advance(500 * kMillisecond);
    EXPECT_TRUE(note->isShown());
}

}  // namespace
