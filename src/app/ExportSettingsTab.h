#pragma once

#include <QWidget>

namespace rendivo {

class AppModel;

// The Export page of the settings window: the default codec, resolution and
// frame rate of an export, in the words of the export sheet.
class ExportSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit ExportSettingsTab(AppModel& model, QWidget* parent = nullptr);
};

}  // namespace rendivo
