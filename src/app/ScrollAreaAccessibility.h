#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace rendivo {

// The toolkit's accessible interface of a scroll area (Qt 6.4) answers a
// child by index without looking at the index: it reads its list of
// children (the viewport, the containers of the scroll bars on show, the
// corner widget on show) at whatever index it is given. A screen reader
// counts an object's children, then asks for them one by one, and the
// application's events run between its requests; when a scroll bar hides
// in between (the content got shorter, the window was hidden, the screen
// is being replaced), the reader asks for an index that no longer exists
// and the toolkit reads past its list: a crash.
//
// This factory gives every scroll area that would get the toolkit's scroll
// area interface one with the same role, names, state and children in the
// same order, that answers no child for an index that does not exist.
// Item views and text fields keep the toolkit's own interfaces: the toolkit
// answers for them at their own class names, before the walk up the class
// hierarchy reaches the scroll area's.
QAccessibleInterface* scrollAreaAccessible(const QString& className, QObject* object);

// Installs the factory above once. Call after the QApplication is made:
// the toolkit installs its own factory then, and the factory installed
// last is asked first. GUI thread.
void installScrollAreaAccessibility();

}  // namespace rendivo
