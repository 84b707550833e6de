#include "app/MenuScrolling.h"

#include <QMenu>

namespace rendivo {

void scrollWhenTallerThanScreen(QMenu& menu) {
    // The style hint only: the menu keeps the application style's look.
    menu.setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));
}

}  // namespace rendivo
