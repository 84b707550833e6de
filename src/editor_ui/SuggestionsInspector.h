#pragma once

// The Suggestions tab of the inspector: the header line with the spinner
// and "Re-run analysis", one group per kind that has pending or applied
// suggestions (in the kinds' order), the empty state, and the "Ignored"
// group. Groups and rows are kept by kind and by suggestion id and updated
// in place when the project changes, so a chapter title being typed keeps
// its text and its focus; a row is made anew only when it is shown anew.
// GUI thread; the model outlives the view.

#include "model/EditSuggestion.h"

#include <QUuid>
#include <QWidget>

#include <map>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace rendivo {

class BusyIndicator;
class EditorModel;
class InspectorGroup;

// One suggestion: its title (an editable chapter title for a suggested
// chapter), its time, its detail and the actions its status allows.
class SuggestionRow : public QWidget {
    Q_OBJECT
public:
    SuggestionRow(EditorModel& editor, const EditSuggestion& suggestion, QWidget* parent = nullptr);

    // Shows the suggestion's new state; the chapter title field keeps what
    // is typed in it.
    void setSuggestion(const EditSuggestion& suggestion);
    const EditSuggestion& suggestion() const { return m_suggestion; }

    // The chapter title field, none for other kinds; the title otherwise.
    QLineEdit* titleField() const { return m_field; }
    QLabel* titleLabel() const { return m_title; }
    QToolButton* timeButton() const { return m_time; }
    QLabel* detailLabel() const { return m_detail; }
    // The action buttons shown now, left to right, by their texts.
    QStringList actionTitles() const;
    // The shown action button with `text`, else none.
    QToolButton* action(const QString& text) const;

private:
    EditorModel& m_editor;
    EditSuggestion m_suggestion;
    QLineEdit* m_field = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_time = nullptr;
    QLabel* m_detail = nullptr;
    QWidget* m_applied = nullptr;
    std::vector<QToolButton*> m_actions;
};

class SuggestionsInspector : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionsInspector(EditorModel& editor, QWidget* parent = nullptr);

    QLabel* headerLabel() const { return m_header; }
    BusyIndicator* spinner() const { return m_spinner; }
    QToolButton* rerunButton() const { return m_rerun; }
    QWidget* emptyState() const { return m_empty; }
    // The group of a kind, none when it has no pending or applied suggestion.
    InspectorGroup* group(EditSuggestion::Kind kind) const;
    // The group's bulk button (shown from two pending on).
    QToolButton* bulkButton(EditSuggestion::Kind kind) const;
    InspectorGroup* ignoredGroup() const { return m_ignored; }
    SuggestionRow* row(QUuid id) const;

private:
    struct KindGroup {
        InspectorGroup* group = nullptr;
        QToolButton* bulk = nullptr;
        std::map<QUuid, SuggestionRow*> rows;
    };

    void showProject();
    // The rows in the order they are shown.
    std::vector<SuggestionRow*> shownRows() const;
    // The row that has the keyboard's focus and its place among the shown
    // rows, with the text of the focused action; none when the focus is
    // elsewhere.
    struct FocusedRow {
        SuggestionRow* row = nullptr;
        std::size_t place = 0;
        QString action;
    };
    FocusedRow focusedRow() const;
    void keepFocusInList(const FocusedRow& before);
    void showKind(EditSuggestion::Kind kind, const std::vector<const EditSuggestion*>& shown);
    void showIgnored(const std::vector<const EditSuggestion*>& ignored);
    int insertionIndex(EditSuggestion::Kind kind) const;

    EditorModel& m_editor;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_header = nullptr;
    BusyIndicator* m_spinner = nullptr;
    QToolButton* m_rerun = nullptr;
    QWidget* m_empty = nullptr;
    std::map<EditSuggestion::Kind, KindGroup> m_groups;
    InspectorGroup* m_ignored = nullptr;
    std::vector<EditSuggestion> m_ignoredShown;
};

}  // namespace rendivo
