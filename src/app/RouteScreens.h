#pragma once

#include "storage/ProjectStore.h"

#include <functional>

class QWidget;

namespace rendivo {

class AppModel;

// The screens of the routes that later subsystems build, handed to the root
// view by the entry so that this folder never depends on theirs. A factory
// left empty gives the route a plain placeholder. Each call makes a new
// screen; the root view owns it.
struct RouteScreens {
    std::function<QWidget*(AppModel& model)> home;
    std::function<QWidget*(AppModel& model)> newRecording;
    std::function<QWidget*(AppModel& model)> permissions;
    std::function<QWidget*(AppModel& model, const ProjectStore::Entry& entry)> editor;
};

}  // namespace rendivo
