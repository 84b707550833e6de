#pragma once

#include "editor_ui/SourceMarkerCluster.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace rendivo {

class EditorModel;

// One change in the details popover: what was captured, when, and a field
// to name the source, which renames it at every edit; "Go to" jumps there
// and closes the popover. The field keeps its own text: a rename that
// comes back from the model updates the labels, never what is being typed.
class SourceChangeRow : public QWidget {
    Q_OBJECT
public:
    SourceChangeRow(EditorModel& editor, const CaptureSourceChange& change, std::function<void()> dismiss,
                    QWidget* parent = nullptr);

    const CaptureSourceChange& change() const { return m_change; }
    void setChange(const CaptureSourceChange& change);

    QLabel* titleLabel() const { return m_title; }
    QLabel* timeLabel() const { return m_time; }
    // Shown only for a change with both an application and a window title.
    QLabel* windowTitleLabel() const { return m_windowTitle; }
    QLabel* kindLabel() const { return m_kind; }
    QLineEdit* nameField() const { return m_name; }
    QPushButton* goToButton() const { return m_goTo; }

private:
    void showChange();

    EditorModel& m_editor;
    CaptureSourceChange m_change;
    std::function<void()> m_dismiss;
    QLabel* m_title;
    QLabel* m_time;
    QLabel* m_windowTitle;
    QLabel* m_kind;
    QLineEdit* m_name;
    QPushButton* m_goTo;
};

// The popover's content: a heading and one row per change of the cluster,
// with dividers between them.
class SourceChangeDetails : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 250;

    SourceChangeDetails(EditorModel& editor, const SourceMarkerCluster& cluster, std::function<void()> dismiss,
                        QWidget* parent = nullptr);

    // The same changes update their rows in place; other changes rebuild them.
    void setCluster(const SourceMarkerCluster& cluster);

    QLabel* heading() const { return m_heading; }
    const std::vector<SourceChangeRow*>& rows() const { return m_rows; }
    // The divider before each row but the first.
    const std::vector<QWidget*>& dividers() const { return m_dividers; }

private:
    void buildRows();

    EditorModel& m_editor;
    SourceMarkerCluster m_cluster;
    std::function<void()> m_dismiss;
    QVBoxLayout* m_column;
    QLabel* m_heading;
    std::vector<SourceChangeRow*> m_rows;
    std::vector<QWidget*> m_dividers;
};

}  // namespace rendivo
