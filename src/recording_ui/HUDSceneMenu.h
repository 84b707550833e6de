#pragma once

#include "model/HotKey.h"

#include <QAbstractButton>

#include <optional>

class QMenu;

namespace rendivo {

class RecordingCoordinator;

// The bar's scene menu: a label with the active scene (in the full form its
// number in an accent badge and its name, "Scenes" before the first; in the
// compact form "S" and the number) that opens a menu with one item per
// scene, "<n>  <name>" with the scene's shortcut and a check mark on the
// active one; choosing an item has the coordinator activate that scene.
// Hidden while the take has no scenes. The label follows the coordinator's
// scenes and scene switches; the items are made as the menu opens. The coordinator must outlive it.
// GUI thread.
class HUDSceneMenu : public QAbstractButton {
    Q_OBJECT
public:
    enum class Form { compact, full };

    // `keyNamer` names the keys of the scenes' shortcuts (the keyboard layout's).
    HUDSceneMenu(RecordingCoordinator& coordinator, Form form, HotKey::LayoutKeyName keyNamer = {},
                 QWidget* parent = nullptr);

    // The active scene's name, or "Scenes".
    QString title() const;
    // The active scene's 1-based number; none without a director or an active scene.
    std::optional<int> number() const;
    // The label's text: the title (full) or "S" with the number (compact).
    QString labelText() const;
    // The label's text as drawn: elided only where it passes the form's width limit.
    QString shownText() const;
    // Whether the label shows the number badge (full form with a number).
    bool showsBadge() const { return m_form == Form::full && number().has_value(); }
    // The menu the label opens; its items are made each time it opens.
    QMenu* menu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildItems();
    QFont textFont() const;
    int textWidth() const;

    RecordingCoordinator& m_coordinator;
    Form m_form;
    HotKey::LayoutKeyName m_keyNamer;
    QMenu* m_menu;
};

}  // namespace rendivo
