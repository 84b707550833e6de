#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace rendivo {

class AssetLibrary;

// Runs a file picker and answers the chosen files (none when cancelled).
using ChooseImageFiles = std::function<QStringList(QWidget* parent)>;

// The picker's filter: the image types this computer can import.
QString imageImportNameFilter();

// The one way the screens add images to the library: a modal picker of
// several files and no folders ("Add to Library"), then the import of what
// was chosen; a cancelled picker changes nothing. `choose` stands in for the
// standard picker when given. GUI thread.
void presentImageImportPanel(AssetLibrary& library, QWidget* parent, const ChooseImageFiles& choose = {});

}  // namespace rendivo
