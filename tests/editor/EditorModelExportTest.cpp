/*
 * Tests how the editor model starts, reports and ends a movie export, using doubles for the save
 * dialog, the encoder and the export watch. The fixture swaps the export service's encoder factory
 * for one that builds EncoderDouble objects around a single Shared block. Through that block each
 * test sets the encoder's behaviour and sees how far it got. An encoder set to hold its first
 * frame blocks the export thread until the test sets released. That window lets a test cancel,
 * close or destroy the model while an export is mid-run. Outcomes are checked once exportState
 * leaves exporting, polled through eventually.
 */
#include "EditorFixture.h"

#include "model/RendivoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <thread>

namespace rendivo::test {
namespace {

// Answers the save dialog with a fixed choice and keeps what it was asked.
class SaveDialogDouble final : public SaveDialogService {
public:
    // Records each request and whether its folder already existed at the moment of asking, which
    // shows whether the model made the folder before opening the dialog; returns answer, where an
    // empty optional plays a dismissed dialog.
    std::optional<QString> chooseSaveFile(const SaveDialogRequest& request) override {
        requests.push_back(request);
        folderExistedWhenAsked = QFileInfo(request.folder).isDir();
        return answer;
    }
    std::optional<QString> answer;
    std::vector<SaveDialogRequest> requests;
    bool folderExistedWhenAsked = false;
};

// How the encoder double behaves.
enum class Encoding { completes, missing, failsToOpen, holdsFirstFrame };

// An encoder that writes a marker file; it may fail to open or hold its
// first frame until the test releases it.
class EncoderDouble final : public ExportEncoder {
public:
    // State shared by the test and every encoder the factory builds; the atomics are read and
    // written across the test thread and the export thread.
    struct Shared {
        Encoding encoding = Encoding::completes;
        std::atomic<bool> holding{false};
        std::atomic<bool> released{false};
    };
    explicit EncoderDouble(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    // Fails before touching the disk when set to failsToOpen; the FileError text is what the
    // failure case expects to see after "Details:".
    void open(const QString& path, const ExportEncoderSettings&) override {
        if (m_shared->encoding == Encoding::failsToOpen)
            throw FileError(EACCES, QStringLiteral("The disk refused the file."));
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly))
            throw FileError(EACCES, QStringLiteral("cannot open"));
    }
    void writeVideo(const QImage&, std::int64_t) override {
        // exchange(true) lets only the first video frame wait and marks holding for the test;
        // later frames and the other encodings pass straight through.
        if (m_shared->encoding != Encoding::holdsFirstFrame || m_shared->holding.exchange(true))
            return;
        // The 30 s deadline ends the wait even if a test never sets released, so the export thread
        // cannot block for good.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!m_shared->released.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void writeAudio(const float*, int) override {}
    // Writes the marker bytes only here, so the destination holds content only once the encoder
    // has finished.
    void finish() override {
        m_file.write("movie");
        m_file.close();
    }

private:
    std::shared_ptr<Shared> m_shared;
    QFile m_file;
};

class EditorModelExportTest : public EditorFixture {
protected:
    // Starts from the default dependencies and replaces only the encoder factory; the lambda
    // captures the shared_ptr, so encoders built later still see changes the test makes through
    // encoder.
    EditorModelExportTest() {
        ExportService::Dependencies deps = ExportService::defaultDependencies();
        deps.encoders = [shared = encoder](ExportCodec) -> std::unique_ptr<ExportEncoder> {
            // A null encoder stands for a codec with no encoder, which the outcome cases expect to
            // fail without underlying details.
            if (shared->encoding == Encoding::missing)
                return nullptr;
            return std::make_unique<EncoderDouble>(shared);
        };
        exporter = std::make_shared<ExportService>(std::move(deps));
    }

    // Writes a 1 s take to disk and loads it; returns the model even when the load expectation
    // fails.
    EditorModel& loadTake() {
        TakeLayout layout;
        layout.duration = 1;
        const RecordingProject project = writeTake(layout);
        EXPECT_TRUE(openAndLoad(project));
        return *model;
    }

    QString destination() const { return dir.filePath("Exports/Take.mp4"); }

    // True once the export has finished, failed or returned to idle.
    bool settled() const { return model->exportState().stateCase() != ExportState::Case::exporting; }

    std::shared_ptr<EncoderDouble::Shared> encoder = std::make_shared<EncoderDouble::Shared>();
};

struct OutcomeCase {
    const char* name;
    Encoding encoding;
    ExportState::Case expected;
    const char* message;
};

class ExportOutcomeTest : public EditorModelExportTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ExportOutcomeTest, ExportEndsInTheStateOfItsOutcome) {
    const OutcomeCase& c = GetParam();
    encoder->encoding = c.encoding;
    EditorModel& editor = loadTake();
    // Counted before starting, because startExport must save the project exactly once before it
    // exports.
    const int writesBefore = writes();

    editor.startExport(destination());
    // The project is saved before the export runs. An export that fails at
    // once may already have ended when the start returns (its result was
    // ready before the model waited for it, as on a loaded machine).
    EXPECT_TRUE(editor.exportState() == ExportState::exporting(0) || settled())
        << int(editor.exportState().stateCase());
    EXPECT_EQ(writes(), writesBefore + 1);
    // The export task exists even when the export has already settled.
    ASSERT_TRUE(editor.exportTask());

    // The holding encoder stops the export on its first frame; cancelling there and only then
    // releasing it checks that a cancel during encoding ends in idle with no message.
    if (c.encoding == Encoding::holdsFirstFrame) {
        ASSERT_TRUE(eventually([&] { return encoder->holding.load(); }));
        editor.cancelExport();
        encoder->released = true;
    }
    ASSERT_TRUE(eventually([&] { return settled(); }));
    EXPECT_EQ(editor.exportState().stateCase(), c.expected);
    EXPECT_EQ(editor.exportState().message(), QString::fromUtf8(c.message));
    // Only a finished export reports the destination as its file and leaves the marker file there.
    if (c.expected == ExportState::Case::finished) {
        EXPECT_EQ(editor.exportState().fileURL(), destination());
        EXPECT_TRUE(QFileInfo::exists(destination()));
    }
}

// Each case names its test after name; the failure messages show that only an encoder error adds
// "Try exporting again. Details:" and the error's text.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ExportOutcomeTest,
    ::testing::Values(
        OutcomeCase{"Finished", Encoding::completes, ExportState::Case::finished, ""},
        OutcomeCase{"CancelReturnsToIdle", Encoding::holdsFirstFrame, ExportState::Case::idle, ""},
        OutcomeCase{"FailureWithoutUnderlyingError", Encoding::missing, ExportState::Case::failed,
                    "The export did not complete. Your project is unchanged."},
        OutcomeCase{"FailureWithUnderlyingError", Encoding::failsToOpen, ExportState::Case::failed,
                    "The export did not complete. Your project is unchanged. Try exporting again. Details: The disk "
                    "refused the file."}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST_F(EditorModelExportTest, DialogIsAskedInTheProposedFolderWhichIsMadeWhenMissing) {
    RecordingProject project = memoryProject(10);
    // The slash in the name becomes a dash in the proposed file name a-b.mp4.
    project.name = QStringLiteral("a/b");
    EditorModel& editor = open(project);
    SaveDialogDouble dialog;  // dismissed
    // Library/Exports does not exist yet; folderExistedWhenAsked shows the model created it before
    // calling the dialog.
    const QString folder = dir.filePath("Library/Exports");

    editor.exportTo(folder, dialog);

    ASSERT_EQ(dialog.requests.size(), 1u);
    const SaveDialogRequest& request = dialog.requests.front();
    EXPECT_EQ(request.title, QStringLiteral("Export Tutorial"));
    EXPECT_EQ(request.acceptLabel, QStringLiteral("Export"));
    EXPECT_EQ(request.nameFilters, QStringList{QStringLiteral("MPEG-4 Movie (*.mp4)")});
    EXPECT_EQ(request.fileName, QStringLiteral("a-b.mp4"));
    EXPECT_EQ(request.folder, folder);
    EXPECT_TRUE(request.canCreateFolders);
    EXPECT_TRUE(dialog.folderExistedWhenAsked);
    // A dismissed dialog changes nothing.
    EXPECT_TRUE(editor.exportState().isIdle());
    EXPECT_FALSE(editor.exportTask());
    EXPECT_EQ(writes(), 0);
}

TEST_F(EditorModelExportTest, CommandDoesNothingWhileAnExportIsShown) {
    EditorModel& editor = open(memoryProject(10));
    SaveDialogDouble dialog;
    dialog.answer = destination();
    // Each state that shows an export, finished, failed or in progress, blocks the command: the
    // dialog is never asked and the state stays as set.
    for (const ExportState& shown : {ExportState::finished(QStringLiteral("/tmp/x.mp4")),
                                     ExportState::failed(QStringLiteral("No.")), ExportState::exporting(0.5)}) {
        editor.setExportState(shown);
        editor.exportTo(dir.filePath("Exports"), dialog);
        EXPECT_EQ(editor.exportState(), shown);
    }
    EXPECT_TRUE(dialog.requests.empty());
    EXPECT_FALSE(editor.exportTask());
}

TEST_F(EditorModelExportTest, ProgressIsAppliedOnlyWhileExporting) {
    EditorModel& editor = open(memoryProject(10));
    editor.setExportState(ExportState::exporting(0));
    // Progress reported from another thread is queued to the model's thread, so it is seen only
    // after the event loop runs.
    std::thread([&] { editor.exportProgressChanged(0.25); }).join();
    EXPECT_EQ(editor.exportState(), ExportState::exporting(0));  // queued, not applied at once
    ASSERT_TRUE(eventually([&] { return editor.exportState() == ExportState::exporting(0.25); }));

    const ExportState finished = ExportState::finished(destination());
    editor.setExportState(finished);
    // Once the state is finished, a late progress report is dropped rather than turning it back to
    // exporting.
    editor.exportProgressChanged(1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.exportState(), finished);
}

TEST_F(EditorModelExportTest, ClosingDuringAnExportLetsTheFileBeFinished) {
    encoder->encoding = Encoding::holdsFirstFrame;
    EditorModel& editor = loadTake();
    SaveDialogDouble dialog;
    dialog.answer = destination();
    editor.exportTo(dir.filePath("Exports"), dialog);
    ASSERT_TRUE(eventually([&] { return encoder->holding.load(); }));

    // The model is closed and destroyed while the encoder is held; releasing it afterwards must
    // still let the export write its file.
    editor.close();
    model.reset();
    encoder->released = true;

    EXPECT_TRUE(eventually([&] { return QFileInfo::exists(destination()); }));
    // Progress and the outcome that arrive now find no model.
    QCoreApplication::processEvents();
}

// What a watch was told of its export, and which files lay in the export's
// folder when it ended.
struct WatchRecord {
    QString destination;
    std::function<void()> cancel;
    bool ended = false;
    QStringList filesAtEnd;
};

class WatchDouble final : public ExportWatch {
public:
    explicit WatchDouble(std::shared_ptr<WatchRecord> record) : m_record(std::move(record)) {}
    // Runs when the export service drops the watch, recording that moment and the files then in
    // the destination's folder, hidden ones included.
    ~WatchDouble() override {
        m_record->ended = true;
        m_record->filesAtEnd = QDir(QFileInfo(m_record->destination).path())
                                   .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    void progressed(double) override {}

private:
    std::shared_ptr<WatchRecord> m_record;
};

// What a quit relies on: the watch outlives the editor, its cancel still
// stops the export, and it ends only once the unfinished file is gone.
TEST_F(EditorModelExportTest, WatchFollowsTheExportPastItsEditorAndEndsAfterItsFileIsRemoved) {
    encoder->encoding = Encoding::holdsFirstFrame;
    auto record = std::make_shared<WatchRecord>();
    int watches = 0;
    // Replaces the fixture's watch factory: it counts calls and keeps the destination and the
    // cancel callback for use after the model is gone.
    watchExport = [record, &watches](const QString& destination, std::function<void()> cancel) {
        ++watches;
        record->destination = destination;
        record->cancel = std::move(cancel);
        return std::make_unique<WatchDouble>(record);
    };
    EditorModel& editor = loadTake();
    editor.startExport(destination());
    ASSERT_TRUE(eventually([&] { return encoder->holding.load(); }));
    EXPECT_EQ(watches, 1);
    EXPECT_EQ(record->destination, destination());
    // While the encoder is held, exactly one file, hidden or not, sits in Exports: the unfinished
    // movie.
    const QStringList whileWriting =
        QDir(dir.filePath("Exports")).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(whileWriting.size(), 1) << whileWriting.join(u' ').toStdString();

    editor.close();
    model.reset();
    // With the model destroyed, the watch still lives because the export is still running.
    EXPECT_FALSE(record->ended) << "the export still runs";
    // Cancels through the kept callback, then releases the encoder so the cancelled export can
    // wind down.
    record->cancel();
    encoder->released = true;

    ASSERT_TRUE(eventually([&] { return record->ended; }));
    // The watch ended with no file left in the folder, so the unfinished movie was removed before
    // the watch was dropped.
    EXPECT_TRUE(record->filesAtEnd.isEmpty()) << record->filesAtEnd.join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(destination()));
}

}  // namespace
}  // namespace rendivo::test
