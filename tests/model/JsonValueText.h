#pragma once

// One JSON value from its text, a scalar included: the reader takes whole
// documents only, so the value is read as the member of a small object.

#include "model/Json.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

namespace rendivo::test {

inline QJsonValue parseValue(const char* text) {
    return json::parse(QByteArray("{\"v\":") + text + "}").toObject().value("v");
}

}  // namespace rendivo::test
