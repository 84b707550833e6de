/*
 * Keeps the critical messages of every category while one instance lives, through a process-wide
 * Qt handler and a function-local pointer to that instance. A single function-local mutex guards
 * the pointer, the list and the handler swap. So a message on another thread finds either a live
 * instance or none.
 */
#pragma once

// Collects the error-level log lines written while it lives, as
// "category: text" with the last part of the category's name ("events").

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace rendivo::test {

class LogLines {
public:
    LogLines() {
        std::lock_guard lock(mutex());
        current() = this;
        m_previous = qInstallMessageHandler(&LogLines::handle);
    }
    ~LogLines() {
        std::lock_guard lock(mutex());
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // The error-level lines, "category: text".
    QStringList errors() const {
        std::lock_guard lock(mutex());
        return m_errors;
    }
    // Lets a test drop earlier errors and check only the ones logged after this point.
    void clear() {
        std::lock_guard lock(mutex());
        m_errors.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        std::lock_guard lock(mutex());
        // Only the part after the last dot is kept: "rendivo.events" yields "events: text", and a
        // null category yields ": text".
        if (current() && type == QtCriticalMsg)
            current()->m_errors << QString::fromUtf8(context.category ? context.category : "").section(QLatin1Char('.'), -1) +
                                        QStringLiteral(": ") + message;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static LogLines*& current() {
        static LogLines* c = nullptr;
        return c;
    }

    QtMessageHandler m_previous = nullptr;
    QStringList m_errors;
};

}  // namespace rendivo::test
