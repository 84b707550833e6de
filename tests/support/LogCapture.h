/*
 * Collects one logging category's messages while an instance lives, through a process-wide Qt
 * message handler and a static pointer to that instance. Lines logged away from the main thread
 * also go into a second list, and readers copy both lists under the mutex the handler writes
 * under. A newer capture replaces the static pointer, and destroying either one clears it.
 */
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QThread>

#include <mutex>

namespace rendivo::test {

// Collects the lines of one log category ("playback", "capture", ...) while
// it lives, prefixed with their level: "error: …", "default: …".
class LogCapture {
public:
    // The dot makes "playback" match "rendivo.playback" but not "rendivo.replayback".
    explicit LogCapture(const char* category) : m_suffix(QByteArray(".") + category) {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // The lines logged on any thread but the application's main thread.
    QStringList linesFromOtherThreads() const {
        std::lock_guard lock(m_mutex);
        return m_otherThreadLines;
    }
    int count(const QString& text) const {
        int n = 0;
        for (const QString& line : lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

private:
    // Messages go nowhere else, whether they match or not: the previous handler is not called
    // while a capture lives.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        LogCapture* current = s_current;
        if (!current || !context.category || !QByteArray(context.category).endsWith(current->m_suffix))
            return;
        // Warning, debug and fatal messages all become "other".
        const char* level = type == QtCriticalMsg ? "error" : (type == QtInfoMsg ? "default" : "other");
        const QString line = QStringLiteral("%1: %2").arg(QLatin1String(level), message);
        const QCoreApplication* application = QCoreApplication::instance();
        std::lock_guard lock(current->m_mutex);
        current->m_lines << line;
        // With no application object, every line counts as coming from another thread.
        if (!application || QThread::currentThread() != application->thread())
            current->m_otherThreadLines << line;
    }

    static inline LogCapture* s_current = nullptr;
    QByteArray m_suffix;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
    QStringList m_otherThreadLines;
};

}  // namespace rendivo::test
