/*
 * Checks the plain-text diagnostics report the app model builds. Each ReportCase can prepare the
 * fixture before the model is built and change the model after. The snapshot is then split into
 * lines and checked against a fixed layout: header, app, system, hardware and project format lines
 * at fixed places, the privacy line last, and the newest error-log entries right after their count
 * line. Some lines must be present exactly, and some strings must appear nowhere. The shared
 * ErrorLog is cleared around each case because it outlives every fixture. Two more tests call
 * DiagnosticsReport::make and the machine-file readers directly, using absent or temporary files.
 */
#include "AppFixture.h"

#include "app/DiagnosticsReport.h"
#include "model/ErrorLog.h"
#include "model/Json.h"
#include "model/LogCategories.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <system_error>

namespace rendivo::test {
namespace {

// Keys appear sorted, each with on or off, and the report line must match this text exactly.
const QString kDefaultCapture = QStringLiteral(
    "Capture defaults: autoZoom=on, camera=on, captionsByDefault=off, clickEffects=on, cursorHighlight=on, "
    "handControls=off, micProtection=on, microphone=on, systemAudio=on");
// The fixture's settings name a library folder, so the library line ends this way unless a case
// resets that path.
const QString kChosenLibrary = QStringLiteral(", a folder chosen by the user");

// Writes a minimal project.json with the app's own encoder and writer into a folder named after
// the project, so a library scan can find it.
void writeProjectNamed(const QString& projects, const QString& name) {
    RecordingProject project;
    project.id = QUuid::createUuid();
    project.name = name;
    project.createdAt = QDateTime::currentDateTimeUtc();
    project.modifiedAt = project.createdAt;
    const QString folder = QDir(projects).filePath(name);
    QDir().mkpath(folder);
    defaultProjectFileWriter()(folder + QStringLiteral("/project.json"), json::encodeDocument(project));
}

struct ReportCase {
    std::string_view name;
    std::function<void(AppFixture&)> beforeBuild;
    std::function<void(AppFixture&, AppModel&)> afterBuild;
    std::vector<QString> lines;   // present, exactly
    std::vector<QString> absent;  // nowhere in the report
    // Total number of entries in the shared log, which can exceed the number of lines listed.
    int errorCount = 0;
    std::vector<QString> listedCodes;  // the error lines' codes, in order
};

const ReportCase kReportCases[] = {
    {"EmptyLogAndTheDefaults", {}, {},
     {QStringLiteral("Recent errors: none"), kDefaultCapture, QStringLiteral("Export defaults: h264 p1080"),
      QStringLiteral("Permissions: accessibility=granted, camera=granted, microphone=granted, screenRecording=granted"),
      QStringLiteral("Library: 0 projects, 0 folders") + kChosenLibrary},
     {},
     0,
     {}},
    {"ChangedDefaults", {},
     [](AppFixture&, AppModel& model) {
         // pointerDraw is reported as handControls=on, and the source resolution as "source".
         model.settings().update([](AppSettingsData& d) {
             d.cameraEnabledByDefault = false;
             d.clickEffectsEnabled = false;
             d.captionsEnabledByDefault = true;
             d.handControls = HandControlMode::pointerDraw;
             d.exportCodec = ExportCodec::hevc;
             d.exportResolution = ExportResolution::source;
         });
     },
     {QStringLiteral("Capture defaults: autoZoom=on, camera=off, captionsByDefault=on, clickEffects=off, "
                     "cursorHighlight=on, handControls=on, micProtection=on, microphone=on, systemAudio=on"),
      QStringLiteral("Export defaults: hevc source")},
     {},
     0,
     {}},
    {"NeverAskedPermissions", {},
     [](AppFixture& app, AppModel& model) {
         // With every status notDetermined, accessibility and screen recording read "missing"
         // while camera reads notDetermined; the denied microphone reads denied.
         app.probe.setAll(PermissionStatus::notDetermined);
         app.probe.set(PermissionKind::microphone, PermissionStatus::denied);
         model.permissions().refresh();
     },
     {QStringLiteral("Permissions: accessibility=missing, camera=notDetermined, microphone=denied, "
                     "screenRecording=missing")},
     {},
     0,
     {}},
    {"UseDefaultLibraryFolder", {},
     [](AppFixture&, AppModel& model) {
         // Without a stored path, the library line says "default location" instead of the
         // chosen-folder suffix.
         model.settings().update([](AppSettingsData& d) { d.libraryDirectoryPath.reset(); });
     },
     {QStringLiteral("Library: 0 projects, 0 folders, default location")},
     {},
     0,
     {}},
    {"ProjectInAFolderTheUserChose",
     [](AppFixture& app) {
         // The project is written before the model is built. Its name and path fragments are
         // listed as absent, since the report may give only counts.
         writeProjectNamed(app.dir.filePath(QStringLiteral("Library/Projects")), QStringLiteral("Secret Demo"));
     },
     [](AppFixture&, AppModel& model) {
         // The scan of the launch, which the main window starts after its first frame.
         model.scanLibraryAtLaunch();
         // The scan runs in the background, so the event loop is spun until the one project is
         // known.
         ASSERT_TRUE(QTest::qWaitFor([&] { return model.projectStore().entries().size() == 1; }));
     },
     {QStringLiteral("Library: 1 projects, 0 folders") + kChosenLibrary},
     {QStringLiteral("Secret Demo"), QStringLiteral("Library/"), QStringLiteral("/tmp")},
     0,
     {}},
    {"TwentyFiveErrorsListTheNewestTwenty", {},
     [](AppFixture&, AppModel&) {
         // The report lists only the newest 20 of 25 entries, so code-0 to code-4 are dropped and
         // code-4 must not appear.
         for (int i = 0; i < 25; ++i)
             ErrorLog::shared().record(QStringLiteral("code-%1").arg(i), QStringLiteral("export"));
     },
     {QStringLiteral("Recent errors (25):")},
     {QStringLiteral("code-4 ")},
     25,
     [] {
         // Builds the expected codes, code-5 through code-24, oldest first.
         std::vector<QString> codes;
         for (int i = 5; i < 25; ++i)
             codes.push_back(QStringLiteral("code-%1").arg(i));
         return codes;
     }()},
    {"MissingFileIsItsCategoryAndNumber", {},
     [](AppFixture&, AppModel&) {
         // A system_error is recorded under its category and value; here the expected code is
         // generic#2.
         ErrorLog::shared().record(std::system_error(std::make_error_code(std::errc::no_such_file_or_directory)),
                                   QStringLiteral("save project"));
     },
     {QStringLiteral("Recent errors (1):")},
     {},
     1,
     {QStringLiteral("generic#2")}},
};

class DiagnosticsReportTest : public ::testing::TestWithParam<ReportCase> {
protected:
    // The log is shared by the whole process, so it is emptied both before and after each case.
    void SetUp() override { ErrorLog::shared().clear(); }
    void TearDown() override { ErrorLog::shared().clear(); }
};

TEST_P(DiagnosticsReportTest, Snapshot) {
    const ReportCase& c = GetParam();
    AppFixture app;
    if (c.beforeBuild)
        c.beforeBuild(app);
    AppModel& model = app.build();
    if (c.afterBuild)
        c.afterBuild(app, model);
    // An ASSERT inside afterBuild only returns from that lambda, so the test checks here and
    // stops.
    if (::testing::Test::HasFatalFailure())
        return;

    const QString report = model.diagnosticsSnapshot();
    const QStringList lines = report.split(QLatin1Char('\n'));
    const int listed = int(c.listedCodes.size());
    // There are 11 fixed lines plus one per listed error; 20 listed errors give 31 lines.
    ASSERT_EQ(lines.size(), 11 + listed) << report.toStdString();

    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Rendivo diagnostics — ")));
    // The heading "Rendivo diagnostics — " is 22 characters long, the dash counting as one, so
    // what follows must be an ISO date.
    EXPECT_TRUE(QDateTime::fromString(lines[0].mid(22), Qt::ISODate).isValid()) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("App: ")) && lines[1].endsWith(QLatin1Char(' ') + bundleIdentifier()));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Linux: ")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Hardware: ")) && lines[3].endsWith(QStringLiteral(" GB")));
    EXPECT_EQ(lines[4], QStringLiteral("Project format: schema 1, annotations 1, library index 1, script 1"));
    EXPECT_EQ(lines.back(), QStringLiteral("Privacy: recordings, captions and hand tracking are processed on this "
                                           "computer; this report contains no recording content."));
    for (const QString& line : c.lines)
        EXPECT_TRUE(lines.contains(line)) << "missing: " << line.toStdString() << "\n" << report.toStdString();
    for (const QString& text : c.absent)
        EXPECT_FALSE(report.contains(text)) << "holds: " << text.toStdString();

    // The error lines follow their count line, oldest first.
    const std::vector<ErrorLog::Entry> entries = ErrorLog::shared().entries();
    ASSERT_EQ(int(entries.size()), c.errorCount);
    for (int i = 0; i < listed; ++i) {
        const ErrorLog::Entry& entry = entries[entries.size() - listed + i];
        EXPECT_EQ(entry.code, c.listedCodes[i]);
        // Each error line is two spaces, the UTC ISO date, two spaces, the code, two spaces and
        // the context in brackets.
        EXPECT_EQ(lines[10 + i], QStringLiteral("  ") + entry.date.toUTC().toString(Qt::ISODate) + QStringLiteral("  ") +
                                     entry.code + QStringLiteral("  [") + entry.context + QStringLiteral("]"));
    }
}

INSTANTIATE_TEST_SUITE_P(DiagnosticsReport, DiagnosticsReportTest, ::testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiagnosticsReport, MissingBuildValuesAndMachineFiles) {
    // Version and build are absent and both machine files are missing. Memory is 3 GiB plus 12345
    // bytes, which must still print as 3 GB.
    const DiagnosticsReport::Host host{.version = std::nullopt,
                                       .build = std::nullopt,
                                       .operatingSystem = DiagnosticsReport::operatingSystemName({"/nonexistent"}),
                                       .model = hardwareModel(QStringLiteral("/nonexistent")),
                                       .processorCount = 2,
                                       .physicalMemoryBytes = (3LL << 30) + 12345};
    const QStringList lines =
        DiagnosticsReport::make({}, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC), host, {})
            .split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    // The 890 ms are dropped: the date prints to the second in UTC.
    EXPECT_EQ(lines[0], QStringLiteral("Rendivo diagnostics — 2026-03-04T05:06:07Z"));
    // A missing version and a missing build each print as ?.
    EXPECT_EQ(lines[1], QStringLiteral("App: ? (?) ") + bundleIdentifier());
    EXPECT_EQ(lines[2], QStringLiteral("Linux: Linux"));
    EXPECT_EQ(lines[3], QStringLiteral("Hardware: unknown · 2 cores · 3 GB"));
}

TEST(DiagnosticsReport, ReadsThePrettyNameAndTheProductName) {
    TempDir dir;
    const QString noName = dir.write(QStringLiteral("usr-os-release"), "NAME=Debian\n");
    const QString osRelease = dir.write(QStringLiteral("os-release"),
                                        "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    // The PRETTY_NAME is taken from the first file that has one. A file with only NAME is passed
    // over, and with no PRETTY_NAME at all the name is "Linux".
    EXPECT_EQ(DiagnosticsReport::operatingSystemName({noName, osRelease}), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(DiagnosticsReport::operatingSystemName({noName}), "Linux");

    EXPECT_EQ(hardwareModel(dir.write(QStringLiteral("product"), "Standard PC (Q35 + ICH9, 2009)\n")),
              "Standard PC (Q35 + ICH9, 2009)");
    // The product name ends at the first NUL byte, and a file with only a newline gives "unknown".
    EXPECT_EQ(hardwareModel(dir.write(QStringLiteral("zero"), QByteArray("X1\0junk", 7))), "X1");
    EXPECT_EQ(hardwareModel(dir.write(QStringLiteral("blank"), "\n")), "unknown");
}

}  // namespace
}  // namespace rendivo::test
