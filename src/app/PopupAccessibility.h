#pragma once

class QWidget;

namespace rendivo {

// Menus and popovers are windows of their own, and the toolkit's
// accessibility lists them neither among the application's windows nor
// among their opener's children: a screen reader walking the tree never
// meets them. A button marked here lists each popup it owns (a menu or a
// popover that is a child object of it) among its children while the popup
// is open, says whether it is open, and the popup names the button as its
// parent; a menu lists its items, and each item its submenu. Mark the
// button before anything asks for its accessible interface (setting its
// accessible name does). GUI thread.
void makePopupsAccessible(QWidget& opener);

}  // namespace rendivo
