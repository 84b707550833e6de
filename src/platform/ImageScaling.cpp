#include "platform/ImageScaling.h"

#include <QColorSpace>
#include <QList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace rendivo {

namespace {

// The source pixels one target pixel covers along one axis, with the part
// of each inside it; the weights of a pixel sum to 1.
struct Footprints {
    struct Span {
        int first = 0;
        int count = 0;
        int offset = 0;  // into weights
    };
    std::vector<Span> spans;
    std::vector<float> weights;
};

Footprints footprints(int sourceLength, int targetLength) {
    Footprints result;
    result.spans.reserve(std::size_t(targetLength));
    const double ratio = double(sourceLength) / double(targetLength);
    for (int t = 0; t < targetLength; ++t) {
        const double begin = t * ratio;
        const double end = std::min(double(sourceLength), (t + 1) * ratio);
        const int first = std::clamp(int(std::floor(begin)), 0, sourceLength - 1);
        const int last = std::clamp(int(std::ceil(end)), first + 1, sourceLength);
        Footprints::Span span{first, 0, int(result.weights.size())};
        for (int s = first; s < last; ++s) {
            const double part = std::min(end, s + 1.0) - std::max(begin, double(s));
            if (part <= 0)
                continue;
            if (span.count == 0)
                span.first = s;
            result.weights.push_back(float(part / (end - begin)));
            ++span.count;
        }
        if (span.count == 0) {  // only where rounding left nothing: the nearest pixel
            result.weights.push_back(1.0f);
            span.count = 1;
        }
        result.spans.push_back(span);
    }
    return result;
}

// One source row averaged along x into `sums` (four floats a target pixel,
// blue green red alpha as the pixel's bytes hold them).
void averageRow(const uchar* line, const Footprints& columns, float* sums) {
    const auto* pixels = reinterpret_cast<const quint32*>(line);
    for (const Footprints::Span& span : columns.spans) {
        const float* weight = columns.weights.data() + span.offset;
        float b = 0, g = 0, r = 0, a = 0;
        for (int k = 0; k < span.count; ++k) {
            const quint32 p = pixels[span.first + k];
            b += weight[k] * float(p & 0xff);
            g += weight[k] * float((p >> 8) & 0xff);
            r += weight[k] * float((p >> 16) & 0xff);
            a += weight[k] * float(p >> 24);
        }
        sums[0] = b;
        sums[1] = g;
        sums[2] = r;
        sums[3] = a;
        sums += 4;
    }
}

quint32 channel(float value) { return quint32(std::clamp(int(value + 0.5f), 0, 255)); }

QImage::Format thirtyTwoBitFormatOf(const QImage& image) {
    return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// Rows [y, y + rows) of `image` converted to `format`: few enough pixels
// that Qt converts them on the calling thread.
QImage convertedBand(const QImage& image, int y, int rows, QImage::Format format, const QList<QRgb>& colors) {
    QImage band(image.constScanLine(y), image.width(), rows, image.bytesPerLine(), image.format());
    if (!colors.isEmpty())
        band.setColorTable(colors);
    return band.convertToFormat(format);
}

int bandRowsFor(int width) { return std::max(1, int(ImageScaling::kUnsplitPixels / width)); }

// The rows of an image in its 32-bit format, converted a band at a time as
// they are asked for (in order, a row at most asked again), so that a large
// image is never held twice.
class ThirtyTwoBitRows {
public:
    ThirtyTwoBitRows(const QImage& image, QImage::Format format)
        : m_image(image), m_format(format), m_direct(image.format() == format), m_colors(image.colorTable()),
          m_bandRows(bandRowsFor(image.width())) {}

    const uchar* row(int y) {
        if (m_direct)
            return m_image.constScanLine(y);
        if (m_band.isNull() || y < m_bandStart || y >= m_bandStart + m_band.height()) {
            m_bandStart = y;
            m_band = convertedBand(m_image, y, std::min(m_bandRows, m_image.height() - y), m_format, m_colors);
            if (m_band.isNull())
                return nullptr;
        }
        return m_band.constScanLine(y - m_bandStart);
    }

private:
    const QImage& m_image;
    const QImage::Format m_format;
    const bool m_direct;
    const QList<QRgb> m_colors;
    const int m_bandRows;
    QImage m_band;
    int m_bandStart = 0;
};

}  // namespace

QImage ImageScaling::toThirtyTwoBit(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage::Format format = thirtyTwoBitFormatOf(image);
    if (image.format() == format)
        return image;
    QImage result(image.size(), format);
    if (result.isNull())
        return {};
    result.setDotsPerMeterX(image.dotsPerMeterX());
    result.setDotsPerMeterY(image.dotsPerMeterY());
    result.setColorSpace(image.colorSpace());
    const QList<QRgb> colors = image.colorTable();
    const int bandRows = bandRowsFor(image.width());
    for (int y = 0; y < image.height(); y += bandRows) {
        const int rows = std::min(bandRows, image.height() - y);
        const QImage converted = convertedBand(image, y, rows, format, colors);
        if (converted.isNull())
            return {};
        for (int row = 0; row < rows; ++row)
            std::memcpy(result.scanLine(y + row), converted.constScanLine(row), std::size_t(image.width()) * 4);
    }
    return result;
}

QImage ImageScaling::scaled(const QImage& image, QSize size) {
    if (image.isNull() || size.isEmpty())
        return {};
    if (image.size() == size)
        return toThirtyTwoBit(image);
    const QImage::Format format = thirtyTwoBitFormatOf(image);
    QImage target(size, format);
    if (target.isNull())
        return {};
    target.setColorSpace(image.colorSpace());
    const bool opaque = format == QImage::Format_RGB32;
    ThirtyTwoBitRows source(image, format);
    const Footprints columns = footprints(image.width(), size.width());
    const Footprints rows = footprints(image.height(), size.height());
    const std::size_t values = std::size_t(size.width()) * 4;
    std::vector<float> row(values);
    std::vector<float> sums(values);
    for (int y = 0; y < size.height(); ++y) {
        const Footprints::Span& span = rows.spans[std::size_t(y)];
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int k = 0; k < span.count; ++k) {
            const uchar* line = source.row(span.first + k);
            if (!line)
                return {};
            averageRow(line, columns, row.data());
            const float weight = rows.weights[std::size_t(span.offset + k)];
            for (std::size_t i = 0; i < values; ++i)
                sums[i] += weight * row[i];
        }
        auto* out = reinterpret_cast<quint32*>(target.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const float* s = sums.data() + std::size_t(x) * 4;
            // An average of premultiplied pixels is premultiplied; the clamp
            // only keeps rounding from lifting a colour over its alpha.
            const quint32 a = opaque ? 255u : channel(s[3]);
            out[x] = (a << 24) | (std::min(channel(s[2]), a) << 16) | (std::min(channel(s[1]), a) << 8) |
                     std::min(channel(s[0]), a);
        }
    }
    return target;
}

}  // namespace rendivo
