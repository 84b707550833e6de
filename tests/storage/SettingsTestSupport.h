#pragma once

// Helpers of the settings tests: temporary stores written in the on-disk
// form of the Linux settings file, and a capture of log lines.

#include "support/TempDir.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace rendivo::test {

// The on-disk form of a data value in the Linux store.
inline QByteArray iniData(const QByteArray& bytes) {
    QByteArray escaped = bytes;
    escaped.replace("\\", "\\\\").replace("\"", "\\\"");
    return "\"@ByteArray(" + escaped + ")\"";
}

// A store whose file holds exactly `lines` under [General], read afresh.
inline std::unique_ptr<QSettings> settingsStore(const TempDir& dir, const QString& name, const QByteArray& lines = {}) {
    const QString path = dir.write(name + ".conf", "[General]\n" + lines);
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

// Collects the log lines written while it exists.
class SettingsLogCapture {
public:
    SettingsLogCapture() {
        std::lock_guard lock(mutex());
        current() = this;
        m_previous = qInstallMessageHandler(&SettingsLogCapture::handle);
    }
    ~SettingsLogCapture() {
        std::lock_guard lock(mutex());
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    SettingsLogCapture(const SettingsLogCapture&) = delete;
    SettingsLogCapture& operator=(const SettingsLogCapture&) = delete;

    QStringList lines() const {
        std::lock_guard lock(mutex());
        return m_lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        std::lock_guard lock(mutex());
        if (current())
            current()->m_lines << message;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static SettingsLogCapture*& current() {
        static SettingsLogCapture* c = nullptr;
        return c;
    }
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

}  // namespace rendivo::test
