#pragma once

// The editor's inspector column. For now an empty panel: the tabs and
// their controls come with the inspector views, which replace this class
// under the same constructor. The screen gives it its width (300 to 400
// px). GUI thread; the models outlive the view.

#include <QFrame>

namespace rendivo {

class AppModel;
class EditorModel;

class InspectorView : public QFrame {
    Q_OBJECT
public:
    InspectorView(EditorModel& editor, AppModel& app, QWidget* parent = nullptr);
};

}  // namespace rendivo
