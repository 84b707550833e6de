#pragma once

#include "model/Error.h"

#include <QString>

#include <optional>

namespace rendivo {

// The application error: one of fifteen cases, each with a stable code (what
// the error log keeps), a user-facing description and, for some cases, a
// recovery suggestion. Values are immutable and may cross threads freely.
//
// Build one through the factory of its case:
//   throw RendivoError::writerFailed("camera.mov", errorInfo(e));
// An "underlying" error is kept as a copyable ErrorInfo; only its description
// is ever shown, and only by `captureStartFailed` and `exportFailed`.
class RendivoError : public Error {
public:
    // Declaration order: the payload cases first, then the plain ones. The
    // numeric error code (errorCode()) is this order, counted from 0.
    enum class Case {
        captureSourceUnavailable,
        captureStartFailed,
        writerFailed,
        projectDirectoryUnavailable,
        projectCorrupted,
        mediaMissing,
        exportFailed,
        transcriptionUnavailable,
        transcriptionFailed,
        screenRecordingPermissionDenied,
        cameraPermissionDenied,
        microphonePermissionDenied,
        noDisplayAvailable,
        exportCancelled,
        recordingNotSaved,
    };

    // The error domain every case reports: "RendivoError".
    static QString domain();

    // `name`: the display name of the missing source or device.
    static RendivoError captureSourceUnavailable(const QString& name);
    static RendivoError captureStartFailed(const ErrorInfo& underlying);
    static RendivoError captureStartFailed(const std::exception& underlying);
    // `file`: the track file's name (last path component).
    static RendivoError writerFailed(const QString& file, std::optional<ErrorInfo> underlying = std::nullopt);
    static RendivoError writerFailed(const QString& file, const std::exception& underlying);
    // `folderPath`: the file-system path of the folder.
    static RendivoError projectDirectoryUnavailable(const QString& folderPath);
    // `projectFolderPath`: the file-system path of the project folder;
    // `underlying`: why it could not be read (kept for the error log and the
    // caller, never shown), e.g. that it is too large to read.
    static RendivoError projectCorrupted(const QString& projectFolderPath,
                                         std::optional<ErrorInfo> underlying = std::nullopt);
    static RendivoError mediaMissing(const QString& fileName);
    static RendivoError exportFailed(std::optional<ErrorInfo> underlying = std::nullopt);
    static RendivoError exportFailed(const std::exception& underlying);
    static RendivoError transcriptionUnavailable(const QString& reason);
    static RendivoError transcriptionFailed(const ErrorInfo& underlying);
    static RendivoError transcriptionFailed(const std::exception& underlying);
    static RendivoError screenRecordingPermissionDenied();
    static RendivoError cameraPermissionDenied();
    static RendivoError microphonePermissionDenied();
    static RendivoError noDisplayAvailable();
    static RendivoError exportCancelled();
    static RendivoError recordingNotSaved();

    Case errorCase() const { return m_case; }
    // The stable code of the case; never depends on the payload.
    QString code() const { return codeOf(m_case); }
    static QString codeOf(Case c);

    std::optional<QString> recoverySuggestion() const override;

    // The text payload: the source name, the file name, the folder path, the
    // media file name or the reason, as given; empty for the other cases.
    const QString& payloadText() const { return m_text; }
    const std::optional<ErrorInfo>& underlying() const { return m_underlying; }

    bool operator==(const RendivoError& other) const {
        return m_case == other.m_case && m_text == other.m_text && m_underlying == other.m_underlying;
    }

private:
    RendivoError(Case c, QString text, std::optional<ErrorInfo> underlying);

    Case m_case;
    QString m_text;
    std::optional<ErrorInfo> m_underlying;
};

}  // namespace rendivo
