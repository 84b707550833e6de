#pragma once

#include <QRectF>

#include <functional>
#include <vector>

namespace rendivo {

// Where the rows of the prompt column go, in "promptContent" (y grows
// downward from the top of the top inset, x from the area's left edge).
struct PromptColumnLayout {
    double topInset = 0;     // 0.3 H; also where the reading-line marker lies
    double bottomInset = 0;  // 0.7 H
    double rowSpacing = 0;   // between every two neighbouring items, the insets included
    double sideInset = 0;    // on each side of the column
    double innerWidth = 0;   // what rows wrap at
    std::vector<QRectF> rowFrames;
    double columnHeight = 0;   // S: both insets, every row and every spacing
    double contentHeight = 0;  // max(S − H, 0)
};

// The column of an area `height` × `width` at `fontSize`: `rowHeight(i,
// innerWidth)` measures row i of `rowCount`. The side inset is wider with
// the presenter view. Pure.
PromptColumnLayout promptColumnLayout(double height, double width, double fontSize, bool presenterView, int rowCount,
                                      const std::function<double(int row, double innerWidth)>& rowHeight);

}  // namespace rendivo
