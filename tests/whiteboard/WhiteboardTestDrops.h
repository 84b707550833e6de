#pragma once

// Image files to drop or import, and dropping onto a widget as the
// desktop's drag and drop would: the drag entering it, then the drop, each
// sent straight to the widget.

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace rendivo::test {

// A black image of `size` saved at `path` (its type from the extension).
inline QString writeBlankPicture(const QString& path, QSize size, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, format);
    image.fill(0);
    return image.save(path) ? path : QString();
}

enum class DropPayload { urls, plainText };

// Whether the widget took the drag as it entered, and the drop.
inline std::pair<bool, bool> dropOnto(QWidget& widget, const QList<QUrl>& urls,
                                      DropPayload payload = DropPayload::urls) {
    QMimeData mime;
    if (payload == DropPayload::plainText)
        mime.setText(QStringLiteral("plain words"));
    else
        mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &enter);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

}  // namespace rendivo::test
