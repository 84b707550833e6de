/*
 * Drives the captions inspector against a transcription service that pauses at each phase until
 * released, so the tests can see the button, spinner and status note in each caption state.
 * Helpers build caption segments and tracks, write a placeholder microphone file when a test needs
 * one, and open the project with the held service set before the model is made. Other tests check
 * the failure line, the display switches and text size slider writing the edit, typing into
 * caption rows, deleting the last segment and rows being made lazily in a scroll area.
 */
#include "HeldTranscriptionService.h"

#include "app/RendivoSymbols.h"
#include "editor/EditorFixture.h"
#include "editor_ui/BusyIndicator.h"
#include "editor_ui/CaptionRowList.h"
#include "editor_ui/CaptionsInspector.h"
#include "editor_ui/InspectorBlocks.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace rendivo::test {
namespace {

// Each call makes a fresh id, so two captions with the same text and times are still distinct
// segments.
CaptionSegment captionAt(double start, double end, const char* text) {
    return CaptionSegment{QUuid::createUuid(), start, end, QString::fromUtf8(text)};
}

// The en-US locale is what the status notes below print after the count.
CaptionTrack captionTrackOf(std::vector<CaptionSegment> segments) {
    CaptionTrack track;
    track.localeIdentifier = QStringLiteral("en-US");
    track.engine = QStringLiteral("pocketsphinx");
    track.segments = std::move(segments);
    return track;
}

// Caption i runs from 2i to 2i + 1.5 s, so 1000 captions end at 1999.5 s, within a 3600 s take.
std::vector<CaptionSegment> numberedCaptions(int count) {
    std::vector<CaptionSegment> segments;
    for (int i = 0; i < count; ++i)
        segments.push_back(captionAt(i * 2.0, i * 2.0 + 1.5, "Caption line"));
    return segments;
}

class CaptionsInspectorTest : public EditorFixture {
protected:
    // A 60 s take whose microphone file exists, transcribed by the held service.
    RecordingProject takeWithMicrophone() {
        // The file only has to exist on disk; the placeholder text in it is never read.
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QStringLiteral("microphone.mov")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("read by no one: the service is a double");
        RecordingProject project = memoryProject(60);
        project.media.microphone = QStringLiteral("microphone.mov");
        return project;
    }

    CaptionsInspector& showTab(const RecordingProject& project) {
        // The service must be set before the project is opened, as the model is built by open.
        transcription = held;
        open(project);
        tab = std::make_unique<CaptionsInspector>(*model);
        tab->resize(330, 900);
        tab->show();
        return *tab;
    }

    // Assumes the project has a caption track; it dereferences the optional.
    const CaptionTrack& track() const { return *model->project().captions; }

    std::shared_ptr<HeldTranscriptionService> held = std::make_shared<HeldTranscriptionService>();
    std::unique_ptr<CaptionsInspector> tab;
};

TEST_F(CaptionsInspectorTest, GeneratingShowsEachPhaseThenTheTrack) {
    CaptionsInspector& view = showTab(takeWithMicrophone());
    EXPECT_EQ(view.generateButton()->text(), QStringLiteral("Generate Captions"));
    EXPECT_EQ(view.generateButton()->property("systemImage").toString(), QStringLiteral("waveform.badge.mic"));
    EXPECT_FALSE(RendivoSymbols::iconName(QStringLiteral("waveform.badge.mic")).isEmpty());
    EXPECT_EQ(view.statusNote()->text(),
              QStringLiteral("Generated on this computer from the microphone track. Editable afterwards."));
    EXPECT_TRUE(view.spinner()->isHidden());
    EXPECT_FALSE(view.displayGroup());
    EXPECT_FALSE(view.editGroup());

    held->result.localeIdentifier = QStringLiteral("en-US");
    held->result.segments = {captionAt(0.5, 2.0, "Hello there"), captionAt(2.5, 4.0, "and welcome")};
    QTest::mouseClick(view.generateButton(), Qt::LeftButton);
    // The held service stops in the model-preparation phase; each release lets it go on to the
    // next phase.
    ASSERT_TRUE(eventually([&] { return held->isHeld(); }));
    EXPECT_EQ(model->captionState(), CaptionState::preparingModel());
    EXPECT_FALSE(view.generateButton()->isEnabled());
    EXPECT_TRUE(view.spinner()->isVisible());
    EXPECT_TRUE(view.spinner()->isSpinning());
    EXPECT_EQ(view.statusNote()->text(), QStringLiteral("Preparing the on-device speech model…"));

    held->release();
    ASSERT_TRUE(eventually([&] { return model->captionState() == CaptionState::transcribing(); }));
    EXPECT_FALSE(view.generateButton()->isEnabled());
    EXPECT_TRUE(view.spinner()->isVisible());
    EXPECT_EQ(view.statusNote()->text(), QStringLiteral("Transcribing your narration on this computer…"));

    // The second release finishes transcription and stores the two segments, so the view switches
    // to Regenerate and shows the display and edit groups.
    held->release();
    ASSERT_TRUE(eventually([&] { return model->captionState() == CaptionState::idle(); }));
    EXPECT_EQ(view.generateButton()->text(), QStringLiteral("Regenerate"));
    EXPECT_TRUE(view.generateButton()->isEnabled());
    EXPECT_TRUE(view.spinner()->isHidden());
    EXPECT_EQ(view.statusNote()->text(), QStringLiteral("2 captions · on-device · en-US"));
    ASSERT_TRUE(view.displayGroup());
    EXPECT_TRUE(view.displayGroup()->isExpanded());
    EXPECT_TRUE(view.showCaptionsSwitch()->isChecked());
    ASSERT_TRUE(view.editGroup());
    EXPECT_TRUE(view.editGroup()->isExpanded());
    EXPECT_EQ(view.editGroup()->subtitleLabel()->text(), QStringLiteral("2"));
    ASSERT_EQ(view.rows()->count(), 2);
    // The new list makes its rows once it is laid out.
    ASSERT_TRUE(eventually([&] { return view.rows()->rowAt(1) != nullptr; }));
    EXPECT_EQ(view.rows()->rowAt(1)->textField()->toPlainText(), QStringLiteral("and welcome"));
}

struct CaptionFailureCase {
    std::string_view name;
    bool microphoneFile;
    const char* thrown;  // by the service, none when it is not reached
    const char* shown;
};

// NoAudioFile names a microphone file that was never written, so generation fails before the
// service is reached; ServiceFails passes the service's own message through unchanged.
const CaptionFailureCase kCaptionFailureCases[] = {
    {"NoAudioFile", false, nullptr, "This recording has no audio to transcribe."},
    {"ServiceFails", true, "The speech model could not be loaded.", "The speech model could not be loaded."},
};

class CaptionsInspectorFailureTest : public CaptionsInspectorTest,
                                     public ::testing::WithParamInterface<CaptionFailureCase> {};

TEST_P(CaptionsInspectorFailureTest, ShowsTheTextWithItsIconAndAllowsARetry) {
    const CaptionFailureCase& c = GetParam();
    // Both cases name the microphone file; only the first writes it.
    RecordingProject project = c.microphoneFile ? takeWithMicrophone() : memoryProject(60);
    if (!c.microphoneFile)
        project.media.microphone = QStringLiteral("microphone.mov");
    if (c.thrown)
        held->failure = QString::fromUtf8(c.thrown);
    CaptionsInspector& view = showTab(project);
    EXPECT_TRUE(view.failureLine()->isHidden());

    view.generateButton()->click();
    // A reached service still pauses in both phases, so it is released twice before its failure
    // surfaces.
    if (c.thrown)
        for (int phase = 0; phase < 2; ++phase) {
            ASSERT_TRUE(eventually([&] { return held->isHeld(); }));
            held->release();
        }
    ASSERT_TRUE(eventually([&] { return model->captionState().stateCase() == CaptionState::Case::failed; }));

    EXPECT_EQ(view.failureText()->text(), QString::fromUtf8(c.shown));
    EXPECT_TRUE(view.failureLine()->isVisible());
    EXPECT_EQ(view.failureIcon()->property("systemImage").toString(), QStringLiteral("exclamationmark.triangle"));
    EXPECT_FALSE(view.failureIcon()->pixmap().isNull());
    EXPECT_TRUE(view.statusNote()->isHidden());
    EXPECT_TRUE(view.generateButton()->isEnabled());
    EXPECT_TRUE(view.spinner()->isHidden());
    // Comparing the whole project shows the failed run stored no captions and changed nothing
    // else.
    EXPECT_EQ(model->project(), project) << "a failed run changes no caption";
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptionsInspectorFailureTest, ::testing::ValuesIn(kCaptionFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An existing track with no segments counts as generated, so the button reads Regenerate, but
// there is nothing to list.
TEST_F(CaptionsInspectorTest, TrackWithoutSegmentsShowsDisplayOffAndNoEdit) {
    RecordingProject project = memoryProject(60);
    project.captions = captionTrackOf({});
    project.edit.captions.enabled = false;
    project.edit.captions.burnIn = true;
    CaptionsInspector& view = showTab(project);

    EXPECT_EQ(view.generateButton()->text(), QStringLiteral("Regenerate"));
    EXPECT_EQ(view.statusNote()->text(), QStringLiteral("0 captions · on-device · en-US"));
    ASSERT_TRUE(view.displayGroup());
    EXPECT_FALSE(view.showCaptionsSwitch()->isChecked());
    // Off, the burn-in switch is disabled and still shows its stored value.
    EXPECT_FALSE(view.burnInSwitch()->isEnabled());
    EXPECT_TRUE(view.burnInSwitch()->isChecked());
    EXPECT_FALSE(view.editGroup());

    // Segments arriving from elsewhere bring the list.
    model->modifyProject([](RecordingProject& p) { p.captions->segments = numberedCaptions(42); });
    EXPECT_EQ(view.statusNote()->text(), QStringLiteral("42 captions · on-device · en-US"));
    ASSERT_TRUE(view.editGroup());
    EXPECT_EQ(view.editGroup()->subtitleLabel()->text(), QStringLiteral("42"));
}

TEST_F(CaptionsInspectorTest, DisplaySwitchesAndTextSizeWriteTheEdit) {
    RecordingProject project = memoryProject(60);
    project.captions = captionTrackOf({captionAt(1, 2, "One")});
    project.edit.captions.enabled = true;
    project.edit.captions.burnIn = true;
    project.edit.captions.fontScale = 0.036;
    CaptionsInspector& view = showTab(project);
    EXPECT_TRUE(view.burnInSwitch()->isEnabled());
    // The label reads the scale × 1000: 0.036 shows as 36.
    EXPECT_EQ(view.textSizeSlider()->valueLabel()->text(), QStringLiteral("36"));

    view.burnInSwitch()->click();
    EXPECT_FALSE(model->project().edit.captions.burnIn);
    view.burnInSwitch()->click();
    view.showCaptionsSwitch()->click();
    EXPECT_FALSE(model->project().edit.captions.enabled);
    EXPECT_TRUE(model->project().edit.captions.burnIn) << "turning captions off keeps the burn-in value";
    EXPECT_FALSE(view.burnInSwitch()->isEnabled());
    EXPECT_TRUE(view.burnInSwitch()->isChecked());

    // The slider moves in steps of 0.002 and reads the scale × 1000.
    QSlider* slider = view.textSizeSlider()->slider();
    slider->setValue(slider->maximum());
    EXPECT_DOUBLE_EQ(model->project().edit.captions.fontScale, 0.06);
    EXPECT_EQ(view.textSizeSlider()->valueLabel()->text(), QStringLiteral("60"));
    // One step above the minimum reads 0.026, so the minimum is 0.024, matching the label of 26.
    slider->setValue(slider->minimum() + 1);
    EXPECT_NEAR(model->project().edit.captions.fontScale, 0.026, 1e-9);
    EXPECT_EQ(view.textSizeSlider()->valueLabel()->text(), QStringLiteral("26"));
    // A change from elsewhere is shown.
    model->modifyProject([](RecordingProject& p) { p.edit.captions.fontScale = 0.05; });
    EXPECT_EQ(view.textSizeSlider()->valueLabel()->text(), QStringLiteral("50"));
}

TEST_F(CaptionsInspectorTest, TypingUpdatesTheSegmentAtEveryKeystroke) {
    const CaptionSegment first = captionAt(4.2, 7.9, "Helo");
    const CaptionSegment second = captionAt(8.0, 9.5, "world");
    RecordingProject project = memoryProject(60);
    project.captions = captionTrackOf({first, second});
    CaptionsInspector& view = showTab(project);
    CaptionRow* row = view.rows()->row(first.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->timeButton()->text(), QStringLiteral("0:04.2 – 0:07.9"));
    EXPECT_EQ(row->textField()->placeholderText(), QStringLiteral("Caption"));
    EXPECT_EQ(row->textField()->shownLines(), 1);

    GrowingTextField* field = row->textField();
    QApplication::setActiveWindow(&view);
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QSignalSpy changes(model.get(), &EditorModel::projectChanged);
    QTest::keyClicks(field, QStringLiteral("lo!"));
    // Every keystroke is one project change: three characters give three signals.
    EXPECT_EQ(changes.count(), 3);
    const CaptionSegment& stored = track().segments[0];
    EXPECT_EQ(stored.text, QStringLiteral("Helolo!"));
    EXPECT_EQ(stored.id, first.id);
    EXPECT_EQ(stored.start, first.start);
    EXPECT_EQ(stored.end, first.end);
    EXPECT_EQ(track().segments[1], second);
    // The row is the same and keeps its text and focus through the changes.
    EXPECT_EQ(view.rows()->row(first.id), row);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Helolo!"));

    // A change that gives the segment's current text back changes nothing.
    changes.clear();
    field->setPlainText(QStringLiteral("Helolo!"));
    EXPECT_EQ(changes.count(), 0);
    // Cleared, the text is stored empty, as typed.
    field->clear();
    EXPECT_EQ(track().segments[0].text, QString());

    // A long text grows the field to three lines, no more.
    field->setPlainText(QString(600, QLatin1Char('w')).replace(QLatin1String("wwwww"), QLatin1String("wwww ")));
    EXPECT_EQ(field->shownLines(), GrowingTextField::kMaximumLines);

    // The time button seeks the player to the segment's start.
    QTest::mouseClick(row->timeButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return !player->seeks().empty(); }));
    EXPECT_DOUBLE_EQ(player->seeks().back().time, 4.2);
}

TEST_F(CaptionsInspectorTest, DeletingTheLastSegmentRemovesEditAndKeepsDisplay) {
    const CaptionSegment only = captionAt(1, 2, "Only");
    RecordingProject project = memoryProject(60);
    project.captions = captionTrackOf({only});
    CaptionsInspector& view = showTab(project);
    ASSERT_TRUE(view.rows()->row(only.id));

    view.rows()->row(only.id)->deleteButton()->click();
    EXPECT_TRUE(track().segments.empty());
    EXPECT_FALSE(view.editGroup());
    EXPECT_TRUE(view.displayGroup());
    EXPECT_EQ(view.statusNote()->text(), QStringLiteral("0 captions · on-device · en-US"));
    QCoreApplication::processEvents();  // the removed group is deleted safely
}

TEST_F(CaptionsInspectorTest, RowsAreMadeAsTheyScrollIntoView) {
    // 1000 captions in a one-hour take give a list far taller than the 700 px viewport.
    RecordingProject project = memoryProject(3600);
    project.captions = captionTrackOf(numberedCaptions(1000));
    transcription = held;
    open(project);
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(330, 700);
    auto* inspector = new CaptionsInspector(*model);
    area.setWidget(inspector);
    area.show();
    QCoreApplication::processEvents();
    CaptionRowList* list = inspector->rows();
    ASSERT_TRUE(list);
    EXPECT_GT(list->madeRows(), 0);
    EXPECT_LT(list->madeRows(), 60) << "only the rows in and near view";
    EXPECT_FALSE(list->rowAt(999));

    // Scrolling to the end makes the last rows, keeping the made count well under the total.
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->rowAt(999));
    EXPECT_TRUE(list->rowAt(999)->isVisible());
    EXPECT_LT(list->madeRows(), 120);
    const QRect last = list->rowAt(999)->geometry();
    EXPECT_EQ(last.bottom() + 1, list->height()) << "the last row ends the list";

    // A row being edited outlives every change of the project.
    CaptionRow* row = list->rowAt(999);
    const QUuid id = row->segment().id;
    row->textField()->setPlainText(QStringLiteral("Changed at the end"));
    // Removing the first segment shifts every index; the edited row is still found by its segment
    // id.
    model->modifyProject([](RecordingProject& p) { p.captions->segments.erase(p.captions->segments.begin()); });
    EXPECT_EQ(list->row(id), row);
    EXPECT_EQ(list->count(), 999);
    EXPECT_EQ(row->textField()->toPlainText(), QStringLiteral("Changed at the end"));
}

}  // namespace
}  // namespace rendivo::test
