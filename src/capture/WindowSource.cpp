/*
 * Builds a window's label from its application name and title, and pairs it with the id as a
 * capture selection.
 */
#include "capture/WindowSource.h"

namespace rendivo {

QString WindowSource::displayName() const {
    if (title.isEmpty())
        return applicationName;
    return applicationName + QStringLiteral(" — ") + title;
}

CaptureSourceSelection WindowSource::selection() const { return CaptureSourceSelection::window(id, displayName()); }

}  // namespace rendivo
