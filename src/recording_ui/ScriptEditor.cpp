/*
 * Builds the script editor: a toolbar with an "Insert Cue" menu above a plain text box whose edits
 * go straight to the binding's setter. The constructor fills the box through `refresh`, and
 * `m_refreshing` marks those fills so that the text taken from the getter is not written back
 * through the setter.
 */
#include "recording_ui/ScriptEditor.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace rendivo {

ScriptEditor::ScriptEditor(Binding text, const QStringList& cueTemplates, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    m_insert = new QToolButton(this);
    m_insert->setObjectName(QStringLiteral("insertCue"));
    m_insert->setText(QStringLiteral("Insert Cue"));
    m_insert->setPopupMode(QToolButton::InstantPopup);
    m_insert->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_menu = new QMenu(m_insert);
    m_menu->setObjectName(QStringLiteral("cueMenu"));
    for (const QString& cue : cueTemplates) {
        QAction* action = m_menu->addAction(cue);
        // `cue` is captured by value, so each action inserts its own template after the loop's
        // variable is gone.
        connect(action, &QAction::triggered, this, [this, cue] { insertCue(cue); });
    }
    m_insert->setMenu(m_menu);
    bar->addWidget(m_insert);
    bar->addStretch(1);
    layout->addLayout(bar);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("scriptText"));
    m_editor->setAccessibleName(QStringLiteral("Script"));
    m_editor->setMinimumHeight(kMinimumEditorHeight);
    m_editor->setTabChangesFocus(true);
    layout->addWidget(m_editor);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // `setPlainText` in `refresh` also emits textChanged; without this guard, showing the
        // getter's text would push it back through the setter.
        if (!m_refreshing)
            m_text.set(m_editor->toPlainText());
    });
    refresh();
}

void ScriptEditor::refresh() {
    const QString text = m_text.get();
    // Equal text returns early, so the cursor and undo history (which `setPlainText` resets)
    // survive when the bound text already matches the box.
    if (m_editor->toPlainText() == text)
        return;
    m_refreshing = true;
    m_editor->setPlainText(text);
    m_editor->moveCursor(QTextCursor::End);
    m_refreshing = false;
}

void ScriptEditor::insertCue(const QString& cue) {
    QTextCursor cursor = m_editor->textCursor();
    // The edit block makes one insertion one undo step; its textChanged reaches the setter because
    // `m_refreshing` is false here.
    cursor.beginEditBlock();
    cursor.insertText(cue);
    cursor.endEditBlock();
    m_editor->setTextCursor(cursor);
    // Gives focus back to the box after the menu took it, so typing continues after the cue.
    m_editor->setFocus(Qt::OtherFocusReason);
}

}  // namespace rendivo
