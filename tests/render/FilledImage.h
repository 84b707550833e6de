#pragma once

// An image of one colour, the plainest input a layer or effect can be given.

#include <QColor>
#include <QImage>

namespace rendivo::test {

inline QImage filledImage(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

}  // namespace rendivo::test
