#pragma once

#include "editor/ProjectHolder.h"

#include <vector>

namespace rendivo::test {

// A project holder that keeps every assigned step, so a test sees both the
// result and the order of the steps an operation took.
class RecordedProject : public ProjectHolder {
public:
    explicit RecordedProject(RecordingProject project = {}) : m_project(std::move(project)) {}

    const RecordingProject& project() const override { return m_project; }
    void assignProject(RecordingProject project) override {
        m_steps.push_back(project);
        m_project = std::move(project);
    }

    const std::vector<RecordingProject>& steps() const { return m_steps; }
    void clearSteps() { m_steps.clear(); }

private:
    RecordingProject m_project;
    std::vector<RecordingProject> m_steps;
};

}  // namespace rendivo::test
