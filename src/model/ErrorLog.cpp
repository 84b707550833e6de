/*
 * Keeps a bounded, mutex-guarded list of error codes for the whole process. Each record call turns
 * an exception into a short code string, stamps it with the current UTC time and appends it; once
 * the list passes kCapacity, the oldest entries are dropped.
 */
#include "model/ErrorLog.h"

#include "model/Error.h"
#include "model/FaultInjection.h"
#include "model/RendivoError.h"

namespace rendivo {

ErrorLog& ErrorLog::shared() {
    static ErrorLog log;
    return log;
}

// RendivoError and InjectedError are checked before errorInfo because InjectedError derives from
// Error and would otherwise be reported by its domain and numeric point. For example, a FileError
// with code 2 gives "FileError#2".
QString ErrorLog::codeOf(const std::exception& error) {
    if (auto* own = dynamic_cast<const RendivoError*>(&error))
        return own->code();
    if (auto* injected = dynamic_cast<const FaultInjection::InjectedError*>(&error))
        return QStringLiteral("injected-") + FaultInjection::rawValue(injected->point());
    const ErrorInfo info = errorInfo(error);
    return info.domain + QLatin1Char('#') + QString::number(info.code);
}

void ErrorLog::record(const std::exception& error, const QString& context) { record(codeOf(error), context); }

void ErrorLog::record(const QString& code, const QString& context) {
    // The time is taken before the lock, so it records when the call was made, not when the lock
    // was won.
    Entry entry{QDateTime::currentDateTimeUtc(), code, context};
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
    // Each call adds one entry, so this normally erases exactly one, the oldest.
    if (m_entries.size() > kCapacity)
        m_entries.erase(m_entries.begin(), m_entries.begin() + std::ptrdiff_t(m_entries.size() - kCapacity));
}

std::vector<ErrorLog::Entry> ErrorLog::entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
}

void ErrorLog::clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

}  // namespace rendivo
