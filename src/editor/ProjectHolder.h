#pragma once

#include "model/RecordingProject.h"

namespace rendivo {

// Where an editing operation reads the open project and stores each step of
// its change. The editor model stores through its observable setter, so that
// every step runs the change handling (autosave, rebuild, refresh); tests
// hand in a plain holder that keeps the steps.
class ProjectHolder {
public:
    virtual ~ProjectHolder() = default;
    virtual const RecordingProject& project() const = 0;
    virtual void assignProject(RecordingProject project) = 0;
};

}  // namespace rendivo
