#include "model/MediaName.h"

#include <QTextBoundaryFinder>

namespace rendivo {

namespace {
qsizetype graphemeCount(const QString& text, qsizetype stopAfter) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0 && count <= stopAfter)
        ++count;
    return count;
}
}  // namespace

bool isSafeMediaName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return false;
    if (name.contains(QLatin1String("..")))
        return false;
    if (graphemeCount(name, 255) > 255)
        return false;
    // Longer names than the file system holds could never be created or
    // opened; refuse them here rather than fail later.
    return name.toUtf8().size() <= 255;
}

}  // namespace rendivo
