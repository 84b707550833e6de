#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace rendivo {

// Decides whether a file is an image the library takes and decodes images
// within a pixel budget. Every decode goes through QImageReader: the pixel
// size is read from the header (size()) before any pixel is decoded and its
// orientation is applied (setAutoTransform). A JPEG is decoded straight to
// libjpeg's reduced size where that size is exact; a bitmap is then shrunk by
// ImageScaling on the calling thread, never by Qt's smooth scaling, which
// would hand the work to the toolkit's shared thread pool that the windows'
// painting waits on.
//
// Stateless apart from the MIME database Qt builds once; every function may
// run on any thread, also one of lowered priority, for bitmaps (a vector
// image is drawn by Qt's painter or poppler, which may use the shared pool). Files are opened without following a FIFO or a device
// into a blocking read: only regular files are ever read.
class ImageDecoding {
public:
    ImageDecoding() = delete;

    // The supported image types, as MIME type names, in the order the open
    // panel offers them: PNG, JPEG, HEIC, GIF, TIFF, BMP, WebP, PDF, SVG.
    enum class ImageType { png, jpeg, heic, gif, tiff, bmp, webp, pdf, svg };
    static const QStringList& supportedImageTypes();

    static constexpr qint64 kMaximumFileSize = 67'108'864;  // 64 MiB
    static constexpr qint64 kSniffLength = 512;

    // What the whiteboard asks for: images drawn on the board and the
    // thumbnails of the image list.
    static constexpr qint64 kBoardPixelBudget = 80'000'000;
    static constexpr double kBoardLargestSide = 4096;
    static constexpr double kThumbnailLargestSide = 400;

    // The supported type that the MIME type of the file name's extension is
    // or inherits from; the file's content is not looked at.
    static std::optional<ImageType> supportedTypeForFileName(const QString& fileName);

    // What the library takes a file for, or absent when it does not take it:
    // a regular file of 1 byte to 64 MiB whose extension names a supported
    // type and whose first bytes (at most 512 are read) confirm it: "%PDF" for
    // a PDF, an "<svg" or "<?xml" tag in any case for an SVG, and otherwise a
    // bitmap the image reader recognises as a supported type.
    enum class ImageKind { bitmap, pdf, svg };
    static std::optional<ImageKind> sniffKind(const QString& path);
    static bool isSupportedImageFile(const QString& path) { return sniffKind(path).has_value(); }

    // The pixel width and height of the first image of a bitmap file, read
    // from its header only; absent when the file is not a readable bitmap.
    static std::optional<QSize> pixelSize(const QString& path);

    // A bitmap whose longer side is at most `largestSide` (never enlarged),
    // orientation applied. A bitmap of more than `pixelBudget` pixels is
    // refused before any pixel is decoded (logged at the error level); a
    // product equal to the budget is decoded. A vector image (SVG, or the
    // first page of a PDF) is drawn at the reduced size instead, without the
    // budget; its file, read whole, is held to kMaximumFileSize. Absent on
    // any failure.
    static std::optional<QImage> decodeBounded(const QString& path, qint64 pixelBudget, double largestSide);
};

}  // namespace rendivo
