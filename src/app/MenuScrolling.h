#pragma once

class QMenu;

namespace rendivo {

// A menu that lists a person's data (scenes, folders) can be taller than
// the screen. The desktop style lays such a menu out in further columns,
// which run past the screen's side with long names; this menu and its
// submenus scroll instead, within the screen's height, by the keys, the
// wheel and the scroll arrows at their edges.
void scrollWhenTallerThanScreen(QMenu& menu);

}  // namespace rendivo
