#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace rendivo {

// Draws the first page of a PDF document into a bitmap: the stand-in for the
// platform's general image class, which shows a PDF as the image of its first
// page. The page is drawn at min(largest side ÷ longer side, 1) of its size
// in points, on a transparent background. Poppler stays out of this header.
//
// Stateless; may run on any thread.
class PdfRenderer {
public:
    PdfRenderer() = delete;

    // Absent when the data is no PDF, is locked, has no page or no size.
    static std::optional<QImage> renderFirstPage(const QByteArray& document, double largestSide);
};

}  // namespace rendivo
