#pragma once

#include "model/HotKeyAction.h"

#include <QWidget>

#include <map>

namespace rendivo {

class AppModel;
class DesktopServices;
class ShortcutRecorderView;

// The Shortcuts page of the settings window: one recorder per recording
// action, bound to the action's stored shortcut (its default when none is
// stored), and "Restore Defaults". Every change is saved and the shortcuts
// are registered again at once.
class ShortcutsSettingsTab : public QWidget {
    Q_OBJECT
public:
    ShortcutsSettingsTab(AppModel& model, DesktopServices& desktop, QWidget* parent = nullptr);

    ShortcutRecorderView* recorder(HotKeyAction action) const { return m_recorders.at(action); }

    void restoreDefaults();

private:
    AppModel& m_model;
    std::map<HotKeyAction, ShortcutRecorderView*> m_recorders;
};

}  // namespace rendivo
