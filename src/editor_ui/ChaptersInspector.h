#pragma once

// The Chapters tab of the inspector: "Add chapter at playhead", the
// chapters with their times and editable titles, the take's script with
// its cue count, and the retake and mistake markers with the decision taken
// for each. Rows are kept by id and updated in place when the project
// changes, so a title being typed keeps its text and its focus; the tab
// keeps no state of its own. GUI thread; the model outlives the view.

#include "model/Chapter.h"
#include "model/RetakeMarker.h"

#include <QUuid>
#include <QWidget>

#include <map>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace rendivo {

class EditorModel;
class InspectorGroup;
class Note;
class ScriptEditor;

// One chapter: its time (a click moves the playhead there), its title field
// and its delete button. The field is filled once, when the row is made;
// every edit that makes it differ from the chapter's title, and Return in
// any case, renames the chapter.
class ChapterRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimeBoxWidth = 40;

    ChapterRow(EditorModel& editor, const Chapter& chapter, QWidget* parent = nullptr);

    // The chapter as the project holds it now; the field keeps its text.
    void setChapter(const Chapter& chapter);
    const Chapter& chapter() const { return m_chapter; }

    QToolButton* timeButton() const { return m_time; }
    QLineEdit* titleField() const { return m_title; }
    QToolButton* deleteButton() const { return m_delete; }

private:
    EditorModel& m_editor;
    Chapter m_chapter;
    QToolButton* m_time = nullptr;
    QLineEdit* m_title = nullptr;
    QToolButton* m_delete = nullptr;
};

// One retake or mistake marker: icon, time, what was decided, delete.
class RetakeRow : public QWidget {
    Q_OBJECT
public:
    RetakeRow(EditorModel& editor, const RetakeMarker& marker, QWidget* parent = nullptr);

    void setMarker(const RetakeMarker& marker);
    const RetakeMarker& marker() const { return m_marker; }

    QLabel* iconLabel() const { return m_icon; }
    QToolButton* timeButton() const { return m_time; }
    QLabel* statusLabel() const { return m_status; }
    QToolButton* deleteButton() const { return m_delete; }

private:
    EditorModel& m_editor;
    RetakeMarker m_marker;
    QLabel* m_icon = nullptr;
    QToolButton* m_time = nullptr;
    QLabel* m_status = nullptr;
    QToolButton* m_delete = nullptr;
};

class ChaptersInspector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChapterSpacing = 8;

    explicit ChaptersInspector(EditorModel& editor, QWidget* parent = nullptr);

    QToolButton* addButton() const { return m_add; }
    Note* emptyNote() const { return m_empty; }
    QWidget* chapterList() const { return m_list; }
    // The chapter rows, top to bottom.
    std::vector<ChapterRow*> chapterRows() const;
    ChapterRow* chapterRow(QUuid id) const;
    // None while the project has no script.
    InspectorGroup* scriptGroup() const { return m_script; }
    ScriptEditor* scriptEditor() const { return m_scriptEditor; }
    // None while the project has no retake or mistake marker.
    InspectorGroup* retakesGroup() const { return m_retakes; }
    std::vector<RetakeRow*> retakeRows() const;

private:
    void showProject();
    void showScript();
    void showRetakes();

    EditorModel& m_editor;
    QVBoxLayout* m_column = nullptr;
    QToolButton* m_add = nullptr;
    Note* m_empty = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    std::map<QUuid, ChapterRow*> m_chapterRows;
    InspectorGroup* m_script = nullptr;
    ScriptEditor* m_scriptEditor = nullptr;
    InspectorGroup* m_retakes = nullptr;
    std::map<QUuid, RetakeRow*> m_retakeRows;
};

}  // namespace rendivo
