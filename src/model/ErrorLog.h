#pragma once

#include <QDateTime>
#include <QString>

#include <exception>
#include <mutex>
#include <vector>

namespace rendivo {

// The process-wide memory of the errors the application met: the 40 newest
// entries (date, code, context), oldest first, in memory only.
//
// Thread-safe: any thread may record; readers get a copy taken under the
// lock. The lock is private and every operation takes it itself, so no
// caller ever holds it (and record cannot deadlock by being called twice).
class ErrorLog {
public:
    struct Entry {
        QDateTime date;
        QString code;
        QString context;
        bool operator==(const Entry&) const = default;
    };

    static constexpr size_t kCapacity = 40;

    // The one log of the process, created on first use.
    static ErrorLog& shared();

    // Records the code of `error`: a RendivoError gives its code, an injected
    // fault "injected-" and its point, any other error its domain, "#" and
    // its numeric code.
    void record(const std::exception& error, const QString& context);
    void record(const QString& code, const QString& context);

    // A copy of the entries, oldest first.
    std::vector<Entry> entries() const;

    // Empties the log (tests start from a clean log).
    void clear();

    static QString codeOf(const std::exception& error);

    ErrorLog() = default;
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

}  // namespace rendivo
