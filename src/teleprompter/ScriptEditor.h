#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QPlainTextEdit;

namespace rendivo {

// The editor of a prompter script: the text on a rounded field, a row of
// buttons that append a cue template on a line of its own, and a reminder
// of how cues are written. It owns no text: every edit, typed or inserted,
// goes to the binding's setter once, and `refresh` shows what the getter
// holds now without writing it back. GUI thread.
class ScriptEditor : public QWidget {
    Q_OBJECT
public:
    struct Binding {
        std::function<QString()> get;
        std::function<void(const QString&)> set;
    };

    static constexpr int kMinimumFieldHeight = 160;

    ScriptEditor(Binding text, const QStringList& cueTemplates, QWidget* parent = nullptr);

    // Shows the bound text.
    void refresh();
    // Appends `cue` at the end of the bound text, whatever the cursor.
    void insertCue(const QString& cue);

    QPlainTextEdit* editor() const { return m_editor; }
    // The template buttons, in the order of the templates.
    const QList<QAbstractButton*>& cueButtons() const { return m_cueButtons; }

private:
    Binding m_text;
    QPlainTextEdit* m_editor;
    QList<QAbstractButton*> m_cueButtons;
    bool m_refreshing = false;
};

}  // namespace rendivo
