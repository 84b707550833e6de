/*
 * Turns tool and pointer-style enumerators into display text by scanning the constexpr tables in
 * order, and formats opacities as whole percentages.
 */
#include "model/AnnotationPresets.h"

namespace rendivo::AnnotationPresets {

QString title(AnnotationTool tool) {
    for (const ToolInfo& info : tools)
        if (info.tool == tool)
            return QString::fromUtf8(info.title);
    // An enumerator with no table entry gives an empty string instead of failing.
    return {};
}

QString symbol(AnnotationTool tool) {
    for (const ToolInfo& info : tools)
        if (info.tool == tool)
            return QString::fromUtf8(info.symbol);
    return {};
}

QString pointerStyleLabel(PointerStyle style) {
    for (const PointerStyleInfo& info : pointerStyles)
        if (info.style == style)
            return QString::fromUtf8(info.label);
    // Same empty-string fallback as the tool lookups.
    return {};
}

QString opacityLabel(double opacity) {
    return QString::asprintf("%lld%%", static_cast<long long>(opacity * 100));
}

}  // namespace rendivo::AnnotationPresets
