#pragma once

#include "model/Error.h"

#include <QFileInfo>
#include <QString>

namespace rendivo {

// What a reader of a composition's files does when one stops decoding: the
// preview leaves that picture or sound out and plays on, an export fails,
// since a movie with black frames or silence in it is not the take.
enum class DecodeFailures { leaveOut, raise };

// The error of a file that failed to open or decode, naming it.
inline Error undecodableFile(const QString& file, const QString& reason) {
    return Error(QStringLiteral("Decoding"), 0,
                 QStringLiteral("“%1” could not be decoded: %2").arg(QFileInfo(file).fileName(), reason));
}

}  // namespace rendivo
