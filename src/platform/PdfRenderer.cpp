/*
 * Loads a PDF from memory and renders its first page on transparent paper. The page is scaled so
 * its larger side is at most `largestSide` pixels, one pixel a point at most, never enlarged. Any
 * failure along the way returns nullopt.
 */
#include "platform/PdfRenderer.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace rendivo {

std::optional<QImage> PdfRenderer::renderFirstPage(const QByteArray& document, double largestSide) {
    // Also rejects NaN, for which every comparison is false.
    if (!(largestSide > 0))
        return std::nullopt;
    const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(document);
    if (!pdf || pdf->isLocked() || pdf->numPages() < 1)
        return std::nullopt;
    const std::unique_ptr<Poppler::Page> page = pdf->page(0);
    if (!page)
        return std::nullopt;
    const QSizeF points = page->pageSizeF();
    if (!(points.width() > 0) || !(points.height() > 0))
        return std::nullopt;

    // For A4 (595 × 842 points) and largestSide 421, scale is 0.5, giving 298 × 421 pixels. For
    // largestSide 2000, scale stays 1, giving 595 × 842.
    const double scale = std::min(largestSide / std::max(points.width(), points.height()), 1.0);
    const int width = std::max(1, int(std::lround(points.width() * scale)));
    const int height = std::max(1, int(std::lround(points.height() * scale)));
    pdf->setPaperColor(Qt::transparent);
    pdf->setRenderHint(Poppler::Document::Antialiasing);
    pdf->setRenderHint(Poppler::Document::TextAntialiasing);
    // 72 points an inch: the resolution that gives `scale` pixels a point.
    const double dpi = 72.0 * scale;
    // Renders the region from (0, 0) of the computed size at the scaled resolution, with the hints
    // set above.
    const QImage image = page->renderToImage(dpi, dpi, 0, 0, width, height);
    if (image.isNull())
        return std::nullopt;
    return image;
}

}  // namespace rendivo
