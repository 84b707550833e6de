#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace rendivo {

// A plain text editor for a take's script, with a menu that inserts cue
// templates at the cursor. It owns no text: every edit, typed or inserted,
// goes to the binding's setter, and `refresh` shows what the getter holds
// now (leaving the editor alone when it already shows that). GUI thread.
class ScriptEditor : public QWidget {
    Q_OBJECT
public:
    struct Binding {
        std::function<QString()> get;
        std::function<void(const QString&)> set;
    };

    static constexpr int kMinimumEditorHeight = 110;

    ScriptEditor(Binding text, const QStringList& cueTemplates, QWidget* parent = nullptr);

    // Shows the bound text.
    void refresh();
    // Puts `cue` at the cursor, replacing a selection, and leaves the cursor after it.
    void insertCue(const QString& cue);

    QPlainTextEdit* editor() const { return m_editor; }
    QMenu* insertMenu() const { return m_menu; }

private:
    Binding m_text;
    QPlainTextEdit* m_editor;
    QToolButton* m_insert;
    QMenu* m_menu;
    bool m_refreshing = false;
};

}  // namespace rendivo
