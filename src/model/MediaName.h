#pragma once

#include <QString>

namespace rendivo {

// The one rule for media file names stored in a project: a single, visible
// file name inside the project folder. Not empty, at most 255 characters
// (and at most 255 bytes, the file-system limit), no leading ".", no "/",
// "\" or NUL, and no ".." anywhere. A name that breaks it must never be
// opened: it resolves to kUnsafeMediaName, which no file bears.
bool isSafeMediaName(const QString& name);

inline const QString kUnsafeMediaName = QStringLiteral(".unsafe-media-name");

}  // namespace rendivo
