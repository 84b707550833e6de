#pragma once

// The editor's inspector column: the tab bar over the editor model's
// selected tab, a divider, and a scroll area with the header row (the
// tab's title; on Suggestions the pending count on an accent capsule) and
// the selected tab's content, made anew whenever the tab changes so that
// its groups start at their initial state again. The screen gives it its
// width (300 to 400 px). GUI thread; the models outlive the view.

#include "editor/InspectorTab.h"

#include <QFrame>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace rendivo {

class AppModel;
class EditorModel;
class RendivoSegmentedControl;

class InspectorView : public QFrame {
    Q_OBJECT
public:
    static constexpr int kTabBarSidePadding = 14;
    static constexpr int kTabBarVerticalPadding = 10;
    static constexpr int kColumnPadding = 16;
    static constexpr int kColumnSpacing = 18;

    InspectorView(EditorModel& editor, AppModel& app, QWidget* parent = nullptr);

    static QString tabTitle(InspectorTab tab);
    static QString tabSymbol(InspectorTab tab);

    RendivoSegmentedControl* tabBar() const { return m_tabBar; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* badge() const { return m_badge; }
    // The selected tab's content; replaced at every change of tab.
    QWidget* tabContent() const { return m_content; }

private:
    void showTab();
    void updateBadge();

    EditorModel& m_editor;
    RendivoSegmentedControl* m_tabBar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_badge = nullptr;
    QWidget* m_content = nullptr;
};

}  // namespace rendivo
