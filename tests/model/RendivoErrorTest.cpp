/*
 * Checks the texts, codes and payload handling of RendivoError, and the raw names of
 * FaultInjection points. Each factory case is compared on its error case, short code, description
 * and optional recovery suggestion, and info() and what() must carry the same description. Other
 * tests check that codes are unique per case, how a wrapped underlying error appears in
 * suggestions, and that a thrown RendivoError is caught through its base Error. The fault tests
 * map text to points only on exact matches and walk allPoints in order.
 */
#include "model/FaultInjection.h"
#include "model/RendivoError.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using namespace rendivo;
using C = RendivoError::Case;

namespace {

// Shared underlying error. Its description text is what suggestions with a Details part are
// expected to end with.
const ErrorInfo kDiskFull{QStringLiteral("FileError"), 28, QStringLiteral("No space left on device")};

struct TextCase {
    const char* name;
    RendivoError error;
    C expectedCase;
    const char* code;
    QString description;
    std::optional<QString> suggestion;
};

class RendivoErrorTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(RendivoErrorTexts, CodeDescriptionAndSuggestion) {
    const TextCase& c = GetParam();
    EXPECT_EQ(c.error.errorCase(), c.expectedCase);
    EXPECT_EQ(c.error.code(), QString::fromUtf8(c.code));
    EXPECT_EQ(c.error.errorDescription(), c.description);
    // Compares whole optionals, so a case without a suggestion must give std::nullopt, not an
    // empty string.
    EXPECT_EQ(c.error.recoverySuggestion(), c.suggestion);
    // The copyable form and what() carry the same description.
    EXPECT_EQ(c.error.info().description, c.description);
    EXPECT_EQ(c.error.info().domain, "RendivoError");
    EXPECT_EQ(QString::fromUtf8(c.error.what()), c.description);
}

// The cases show the source name is quoted exactly as given, with no trimming. projectCorrupted
// shows only the last folder name, even with a trailing slash, while projectDirectoryUnavailable
// shows the whole path. writerFailed and transcriptionFailed never show the underlying text.
const TextCase kTextCases[] = {
    {"sourceUnavailable", RendivoError::captureSourceUnavailable("FaceTime HD"), C::captureSourceUnavailable,
     "source-unavailable", "The selected source “FaceTime HD” is no longer available. It may have been closed.", std::nullopt},
    {"sourceUnavailableEmptyName", RendivoError::captureSourceUnavailable(""), C::captureSourceUnavailable,
     "source-unavailable", "The selected source “” is no longer available. It may have been closed.", std::nullopt},
    {"sourceNameKeptAsGiven", RendivoError::captureSourceUnavailable("  “Cam”  "), C::captureSourceUnavailable,
     "source-unavailable", "The selected source “  “Cam”  ” is no longer available. It may have been closed.", std::nullopt},
    {"captureStart", RendivoError::captureStartFailed(kDiskFull), C::captureStartFailed, "capture-start",
     "Screen capture could not be started.", QString("Try again. Details: No space left on device")},
    {"writerWithUnderlying", RendivoError::writerFailed("camera.mov", kDiskFull), C::writerFailed, "writer",
     "Part of the recording could not be written (camera.mov). What was captured before that point is kept.", std::nullopt},
    {"writerWithout", RendivoError::writerFailed("screen-02.mov"), C::writerFailed, "writer",
     "Part of the recording could not be written (screen-02.mov). What was captured before that point is kept.", std::nullopt},
    {"libraryUnavailableShowsWholePath", RendivoError::projectDirectoryUnavailable("/Volumes/Work/Projects/Demo"),
     C::projectDirectoryUnavailable, "library-unavailable",
     "The recordings folder at /Volumes/Work/Projects/Demo could not be created or written to.", std::nullopt},
    {"corruptedNamesOnlyFolder", RendivoError::projectCorrupted("/Volumes/Work/Projects/Demo"), C::projectCorrupted,
     "project-corrupted", "The project “Demo” could not be read. Its files were left untouched.",
     QString("You can open the project folder in the file manager to inspect the files.")},
    {"corruptedTrailingSlash", RendivoError::projectCorrupted("/home/a/Projects/Demo/"), C::projectCorrupted,
     "project-corrupted", "The project “Demo” could not be read. Its files were left untouched.",
     QString("You can open the project folder in the file manager to inspect the files.")},
    {"mediaMissing", RendivoError::mediaMissing("microphone.mov"), C::mediaMissing, "media-missing",
     "The media file microphone.mov is missing from this project, so it cannot be played or exported.",
     QString("If the file was moved, put it back in the project folder and reopen the project.")},
    {"exportFailedWithout", RendivoError::exportFailed(), C::exportFailed, "export-failed",
     "The export did not complete. Your project is unchanged.", std::nullopt},
    {"exportFailedWith", RendivoError::exportFailed(kDiskFull), C::exportFailed, "export-failed",
     "The export did not complete. Your project is unchanged.",
     QString("Try exporting again. Details: No space left on device")},
    {"captionsUnavailable", RendivoError::transcriptionUnavailable("no model for de-DE"), C::transcriptionUnavailable,
     "captions-unavailable", "Captions are not available: no model for de-DE", std::nullopt},
    {"captionsFailed", RendivoError::transcriptionFailed(kDiskFull), C::transcriptionFailed, "captions-failed",
     "Caption generation failed.", std::nullopt},
    {"screenPermission", RendivoError::screenRecordingPermissionDenied(), C::screenRecordingPermissionDenied, "perm-screen",
     "Could not start screen recording because Screen Recording permission has not been granted.",
     QString("Log in with an X11 (Xorg) session so that Rendivo can record the screen, then relaunch the app.")},
    {"cameraPermission", RendivoError::cameraPermissionDenied(), C::cameraPermissionDenied, "perm-camera",
     "Could not use the camera because Camera permission has not been granted.",
     QString("Open your desktop's settings › Privacy › Camera and enable Rendivo.")},
    {"microphonePermission", RendivoError::microphonePermissionDenied(), C::microphonePermissionDenied, "perm-mic",
     "Could not use the microphone because Microphone permission has not been granted.",
     QString("Open your desktop's settings › Privacy › Microphone and enable Rendivo.")},
    {"noDisplay", RendivoError::noDisplayAvailable(), C::noDisplayAvailable, "no-display",
     "No display is available to record.", std::nullopt},
    {"exportCancelled", RendivoError::exportCancelled(), C::exportCancelled, "export-cancelled", "Export was cancelled.",
     std::nullopt},
    {"recordingNotSaved", RendivoError::recordingNotSaved(), C::recordingNotSaved, "recording-not-saved",
     "The screen recording could not be written, so this take has no video. Any camera or audio files that were "
     "captured are kept in the library folder.",
     QString("Check that the recordings folder is writable and has free space, then record again.")},
};

INSTANTIATE_TEST_SUITE_P(Cases, RendivoErrorTexts, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RendivoErrorCodes, EveryCaseHasItsOwnCodeIndependentOfPayload) {
    std::set<QString> codes;
    // Walks every case value from 0 up to recordingNotSaved, so a case placed after
    // recordingNotSaved would be skipped here.
    for (int i = 0; i <= int(C::recordingNotSaved); ++i)
        EXPECT_TRUE(codes.insert(RendivoError::codeOf(C(i))).second) << "duplicate code " << i;
    // Fifteen distinct codes, one for each value in that range.
    EXPECT_EQ(codes.size(), 15u);
    // The code depends only on the case, not on the file name payload.
    EXPECT_EQ(RendivoError::mediaMissing("a.mov").code(), RendivoError::mediaMissing("b.mov").code());
}

TEST(RendivoErrorUnderlying, TakenFromAnyExceptionAndNeverShownByWriterOrCaptions) {
    // A plain std::runtime_error is accepted as underlying, and its what() text becomes the detail
    // after Details.
    const std::runtime_error plain("socket closed");
    const RendivoError start = RendivoError::captureStartFailed(plain);
    EXPECT_EQ(start.recoverySuggestion(), QString("Try again. Details: socket closed"));

    const FileError file(13, QStringLiteral("Permission denied"));
    const RendivoError writer = RendivoError::writerFailed("camera.mov", file);
    ASSERT_TRUE(writer.underlying().has_value());
    EXPECT_EQ(writer.underlying()->domain, "FileError");
    EXPECT_EQ(writer.underlying()->code, 13);
    // The underlying error is kept with its domain and code, but its text stays out of the writer
    // description.
    EXPECT_FALSE(writer.errorDescription().contains("Permission denied"));

    const RendivoError captions = RendivoError::transcriptionFailed(file);
    EXPECT_FALSE(captions.errorDescription().contains("Permission denied"));
    EXPECT_EQ(captions.recoverySuggestion(), std::nullopt);

    // Wrapping another RendivoError keeps its user-facing text.
    const RendivoError exportError = RendivoError::exportFailed(RendivoError::mediaMissing("camera.mov"));
    // The detail is the wrapped error's description, not its suggestion.
    EXPECT_EQ(exportError.recoverySuggestion(),
              "Try exporting again. Details: " + RendivoError::mediaMissing("camera.mov").errorDescription());
}

TEST(RendivoErrorThrowing, CaughtAsTheBaseErrorWithItsTexts) {
    try {
        throw RendivoError::projectCorrupted("/tmp/Projects/Demo");
    } catch (const Error& e) {
        EXPECT_EQ(e.errorDomain(), "RendivoError");
        // errorCode is the integer value of the case.
        EXPECT_EQ(e.errorCode(), int(C::projectCorrupted));
        EXPECT_EQ(e.recoverySuggestion(), QString("You can open the project folder in the file manager to inspect the files."));
        // The cast back to RendivoError reads payloadText, which holds the full path even though
        // the description shows only the folder name.
        auto* own = dynamic_cast<const RendivoError*>(&e);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->payloadText(), "/tmp/Projects/Demo");
    }
}

struct FaultPointCase {
    const char* name;
    const char* text;
    std::optional<FaultInjection::Point> expected;
};

class FaultPoints : public ::testing::TestWithParam<FaultPointCase> {};

TEST_P(FaultPoints, FromRawValue) {
    EXPECT_EQ(FaultInjection::pointFromRawValue(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// Matching is exact: a different capital letter, an empty text or a trailing space gives no point.
INSTANTIATE_TEST_SUITE_P(Cases, FaultPoints,
                         ::testing::Values(FaultPointCase{"first", "projectWrite", FaultInjection::Point::projectWrite},
                                           FaultPointCase{"last", "waveformAnalysis", FaultInjection::Point::waveformAnalysis},
                                           FaultPointCase{"capitalised", "ProjectWrite", std::nullopt},
                                           FaultPointCase{"empty", "", std::nullopt},
                                           FaultPointCase{"spaced", "projectWrite ", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FaultPoints, RawValuesRoundTripInOrderAndDescribeTheInjectedError) {
    // Listed in the order of allPoints. The loop checks each name against its position as well as
    // the mapping in both directions.
    const char* names[] = {"projectWrite",       "sidecarWrite",       "exportWriter",         "exportCancelled",
                           "sampleWriterAppend", "sampleWriterFinish", "migrationInterrupted", "waveformAnalysis"};
    ASSERT_EQ(std::size(names), FaultInjection::allPoints.size());
    for (size_t i = 0; i < std::size(names); ++i) {
        const auto point = FaultInjection::allPoints[i];
        EXPECT_EQ(FaultInjection::rawValue(point), names[i]);
        EXPECT_EQ(FaultInjection::pointFromRawValue(names[i]), point);
    }
    const FaultInjection::InjectedError injected(FaultInjection::Point::sidecarWrite);
    // The injected error's description names the point by its raw value.
    EXPECT_EQ(injected.errorDescription(), "Injected failure at sidecarWrite");
    EXPECT_EQ(injected.recoverySuggestion(), std::nullopt);
    EXPECT_EQ(injected.point(), FaultInjection::Point::sidecarWrite);
}

}  // namespace
