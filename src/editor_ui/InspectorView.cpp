#include "editor_ui/InspectorView.h"

namespace rendivo {

InspectorView::InspectorView(EditorModel&, AppModel&, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("inspector"));
    setFrameShape(QFrame::StyledPanel);
}

}  // namespace rendivo
