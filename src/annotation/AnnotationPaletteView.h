#pragma once

#include "model/AnnotationEnumerations.h"
#include "recording_ui/HUDSurface.h"

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QToolButton;

namespace rendivo {

class HUDBarButton;
class LiveAnnotationSession;

// The presenter's tool bar over the live annotations of a take: the common
// tools as buttons, Undo, Clear, a menu of the rarer tools and of colour,
// width, opacity and pointer style, and the way back to the applications
// underneath. It keeps nothing of its own: every highlight, mark and enabled
// state is read from the session whenever one of the session's observed
// properties changes, so changes made by shortcuts, scenes and gestures show
// at once. The overlay owns it; the session must outlive it. Always dark,
// whatever the desktop's colours. GUI thread.
class AnnotationPaletteView : public HUDSurface {
    Q_OBJECT
public:
    AnnotationPaletteView(LiveAnnotationSession& session, std::function<void()> onInteract,
                          QWidget* parent = nullptr);

    QMenu* moreMenu() const { return m_menu; }

private:
    struct MenuItem {
        QAction* action;
        std::function<QString()> symbol;  // the symbol the item shows now
    };

    void addMenuSection(const QString& title);
    void addMenuItem(const QString& text, std::function<QString()> symbol, std::function<void()> choose);
    void refresh();

    LiveAnnotationSession& m_session;
    std::vector<std::pair<HUDBarButton*, AnnotationTool>> m_toolButtons;
    HUDBarButton* m_undo;
    HUDBarButton* m_clear;
    QToolButton* m_more;
    QMenu* m_menu;
    std::vector<MenuItem> m_menuItems;
};

}  // namespace rendivo
