#pragma once

// The whole screen of an X display as a picture: the root window read with
// GetImage (24-bit TrueColor, as Xvfb serves it), for screenshots of the
// running application, and where the tests keep their screenshots.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace rendivo::test {

// A null picture when the display does not hand out the image or its
// format is not 32 bits per pixel.
inline QImage grabScreen(xcb_connection_t* connection, xcb_window_t root) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr), &free);
    if (!geometry)
        return {};
    std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, geometry->width,
                                          geometry->height, ~0u),
                            nullptr),
        &free);
    if (!image)
        return {};
    const int width = geometry->width;
    const int height = geometry->height;
    const int length = xcb_get_image_data_length(image.get());
    if (length < width * height * 4)
        return {};
    QImage picture(width, height, QImage::Format_RGB32);
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const int stride = length / height;  // rows are padded to the server's scanline unit
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), data + std::ptrdiff_t(y) * stride, std::size_t(width) * 4);
    return picture;
}

// Where a test's screenshot `fileName` goes: in $RENDIVO_SCREENSHOTS when
// set, else in "screenshots" beside the test program. Makes the folder.
inline QString screenshotPath(const QString& fileName) {
    QString folder = qEnvironmentVariable("RENDIVO_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return QDir(folder).filePath(fileName);
}

}  // namespace rendivo::test
