#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace rendivo::test {

// Lines of the "capture" log category written while a test runs.
class CaptureLogLines {
public:
    CaptureLogLines() {
        s_current = this;
        m_previous = qInstallMessageHandler(&CaptureLogLines::handle);
    }
    ~CaptureLogLines() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    QString find(const QString& prefix) const {
        for (const QString& line : lines())
            if (line.startsWith(prefix))
                return line;
        return {};
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (!s_current || !context.category || !QByteArray(context.category).endsWith(".capture"))
            return;
        std::lock_guard lock(s_current->m_mutex);
        s_current->m_lines << message;
    }
    static inline CaptureLogLines* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

}  // namespace rendivo::test
