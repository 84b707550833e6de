/*
 * Checks that ProjectChange::between compares a previous and a current project and reports which
 * follow-up work an edit needs, case by case from a table. Each case copies a base project, lets
 * an optional step alter it into the previous state, then copies that and applies the edit, so the
 * two projects differ only by the edit. The expected result is a four-flag ProjectChange. Every
 * non-empty change in the table sets the first flag, and the named constants hold the patterns
 * their names give.
 */
#include "editor/ProjectChange.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

namespace rendivo {
namespace {

// Gives the edits something to act on: one chapter, one cut over 40–41 s and two markers. Index 0
// is a mistake marker and index 1 a retake marker copied from it, given a fresh id, its own kind
// and earlier times, so the two share every other field.
RecordingProject baseProject() {
    RecordingProject project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Take");
    project.duration = 60;
    project.chapters = {Chapter{QUuid::createUuid(), 5, QStringLiteral("Intro")}};
    TimelineCut cut;
    cut.start = 40;
    cut.end = 41;
    project.edit.cuts = {cut};
    RetakeMarker mistake;
    mistake.kind = RetakeMarker::Kind::mistake;
    mistake.time = 30;
    mistake.sectionStart = 25;
    RetakeMarker retake = mistake;
    retake.id = QUuid::createUuid();
    retake.kind = RetakeMarker::Kind::retake;
    retake.time = 20;
    retake.sectionStart = 15;
    project.retakes = {mistake, retake};
    return project;
}

// before turns the base project into the previous one; edit then runs on a copy of that result to
// make the current one.
struct Case {
    const char* name;
    std::function<void(RecordingProject&)> before;  // makes the previous project
    std::function<void(RecordingProject&)> edit;
    ProjectChange expected;
};

// No flags at all, which is what equal projects must give.
constexpr ProjectChange kNothing{};
// Field order follows ProjectChange's aggregate; the first flag is set in each constant below.
constexpr ProjectChange kSaveOnly{true, false, false, false};
constexpr ProjectChange kRebuild{true, true, false, false};
constexpr ProjectChange kRender{true, false, true, false};
constexpr ProjectChange kAudioMix{true, false, false, true};

void nothing(RecordingProject&) {}
// Decides retakes[1], the retake-kind marker from baseProject. The last case uses it as the before
// step, so the previous project already holds the decision and only the rename differs.
void decideRetake(RecordingProject& p) { p.retakes[1].decision = RetakeMarker::Decision::useNewTake; }

const Case kCases[] = {
    {"equal", nothing, nothing, kNothing},
    {"chapter renamed", nothing, [](RecordingProject& p) { p.chapters[0].title = "Start"; }, kSaveOnly},
    {"project renamed", nothing, [](RecordingProject& p) { p.name = "Other"; }, kSaveOnly},
    {"master gain", nothing, [](RecordingProject& p) { p.edit.audio.masterGainDB = -3; }, kAudioMix},
    {"webcam corner", nothing, [](RecordingProject& p) { p.edit.webcam.corner = Corner::topLeft; }, kRender},
    {"webcam corner and gain", nothing,
     [](RecordingProject& p) {
         // Two edits of different kinds combine their flags: the render flag from the corner, the
         // audio-mix flag from the gain, plus the shared first flag.
         p.edit.webcam.corner = Corner::topLeft;
         p.edit.audio.masterGainDB = -3;
     },
     ProjectChange{true, false, true, true}},
    {"trim", nothing, [](RecordingProject& p) { p.edit.trimStart = 2; }, kRender},
    {"zoom marker", nothing, [](RecordingProject& p) { p.zoomMarkers.push_back(ZoomMarker{}); }, kRender},
    {"captions added", nothing, [](RecordingProject& p) { p.captions = CaptionTrack{}; }, kRender},
    {"new cut", nothing,
     [](RecordingProject& p) {
         // A cut over a new range needs a rebuild, while the next case only gives an existing cut
         // a new id and expects just a render.
         TimelineCut cut;
         cut.start = 1;
         cut.end = 2;
         p.edit.cuts.push_back(cut);
     },
     kRebuild},
    {"cut with a new id only", nothing, [](RecordingProject& p) { p.edit.cuts[0].id = QUuid::createUuid(); },
     kRender},
    {"duration", nothing, [](RecordingProject& p) { p.duration = 59; }, kRebuild},
    {"retake marker decided", nothing, decideRetake, kRebuild},
    {"mistake marker decided", nothing,
     [](RecordingProject& p) { p.retakes[0].decision = RetakeMarker::Decision::useNewTake; }, kSaveOnly},
    {"renamed with a retake cut", decideRetake, [](RecordingProject& p) { p.name = "Other"; }, kSaveOnly},
};

class ProjectChangeTest : public ::testing::TestWithParam<Case> {};

// Both projects come from one value, so between() sees only the edit. Compare the two decided
// markers: deciding the mistake marker only saves, while deciding the retake marker rebuilds.
TEST_P(ProjectChangeTest, SchedulesWhatTheChangeNeeds) {
    const Case& c = GetParam();
    RecordingProject previous = baseProject();
    c.before(previous);
    RecordingProject current = previous;
    c.edit(current);
    EXPECT_EQ(ProjectChange::between(previous, current), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, ProjectChangeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so every other character becomes '_': "chapter renamed"
                             // becomes chapter_renamed. The cast keeps isalnum away from negative
                             // char values.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace rendivo
