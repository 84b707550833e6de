#include "storage/ImageDecoding.h"

#include "model/LogCategories.h"
#include "platform/ImageScaling.h"
#include "platform/PdfRenderer.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMimeDatabase>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>

namespace rendivo {

namespace {

using ImageType = ImageDecoding::ImageType;

// In the order of supportedImageTypes(). shared-mime-info calls HEIC
// "image/heif" and keeps "image/heic" as an alias.
constexpr std::array<std::pair<ImageType, const char*>, 9> kTypes{{
    {ImageType::png, "image/png"},
    {ImageType::jpeg, "image/jpeg"},
    {ImageType::heic, "image/heif"},
    {ImageType::gif, "image/gif"},
    {ImageType::tiff, "image/tiff"},
    {ImageType::bmp, "image/bmp"},
    {ImageType::webp, "image/webp"},
    {ImageType::pdf, "application/pdf"},
    {ImageType::svg, "image/svg+xml"},
}};

// The type of a format that the image reader detected from a file's content.
std::optional<ImageType> typeOfReaderFormat(const QByteArray& format) {
    const QByteArray f = format.toLower();
    if (f == "png")
        return ImageType::png;
    if (f == "jpeg" || f == "jpg")
        return ImageType::jpeg;
    if (f == "heic" || f == "heif")
        return ImageType::heic;
    if (f == "gif")
        return ImageType::gif;
    if (f == "tiff" || f == "tif")
        return ImageType::tiff;
    if (f == "bmp")
        return ImageType::bmp;
    if (f == "webp")
        return ImageType::webp;
    if (f == "svg" || f == "svgz")
        return ImageType::svg;
    if (f == "pdf")
        return ImageType::pdf;
    return std::nullopt;
}

bool isVector(ImageType type) { return type == ImageType::pdf || type == ImageType::svg; }

// Opens `path` for reading only when it is a regular file. The descriptor is
// opened non-blocking so that a FIFO put in the file's place cannot hang the
// caller, then checked with fstat, so the file read is the file checked.
std::unique_ptr<QFile> openRegularFile(const QString& path) {
    if (path.isEmpty())
        return nullptr;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

// The "image source" of a file: a reader that recognised a supported bitmap
// format from the content (never from the name). Vector formats are not
// image sources: they have no pixel size of their own.
bool openImageSource(QImageReader& reader) {
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return false;
    const auto type = typeOfReaderFormat(reader.format());
    return type && !isVector(*type);
}

std::optional<QSize> headerSize(QImageReader& reader) {
    const QSize size = reader.size();
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    return size;
}

// The size whose longer side is `longerSide`, keeping the aspect ratio.
QSize scaledToLongerSide(QSize size, int longerSide) {
    const double scale = double(longerSide) / double(std::max(size.width(), size.height()));
    return {std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale)))};
}

// Room for one decoded image of the budget at the widest pixel format the
// readers produce (16 bits per channel, 8 bytes a pixel), in MiB as the
// reader counts its allocation limit.
int allocationLimitMiB(qint64 pixels) {
    const double mib = std::ceil(double(pixels) * 8.0 / (1024.0 * 1024.0)) + 1.0;
    return int(std::min<double>(mib, INT_MAX));
}

// The size libjpeg decodes a JPEG to when asked to shrink it by 1/2, 1/4 or
// 1/8 (the largest of these still at least `wanted`), and only where that
// size is exact. The reader hands any other size to Qt's smooth scaling,
// which splits a large image over the toolkit's shared thread pool
// (ImageScaling.h says why that is avoided); an inexact JPEG is decoded
// whole and shrunk by our own code.
std::optional<QSize> exactJpegReduction(const QImageReader& reader, QSize size, QSize wanted) {
    if (typeOfReaderFormat(reader.format()) != ImageType::jpeg)
        return std::nullopt;
    for (const int eighths : {1, 2, 4}) {
        if ((qint64(size.width()) * eighths) % 8 != 0 || (qint64(size.height()) * eighths) % 8 != 0)
            continue;
        const QSize reduced(size.width() * eighths / 8, size.height() * eighths / 8);
        if (reduced.width() >= wanted.width() && reduced.height() >= wanted.height())
            return reduced;
    }
    return std::nullopt;
}

std::optional<QImage> read(QImageReader& reader) {
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}

}  // namespace

const QStringList& ImageDecoding::supportedImageTypes() {
    static const QStringList types = [] {
        QStringList names;
        for (const auto& [type, mime] : kTypes)
            names << QString::fromLatin1(mime);
        return names;
    }();
    return types;
}

std::optional<ImageDecoding::ImageType> ImageDecoding::supportedTypeForFileName(const QString& fileName) {
    const QMimeDatabase database;  // a light handle on Qt's shared, locked database
    const QMimeType mime = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!mime.isValid() || mime.isDefault())
        return std::nullopt;
    for (const auto& [type, name] : kTypes) {
        if (mime.inherits(QString::fromLatin1(name)))
            return type;
    }
    return std::nullopt;
}

std::optional<ImageDecoding::ImageKind> ImageDecoding::sniffKind(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    const auto type = supportedTypeForFileName(path);
    if (!type)
        return std::nullopt;
    const auto file = openRegularFile(path);
    if (!file)
        return std::nullopt;
    const qint64 size = file->size();
    if (size <= 0 || size > kMaximumFileSize)
        return std::nullopt;
    const QByteArray head = file->read(kSniffLength);
    if (head.isEmpty())
        return std::nullopt;

    if (*type == ImageType::pdf) {
        if (head.startsWith("%PDF"))
            return ImageKind::pdf;
        return std::nullopt;
    }
    if (*type == ImageType::svg) {
        const QString text = QString::fromUtf8(head).toLower();
        if (text.contains(QLatin1String("<svg")) || text.contains(QLatin1String("<?xml")))
            return ImageKind::svg;
        return std::nullopt;
    }
    if (!file->seek(0))
        return std::nullopt;
    QImageReader reader(file.get());
    if (openImageSource(reader))
        return ImageKind::bitmap;
    return std::nullopt;
}

std::optional<QSize> ImageDecoding::pixelSize(const QString& path) {
    const auto file = openRegularFile(path);
    if (!file)
        return std::nullopt;
    QImageReader reader(file.get());
    if (!openImageSource(reader))
        return std::nullopt;
    return headerSize(reader);
}

std::optional<QImage> ImageDecoding::decodeBounded(const QString& path, qint64 pixelBudget, double largestSide) {
    const auto file = openRegularFile(path);
    if (!file)
        return std::nullopt;

    {
        QImageReader reader(file.get());
        if (openImageSource(reader)) {
            if (const auto size = headerSize(reader)) {
                const qint64 width = size->width();
                const qint64 height = size->height();
                if (width * height > pixelBudget) {
                    qCCritical(log::projects, "Refusing to decode an image of %lld×%lld pixels",
                               static_cast<long long>(width), static_cast<long long>(height));
                    return std::nullopt;
                }
                const double longer = double(std::max(width, height));
                // NaN and sides below one pixel give no image.
                if (!(largestSide >= 1))
                    return std::nullopt;
                const int maxPixelSize = int(std::min(longer, largestSide));
                const QSize wanted = maxPixelSize < longer ? scaledToLongerSide(*size, maxPixelSize) : *size;
                if (wanted != *size) {
                    if (const auto reduced = exactJpegReduction(reader, *size, wanted))
                        reader.setScaledSize(*reduced);
                }
                reader.setAutoTransform(true);
                reader.setAllocationLimit(allocationLimitMiB(width * height));
                auto image = read(reader);
                if (!image || wanted == *size)
                    return image;
                // Sizes are the file's own until the orientation is applied.
                const QSize target =
                    reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? wanted.transposed() : wanted;
                if (image->size() == target)
                    return image;
                QImage shrunk = ImageScaling::scaled(*image, target);
                if (shrunk.isNull())
                    return std::nullopt;
                return shrunk;
            }
            // A bitmap whose header gives no size is not decoded blind:
            // without a size the budget cannot be kept.
            return std::nullopt;
        }
    }

    // Not a bitmap: a vector image is drawn at min(largest side ÷ longer side, 1)
    // of its own size, a PDF as its first page. The whole document is read
    // to draw it, so never more than the library takes.
    if (file->size() > kMaximumFileSize || !file->seek(0))
        return std::nullopt;
    if (file->peek(4) == "%PDF")
        return PdfRenderer::renderFirstPage(file->readAll(), largestSide);
    QImageReader reader(file.get());
    reader.setDecideFormatFromContent(true);
    const auto type = reader.canRead() ? typeOfReaderFormat(reader.format()) : std::nullopt;
    if (!type || *type != ImageType::svg)
        return std::nullopt;
    const QSize natural = reader.size();
    if (natural.width() <= 0 || natural.height() <= 0 || !(largestSide > 0))
        return std::nullopt;
    const double scale = std::min(largestSide / double(std::max(natural.width(), natural.height())), 1.0);
    const QSize target(std::max(1, int(std::lround(natural.width() * scale))),
                       std::max(1, int(std::lround(natural.height() * scale))));
    reader.setScaledSize(target);
    return read(reader);
}

}  // namespace rendivo
