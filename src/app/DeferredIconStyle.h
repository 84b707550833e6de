#pragma once

#include <QProxyStyle>

namespace rendivo {

// The application's style, with its standard icons read from their files
// when they are first drawn or measured instead of when they are asked for.
// Qt's widgets ask for several at construction that are hidden until
// needed: the overflow buttons of every menu bar and tool bar, a search
// field's clear button. Reading the first of them loads every image format
// plugin to identify the file, which cost the main window's first frame
// more than its own widgets did. An icon drawn shows the same pixels as the
// base style's. GUI thread, like every style.
class DeferredIconStyle : public QProxyStyle {
public:
    // Takes `base` over; when none is given, the platform's default style.
    explicit DeferredIconStyle(QStyle* base = nullptr);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace rendivo
