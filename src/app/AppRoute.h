#pragma once

#include <QMetaType>
#include <QUuid>

namespace rendivo {

// The screen the main window shows. Two editor routes are equal when their
// project ids are; any other two when their cases are.
class AppRoute {
public:
    enum class Case { editor, home, newRecording, permissions };

    AppRoute() = default;
    static AppRoute editor(const QUuid& projectID) { return AppRoute(Case::editor, projectID); }
    static AppRoute home() { return AppRoute(Case::home, {}); }
    static AppRoute newRecording() { return AppRoute(Case::newRecording, {}); }
    static AppRoute permissions() { return AppRoute(Case::permissions, {}); }

    Case kind() const { return m_case; }
    bool is(Case c) const { return m_case == c; }
    // The project of an editor route; null for every other case.
    const QUuid& projectID() const { return m_projectID; }

    bool operator==(const AppRoute&) const = default;

private:
    AppRoute(Case c, const QUuid& projectID) : m_case(c), m_projectID(projectID) {}

    Case m_case = Case::home;
    QUuid m_projectID;
};

// The pages of the settings window, in tab order.
enum class SettingsTab { recording, effects, exporting, storage, shortcuts, assistant, presets };

}  // namespace rendivo

Q_DECLARE_METATYPE(rendivo::AppRoute)
