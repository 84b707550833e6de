/*
 * Builds the app's error values: each case gets a fixed user message, a short code and, for some
 * cases, a recovery suggestion. The constructor composes the message from the case and its text
 * through describe, then hands domain, numeric case and message to the Error base. It keeps the
 * case, the text and the optional underlying error for recoverySuggestion. The static factories
 * fix which cases carry text or an underlying error, and the exception overloads turn the
 * exception into ErrorInfo and delegate.
 */
#include "model/RendivoError.h"

#include <utility>

namespace rendivo {

namespace {

// Used only in the three permission suggestions.
const QString kProductName = QStringLiteral("Rendivo");

// The last path component of a folder path, as a URL would give it: trailing
// separators do not count, and the root stays "/".
QString lastPathComponent(const QString& path) {
    // Examples: "/a/b/" gives "b", "proj" gives "proj", "/" and "///" give "/", and an empty path
    // gives an empty string.
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || trimmed.size() == 1)
        return trimmed;
    return trimmed.mid(slash + 1);
}

// text fills the message only for the source, writer, folder, corrupted-project, missing-media and
// caption-unavailable cases, and the rest ignore it. A corrupted project shows only its folder's
// last component, not the full path.
QString describe(RendivoError::Case c, const QString& text) {
    using C = RendivoError::Case;
    switch (c) {
    case C::captureSourceUnavailable:
        return QStringLiteral("The selected source “") + text + QStringLiteral("” is no longer available. It may have been closed.");
    case C::captureStartFailed:
        return QStringLiteral("Screen capture could not be started.");
    case C::writerFailed:
        return QStringLiteral("Part of the recording could not be written (") + text +
               QStringLiteral("). What was captured before that point is kept.");
    case C::projectDirectoryUnavailable:
        return QStringLiteral("The recordings folder at ") + text + QStringLiteral(" could not be created or written to.");
    case C::projectCorrupted:
        return QStringLiteral("The project “") + lastPathComponent(text) +
               QStringLiteral("” could not be read. Its files were left untouched.");
    case C::mediaMissing:
        return QStringLiteral("The media file ") + text +
               QStringLiteral(" is missing from this project, so it cannot be played or exported.");
    case C::exportFailed:
        return QStringLiteral("The export did not complete. Your project is unchanged.");
    case C::transcriptionUnavailable:
        return QStringLiteral("Captions are not available: ") + text;
    case C::transcriptionFailed:
        return QStringLiteral("Caption generation failed.");
    case C::screenRecordingPermissionDenied:
        return QStringLiteral("Could not start screen recording because Screen Recording permission has not been granted.");
    case C::cameraPermissionDenied:
        return QStringLiteral("Could not use the camera because Camera permission has not been granted.");
    case C::microphonePermissionDenied:
        return QStringLiteral("Could not use the microphone because Microphone permission has not been granted.");
    case C::noDisplayAvailable:
        return QStringLiteral("No display is available to record.");
    case C::exportCancelled:
        return QStringLiteral("Export was cancelled.");
    case C::recordingNotSaved:
        return QStringLiteral("The screen recording could not be written, so this take has no video. Any camera or audio "
                              "files that were captured are kept in the library folder.");
    }
    // Reached only for a value outside the enumerators, and gives an empty message.
    return {};
}

}  // namespace

// The base class is initialised before the members, so describe sees text before m_text takes it
// by move. The numeric code is int(c).
RendivoError::RendivoError(Case c, QString text, std::optional<ErrorInfo> underlying)
    : Error(domain(), int(c), describe(c, text)), m_case(c), m_text(std::move(text)), m_underlying(std::move(underlying)) {}

QString RendivoError::domain() { return QStringLiteral("RendivoError"); }

// One distinct short string per case, independent of the message text, so rewording a message
// leaves the code unchanged.
QString RendivoError::codeOf(Case c) {
    switch (c) {
    case Case::captureSourceUnavailable: return QStringLiteral("source-unavailable");
    case Case::captureStartFailed: return QStringLiteral("capture-start");
    case Case::writerFailed: return QStringLiteral("writer");
    case Case::projectDirectoryUnavailable: return QStringLiteral("library-unavailable");
    case Case::projectCorrupted: return QStringLiteral("project-corrupted");
    case Case::mediaMissing: return QStringLiteral("media-missing");
    case Case::exportFailed: return QStringLiteral("export-failed");
    case Case::transcriptionUnavailable: return QStringLiteral("captions-unavailable");
    case Case::transcriptionFailed: return QStringLiteral("captions-failed");
    case Case::screenRecordingPermissionDenied: return QStringLiteral("perm-screen");
    case Case::cameraPermissionDenied: return QStringLiteral("perm-camera");
    case Case::microphonePermissionDenied: return QStringLiteral("perm-mic");
    case Case::noDisplayAvailable: return QStringLiteral("no-display");
    case Case::exportCancelled: return QStringLiteral("export-cancelled");
    case Case::recordingNotSaved: return QStringLiteral("recording-not-saved");
    }
    return {};
}

// Suggestions exist for eight of the fifteen cases. The default branch gives none for the other
// seven, and would do the same for any case not listed here.
std::optional<QString> RendivoError::recoverySuggestion() const {
    switch (m_case) {
    case Case::captureStartFailed:
        // Both captureStartFailed factories supply an underlying error, so the details come from
        // it.
        return QStringLiteral("Try again. Details: ") + (m_underlying ? m_underlying->description : QString());
    case Case::projectCorrupted:
        return QStringLiteral("You can open the project folder in the file manager to inspect the files.");
    case Case::mediaMissing:
        return QStringLiteral("If the file was moved, put it back in the project folder and reopen the project.");
    case Case::exportFailed:
        // exportFailed may carry no underlying error, and then there is no suggestion at all
        // rather than one with empty details.
        if (!m_underlying)
            return std::nullopt;
        return QStringLiteral("Try exporting again. Details: ") + m_underlying->description;
    case Case::screenRecordingPermissionDenied:
        // Linux desktops have no screen-recording switch: capture needs an X11 display.
        return QStringLiteral("Log in with an X11 (Xorg) session so that ") + kProductName +
               QStringLiteral(" can record the screen, then relaunch the app.");
    case Case::cameraPermissionDenied:
        return QStringLiteral("Open your desktop's settings › Privacy › Camera and enable ") + kProductName + QStringLiteral(".");
    case Case::microphonePermissionDenied:
        return QStringLiteral("Open your desktop's settings › Privacy › Microphone and enable ") + kProductName +
               QStringLiteral(".");
    case Case::recordingNotSaved:
        return QStringLiteral("Check that the recordings folder is writable and has free space, then record again.");
    default:
        return std::nullopt;
    }
}

// Factories pass an empty text for cases whose message does not use it, and no underlying error
// where the case has none to report.
RendivoError RendivoError::captureSourceUnavailable(const QString& name) {
    return RendivoError(Case::captureSourceUnavailable, name, std::nullopt);
}
RendivoError RendivoError::captureStartFailed(const ErrorInfo& underlying) {
    return RendivoError(Case::captureStartFailed, {}, underlying);
}
// The exception overloads convert through errorInfo and delegate, so both forms build the same
// value.
RendivoError RendivoError::captureStartFailed(const std::exception& underlying) {
    return captureStartFailed(errorInfo(underlying));
}
// The file name goes into the message. The underlying error is optional here, unlike for
// captureStartFailed and transcriptionFailed.
RendivoError RendivoError::writerFailed(const QString& file, std::optional<ErrorInfo> underlying) {
    return RendivoError(Case::writerFailed, file, std::move(underlying));
}
RendivoError RendivoError::writerFailed(const QString& file, const std::exception& underlying) {
    return writerFailed(file, errorInfo(underlying));
}
RendivoError RendivoError::projectDirectoryUnavailable(const QString& folderPath) {
    return RendivoError(Case::projectDirectoryUnavailable, folderPath, std::nullopt);
}
// Takes the folder path, but only its last component reaches the message text.
RendivoError RendivoError::projectCorrupted(const QString& projectFolderPath, std::optional<ErrorInfo> underlying) {
    return RendivoError(Case::projectCorrupted, projectFolderPath, std::move(underlying));
}
RendivoError RendivoError::mediaMissing(const QString& fileName) {
    return RendivoError(Case::mediaMissing, fileName, std::nullopt);
}
RendivoError RendivoError::exportFailed(std::optional<ErrorInfo> underlying) {
    return RendivoError(Case::exportFailed, {}, std::move(underlying));
}
RendivoError RendivoError::exportFailed(const std::exception& underlying) { return exportFailed(errorInfo(underlying)); }
// The reason is appended after the colon as given.
RendivoError RendivoError::transcriptionUnavailable(const QString& reason) {
    return RendivoError(Case::transcriptionUnavailable, reason, std::nullopt);
}
RendivoError RendivoError::transcriptionFailed(const ErrorInfo& underlying) {
    return RendivoError(Case::transcriptionFailed, {}, underlying);
}
RendivoError RendivoError::transcriptionFailed(const std::exception& underlying) {
    return transcriptionFailed(errorInfo(underlying));
}
RendivoError RendivoError::screenRecordingPermissionDenied() {
    return RendivoError(Case::screenRecordingPermissionDenied, {}, std::nullopt);
}
RendivoError RendivoError::cameraPermissionDenied() { return RendivoError(Case::cameraPermissionDenied, {}, std::nullopt); }
RendivoError RendivoError::microphonePermissionDenied() {
    return RendivoError(Case::microphonePermissionDenied, {}, std::nullopt);
}
RendivoError RendivoError::noDisplayAvailable() { return RendivoError(Case::noDisplayAvailable, {}, std::nullopt); }
RendivoError RendivoError::exportCancelled() { return RendivoError(Case::exportCancelled, {}, std::nullopt); }
RendivoError RendivoError::recordingNotSaved() { return RendivoError(Case::recordingNotSaved, {}, std::nullopt); }

}  // namespace rendivo
