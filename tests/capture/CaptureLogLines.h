#pragma once

#include "support/LogCapture.h"

#include <QString>

namespace rendivo::test {

// The "capture" log lines written while a test runs, looked up by how the
// message begins (without its level).
class CaptureLogLines : public LogCapture {
public:
    CaptureLogLines() : LogCapture("capture") {}

    // The first message that begins with `prefix`; empty when none does.
    QString find(const QString& prefix) const {
        for (const QString& line : lines()) {
            const QString message = line.mid(line.indexOf(QStringLiteral(": ")) + 2);
            if (message.startsWith(prefix))
                return message;
        }
        return {};
    }
};

}  // namespace rendivo::test
