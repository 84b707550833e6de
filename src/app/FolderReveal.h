#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace rendivo {

class DesktopServices;

enum class RevealedItem { file, folder };

// Shows `path` in the desktop's file manager. Where nothing on the desktop
// can show it, a window-modal alert over `parent` says so and names the
// folder (a file's own folder), so that the user can go there by hand: a
// click that does nothing would leave them guessing. `where` is the alert's
// second line, with "%1" for the folder; empty for the general one.
// Answers the alert when one was opened. GUI thread.
QMessageBox* revealInFolder(DesktopServices& desktop, const QString& path, RevealedItem item, QWidget* parent,
                            const QString& where = {});

}  // namespace rendivo
