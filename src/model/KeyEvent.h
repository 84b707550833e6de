#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace rendivo {

// A key press during a take with the label the keyboard overlay shows for
// it. Every key required.
struct KeyEvent {
    QUuid id;  // given at capture
    double t = 0;
    QString display;

    bool operator==(const KeyEvent&) const = default;

    static KeyEvent fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
