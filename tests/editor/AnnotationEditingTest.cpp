/*
 * Tests AnnotationEditing against a fake host that keeps the live annotation document in memory,
 * writes it to annotations.json in a temporary folder on every save, and counts preview refreshes
 * and modifications. Each test builds a Fixture, runs one or more editing operations, then
 * compares the in-memory document, the file read back through savedDocument and the refresh count.
 * The cases pin down which operations still write and refresh when their target is unknown or no
 * document is loaded, how adding a clear reorders the document, and how a failed write is reported
 * and then made good by the next edit.
 */
#include "editor/AnnotationEditing.h"

#include "model/ErrorLog.h"
#include "model/Json.h"
#include "storage/AnnotationSaveQueue.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <functional>
#include <string_view>

using namespace rendivo;
using rendivo::test::LogCapture;
using rendivo::test::TempDir;

namespace {

// The editor model's side of the annotation edits, counting refreshes.
class FakeAnnotationHost : public AnnotationHost {
public:
    explicit FakeAnnotationHost(const QString& folder) : m_package(folder) {}

    const std::optional<LiveAnnotationDocument>& annotations() const override { return document; }
    // Applies the change to the held document and counts the call, so tests can check that edits
    // aimed at unknown items never reach the document.
    void modifyAnnotations(const std::function<void(LiveAnnotationDocument&)>& change) override {
        change(*document);
        ++modifications;
    }
    std::optional<QUuid> selectedAnnotationID() const override { return selection; }
    void setSelectedAnnotationID(const std::optional<QUuid>& id) override { selection = id; }
    double currentTime() const override { return playhead; }
    void scheduleRender() override { ++renders; }
    // Writes at once, as the editor model's queue does soon after.
    void saveAnnotations(const LiveAnnotationDocument& document) override {
        // Keeps the last result rather than the first: a failed write sets it to a message and the
        // next successful write clears it, which the failed-write test relies on.
        saveError = saveAnnotationsReporting(m_package, document);
    }

    std::optional<LiveAnnotationDocument> document;
    std::optional<QString> saveError;
    std::optional<QUuid> selection;
    double playhead = 0;
    int renders = 0;
    // Counts calls to modifyAnnotations; only the test for unknown items reads it.
    int modifications = 0;

private:
    ProjectPackage m_package;
};

// Builds a rectangle mark shown from t; end, when given, is the time it stops being shown, and
// restoring an item clears it.
LiveAnnotationItem item(double t, std::optional<double> end = std::nullopt) {
    LiveAnnotationItem mark;
    mark.kind = LiveAnnotationItem::Kind::rectangle;
    mark.points = {{0.2, 0.2}, {0.4, 0.4}};
    mark.t = t;
    mark.end = end;
    return mark;
}

LiveAnnotationClear clearAt(double t) {
    LiveAnnotationClear clear;
    clear.t = t;
    return clear;
}

// Returns nullopt when no file was written, so a test can tell "never saved" apart from "saved an
// empty document".
std::optional<LiveAnnotationDocument> savedDocument(const TempDir& dir) {
    QFile file(dir.filePath(QStringLiteral("annotations.json")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return LiveAnnotationDocument::fromJson(QJsonDocument::fromJson(file.readAll()).object());
}

// Items are stored out of time order (first at 2 s before second at 1 s) so the test that adds a
// clear can see them re-sorted; the clear at 8 s lies after both.
struct Fixture {
    TempDir dir;
    FakeAnnotationHost host{dir.path()};
    AnnotationEditing editing{host};
    LiveAnnotationItem first = item(2, 5);
    LiveAnnotationItem second = item(1);
    LiveAnnotationClear clear = clearAt(8);

    Fixture() { host.document = LiveAnnotationDocument{1, {first, second}, {clear}}; }
};

struct OperationCase {
    std::string_view name;
    std::function<void(Fixture&)> run;
    std::function<LiveAnnotationDocument(const Fixture&)> expected;
};

// Each case pairs one operation on the fixture with the document it must leave; the same expected
// document is checked in memory and on disk, and every case must refresh exactly once.
const OperationCase kOperationCases[] = {
    {"Delete", [](Fixture& f) { f.editing.deleteAnnotation(f.first.id); },
     [](const Fixture& f) { return LiveAnnotationDocument{1, {f.second}, {f.clear}}; }},
    {"Restore", [](Fixture& f) { f.editing.restoreAnnotation(f.first.id); },
     [](const Fixture& f) {
         // Restoring keeps the item where it is and only drops its end time, so it is shown again
         // from 2 s onwards.
         LiveAnnotationItem restored = f.first;
         restored.end.reset();
         return LiveAnnotationDocument{1, {restored, f.second}, {f.clear}};
     }},
    {"Move", [](Fixture& f) { f.editing.moveAnnotation(f.second.id, 0.1, -0.3); },
     [](const Fixture& f) { return LiveAnnotationDocument{1, {f.first, f.second.offsetBy(0.1, -0.3)}, {f.clear}}; }},
    {"Scale", [](Fixture& f) { f.editing.scaleAnnotation(f.first.id, 2); },
     [](const Fixture& f) { return LiveAnnotationDocument{1, {f.first.scaledBy(2), f.second}, {f.clear}}; }},
    {"RemoveClear", [](Fixture& f) { f.editing.removeAnnotationClear(f.clear.id); },
     [](const Fixture& f) { return LiveAnnotationDocument{1, {f.first, f.second}, {}}; }},
    {"Update",
     [](Fixture& f) {
         LiveAnnotationItem changed = f.second;
         changed.width = 0.01;
         changed.text = QStringLiteral("Hi");
         f.editing.updateAnnotationItem(changed);
     },
     [](const Fixture& f) {
         LiveAnnotationItem changed = f.second;
         changed.width = 0.01;
         changed.text = QStringLiteral("Hi");
         return LiveAnnotationDocument{1, {f.first, changed}, {f.clear}};
     }},
    // An item the document no longer holds changes nothing, yet the
    // document is written and the preview refreshed as for any edit.
    {"UpdateUnknown", [](Fixture& f) { f.editing.updateAnnotationItem(item(9)); },
     [](const Fixture& f) { return LiveAnnotationDocument{1, {f.first, f.second}, {f.clear}}; }},
};

class AnnotationOperation : public ::testing::TestWithParam<OperationCase> {};

TEST_P(AnnotationOperation, ChangesTheDocumentWritesItAndRefreshesOnce) {
    Fixture f;
    GetParam().run(f);
    const LiveAnnotationDocument expected = GetParam().expected(f);
    EXPECT_EQ(f.host.document, expected);
    EXPECT_EQ(savedDocument(f.dir), expected);
    EXPECT_EQ(f.host.renders, 1);
}

// The case names become the test names, so each must be a valid identifier and unique.
INSTANTIATE_TEST_SUITE_P(Operations, AnnotationOperation, ::testing::ValuesIn(kOperationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Deleting some other item leaves the selection alone; only deleting the selected item clears it.
TEST(AnnotationEditing, DeletingTheSelectedItemClearsTheSelection) {
    Fixture f;
    f.host.selection = f.first.id;
    f.editing.deleteAnnotation(f.second.id);
    EXPECT_EQ(f.host.selection, f.first.id);
    f.editing.deleteAnnotation(f.first.id);
    EXPECT_FALSE(f.host.selection);
}

// Unlike restore, move and scale, deleting an id that is not present still goes through a full
// write and refresh.
TEST(AnnotationEditing, DeletingAnUnknownItemStillWritesAndRefreshes) {
    Fixture f;
    const auto before = f.host.document;
    f.editing.deleteAnnotation(QUuid::createUuid());
    EXPECT_EQ(f.host.document, before);
    EXPECT_EQ(savedDocument(f.dir), before);
    EXPECT_EQ(f.host.renders, 1);
}

// These three operations look the item up first and stop when it is missing: no modification, no
// refresh and no file.
TEST(AnnotationEditing, ChangingAnUnknownItemDoesNothingAtAll) {
    Fixture f;
    f.editing.restoreAnnotation(QUuid::createUuid());
    f.editing.moveAnnotation(QUuid::createUuid(), 1, 1);
    f.editing.scaleAnnotation(QUuid::createUuid(), 3);
    EXPECT_EQ(f.host.renders, 0);
    EXPECT_EQ(f.host.modifications, 0);
    EXPECT_FALSE(QFile::exists(f.dir.filePath(QStringLiteral("annotations.json"))));
}

// With no document loaded, the operations that look up an item or add a clear do nothing, while
// delete, clear removal and item update still refresh the preview three times in total; none of
// them creates a document or a file.
TEST(AnnotationEditing, WithoutADocumentOnlyDeletionsRefreshAndNothingIsWritten) {
    Fixture f;
    f.host.document.reset();
    f.host.playhead = 3;
    f.editing.addAnnotationClear();
    f.editing.restoreAnnotation(f.first.id);
    f.editing.moveAnnotation(f.first.id, 1, 1);
    f.editing.scaleAnnotation(f.first.id, 2);
    EXPECT_EQ(f.host.renders, 0);
    f.editing.deleteAnnotation(f.first.id);
    f.editing.removeAnnotationClear(f.clear.id);
    f.editing.updateAnnotationItem(f.first);
    EXPECT_EQ(f.host.renders, 3);
    EXPECT_FALSE(f.host.document);
    EXPECT_FALSE(QFile::exists(f.dir.filePath(QStringLiteral("annotations.json"))));
}

// The new clear takes the playhead time, 4 s, and lands between the clears at 0.5 s and 8 s; the
// items are re-sorted by time, so second (1 s) now comes before first (2 s).
TEST(AnnotationEditing, AClearAtThePlayheadSortsItemsAndClearsByTime) {
    Fixture f;
    const LiveAnnotationClear early = clearAt(0.5);
    f.host.document->clears.push_back(early);
    f.host.playhead = 4;
    f.editing.addAnnotationClear();

    const LiveAnnotationDocument& document = *f.host.document;
    ASSERT_EQ(document.clears.size(), 3u);
    EXPECT_EQ(document.clears[0], early);
    EXPECT_EQ(document.clears[1].t, 4);
    EXPECT_EQ(document.clears[1].reason, LiveAnnotationClear::Reason::manual);
    EXPECT_EQ(document.clears[2], f.clear);
    EXPECT_EQ(document.items, (std::vector<LiveAnnotationItem>{f.second, f.first}));
    EXPECT_EQ(savedDocument(f.dir), document);
    EXPECT_EQ(f.host.renders, 1);
}

// A folder where the file belongs makes the write fail whoever runs the test.
TEST(AnnotationEditing, AFailedWriteIsReportedAndTheNextEditWritesTheWholeDocument) {
    Fixture f;
    ErrorLog::shared().clear();
    // A nested folder at the file's path makes opening annotations.json for writing fail even for
    // a user who may write anywhere.
    ASSERT_TRUE(QDir(f.dir.path()).mkpath(QStringLiteral("annotations.json/inside")));
    {
        LogCapture log("annotation");
        f.editing.moveAnnotation(f.first.id, 0.1, 0.1);
        // The failure must be logged exactly once, with the message that names the save.
        EXPECT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().value(0).startsWith(QStringLiteral("error: Could not save annotations")))
            << log.lines().join('\n').toStdString();
    }
    const auto entries = ErrorLog::shared().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].context, QStringLiteral("save annotations"));
    // The edit itself is kept and the preview refreshed even though writing it failed.
    EXPECT_EQ(f.host.document->items[0], f.first.offsetBy(0.1, 0.1));
    EXPECT_EQ(f.host.renders, 1);
    ASSERT_TRUE(f.host.saveError);
    EXPECT_FALSE(f.host.saveError->isEmpty());

    // Removing the blocking folder lets the next write through; that write must carry the earlier
    // move as well as the new scale, because the whole document is written each time.
    ASSERT_TRUE(QDir(f.dir.filePath(QStringLiteral("annotations.json"))).removeRecursively());
    f.editing.scaleAnnotation(f.second.id, 1.5);
    const LiveAnnotationDocument expected{1, {f.first.offsetBy(0.1, 0.1), f.second.scaledBy(1.5)}, {f.clear}};
    EXPECT_EQ(savedDocument(f.dir), expected);
    // A successful write adds no entry to the shared error log and resets the host's saveError.
    EXPECT_EQ(ErrorLog::shared().entries().size(), 1u);
    EXPECT_FALSE(f.host.saveError);
}

}  // namespace
