#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace rendivo {

// A copyable description of an error: what the error log keeps and what an
// error that wraps another (an "underlying" error) holds of it.
struct ErrorInfo {
    QString domain;       // e.g. "DecodingError", "FileError", "FFmpeg"
    int code = 0;         // numeric code within the domain
    QString description;  // user-facing text

    bool operator==(const ErrorInfo&) const = default;
};

// Base of every exception this system throws. Platform failures (a file that
// cannot be written, an FFmpeg call that fails) are thrown as plain `Error`
// values with their own domain; the application error derives from it.
class Error : public std::exception {
public:
    Error(QString domain, int code, QString description);

    const QString& errorDomain() const { return m_info.domain; }
    int errorCode() const { return m_info.code; }
    virtual QString errorDescription() const { return m_info.description; }
    virtual std::optional<QString> recoverySuggestion() const { return std::nullopt; }

    // The copyable form; derived errors report their own description here.
    ErrorInfo info() const;

    const char* what() const noexcept override;

private:
    ErrorInfo m_info;
    mutable QByteArray m_what;
};

// Decoding a record failed (wrong type, missing required key, bad value).
class DecodingError : public Error {
public:
    explicit DecodingError(const QString& description) : Error(QStringLiteral("DecodingError"), 4864, description) {}
};

// Encoding a record failed (a non-finite number).
class EncodingError : public Error {
public:
    explicit EncodingError(const QString& description) : Error(QStringLiteral("EncodingError"), 4866, description) {}
};

// A file could not be read or written. `code` is the errno value when known, else 0.
class FileError : public Error {
public:
    FileError(int code, const QString& description) : Error(QStringLiteral("FileError"), code, description) {}
};

// The description of any caught exception, for errors that wrap another.
ErrorInfo errorInfo(const std::exception& error);

}  // namespace rendivo
