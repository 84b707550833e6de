#pragma once

// Helpers of the home screen tests: a project's status by its short name,
// and a menu's action by its text.

#include "model/RecordingProject.h"

#include <QAction>
#include <QMenu>
#include <QString>

namespace rendivo::test {

using Status = RecordingProject::Status;

inline QAction* actionNamed(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

}  // namespace rendivo::test
