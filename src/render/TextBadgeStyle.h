#pragma once

#include <QFont>

namespace rendivo {

// How one kind of text badge (captions, pressed keys) looks; the caller
// chooses the values.
struct TextBadgeStyle {
    // The desktop's general font, or a rounded family of it.
    enum class Design { standard, rounded };

    double fontSize = 16;                     // output pixels
    QFont::Weight weight = QFont::DemiBold;   // DemiBold for semibold, Bold for bold
    double maxWidth = 600;                    // largest badge width, margins included
    double inset = 12;                        // horizontal margin; the vertical one is 0.65 × inset
    double cornerRadius = 8;
    double backgroundOpacity = 0.7;           // of the black background
    Design design = Design::standard;

    bool operator==(const TextBadgeStyle&) const = default;
};

}  // namespace rendivo
