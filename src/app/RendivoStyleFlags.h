#pragma once

namespace rendivo {

// The two accessibility settings the style follows. The Linux desktop hands
// neither to Qt, so they are the application's own, off by default: with
// increased contrast buttons, segmented controls and cards gain borders and
// borders take the secondary-text colour; with reduced transparency
// translucent surfaces are drawn opaque. Setting one repaints every widget.
// GUI thread.
class RendivoStyleFlags {
public:
    static bool increasedContrast();
    static void setIncreasedContrast(bool on);
    static bool reducedTransparency();
    static void setReducedTransparency(bool on);
};

}  // namespace rendivo
