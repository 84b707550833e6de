/*
 * Builds a QRegion covering an image's non-transparent pixels, optionally grown by one pixel in
 * every direction, diagonals included. Each row is first grown sideways, and then rows are merged
 * with their neighbours, which together give the full one-pixel growth. Each row is split into
 * runs of covered pixels; consecutive rows with identical runs form one band of rectangles.
 * flattenForOpaqueWindow separately turns premultiplied pixels either fully opaque or fully clear.
 */
#include "annotation/PaintedShape.h"

#include <QImage>

#include <algorithm>
#include <vector>

namespace rendivo {

namespace {

using ShapeRuns = std::vector<std::pair<int, int>>;  // [start, end) of each run

// Whether each pixel of a row is painted, or lies next to one that is.
void markGrownRow(const QImage& image, int y, std::vector<unsigned char>& row, int grow) {
    const int width = image.width();
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
        // Any non-zero alpha counts as painted, however faint.
        if (qAlpha(pixels[x]) == 0)
            continue;
        // With grow 1 this marks x-1, x and x+1, clamped at the row's ends; with grow 0 all three
        // writes land on x.
        row[size_t(std::max(x - grow, 0))] = 1;
        row[size_t(x)] = 1;
        row[size_t(std::min(x + grow, width - 1))] = 1;
    }
}

ShapeRuns shapeRunsOf(const std::vector<unsigned char>& row) {
    ShapeRuns runs;
    const int width = int(row.size());
    // For example, the row 0 1 1 0 1 yields the runs [1, 3) and [4, 5).
    for (int x = 0; x < width;) {
        if (!row[size_t(x)]) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < width && row[size_t(x)])
            ++x;
        runs.emplace_back(start, x);
    }
    return runs;
}

}  // namespace

QRegion paintedShape(const QImage& source, ShapeEdge edge) {
    if (source.isNull())
        return {};
    // Other formats are converted so that each scan line can be read as QRgb values with alpha
    // available through qAlpha.
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_ARGB32
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int height = image.height();
    const int grow = edge == ShapeEdge::grown ? 1 : 0;
    // Rows grown sideways first; a row of the shape is its own and its two
    // neighbours' grown rows together.
    std::vector<std::vector<unsigned char>> grown(size_t(height), std::vector<unsigned char>(size_t(width), 0));
    std::vector<bool> any(size_t(height), false);
    for (int y = 0; y < height; ++y) {
        markGrownRow(image, y, grown[size_t(y)], grow);
        // Rows with no paint are flagged here so that the band pass can skip rows far from any
        // paint.
        any[size_t(y)] = std::find(grown[size_t(y)].begin(), grown[size_t(y)].end(), 1) != grown[size_t(y)].end();
    }
    std::vector<QRect> rects;
    ShapeRuns bandRuns;
    int bandTop = 0;
    const auto closeBand = [&](int bottom) {
        for (const auto& [start, end] : bandRuns)
            rects.emplace_back(start, bandTop, end - start, bottom - bandTop);
    };
    std::vector<unsigned char> row(static_cast<size_t>(width), 0);
    for (int y = 0; y < height; ++y) {
        ShapeRuns runs;
        // A row is scanned when it, or with growth either neighbour, holds paint; otherwise its
        // runs stay empty.
        if (any[size_t(y)] || (grow && y > 0 && any[size_t(y - 1)]) || (grow && y + 1 < height && any[size_t(y + 1)])) {
            std::fill(row.begin(), row.end(), 0);
            for (int dy = -grow; dy <= grow; ++dy) {
                const int from = y + dy;
                if (from < 0 || from >= height || !any[size_t(from)])
                    continue;
                const std::vector<unsigned char>& other = grown[size_t(from)];
                for (int x = 0; x < width; ++x)
                    row[size_t(x)] |= other[size_t(x)];
            }
            runs = shapeRunsOf(row);
        }
        // A change in runs closes the band above at y; empty runs produce no rectangles, so blank
        // stretches cost nothing.
        if (runs != bandRuns) {
            closeBand(y);
            bandRuns = std::move(runs);
            bandTop = y;
        }
    }
    // Closes the last band at the image's bottom edge.
    closeBand(height);
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return region;
}

void flattenForOpaqueWindow(QImage& image) {
    // Images in any other format are left untouched.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = pixels[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 255)
                continue;
            // Pixels under half alpha become fully clear; the rest are un-premultiplied and made
            // opaque, so, for example, premultiplied (64, 0, 0) at alpha 128 becomes (127, 0, 0)
            // at alpha 255.
            pixels[x] = alpha < 128 ? 0 : qRgb(qRed(pixel) * 255 / alpha, qGreen(pixel) * 255 / alpha,
                                              qBlue(pixel) * 255 / alpha);
        }
    }
}

}  // namespace rendivo
