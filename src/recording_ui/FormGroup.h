#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace rendivo {

// One row of the New Recording form: its label in a 180 px column, then its
// controls 10 px apart pushed to the leading side; at least 28 px tall.
class FormRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLabelWidth = 180;
    static constexpr int kLabelGap = 12;
    static constexpr int kControlSpacing = 10;
    static constexpr int kMinimumHeight = 28;

    explicit FormRow(const QString& label, QWidget* parent = nullptr);

    // Adds a control after the others; the row takes ownership.
    void addControl(QWidget* control);
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
    QHBoxLayout* m_controls;
};

// A line of explanation under a row, lined up with the row's controls
// (indented 192 px) and pulled 4 px up towards it.
class FormHint : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIndent = FormRow::kLabelWidth + FormRow::kLabelGap;
    static constexpr int kPullUp = 4;

    explicit FormHint(const QString& text, QWidget* parent = nullptr);
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
};

// A titled group of rows and hints, rows 12 px apart. Each item carries its
// own gap above it, so a hidden row or hint leaves no hole.
class FormGroup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowSpacing = 12;

    explicit FormGroup(const QString& title, QWidget* parent = nullptr);

    FormRow* addRow(const QString& label);
    FormHint* addHint(const QString& text);
    QLabel* title() const { return m_title; }

private:
    void addItem(QWidget* item, int gapAbove);

    QLabel* m_title;
    QVBoxLayout* m_layout;
};

}  // namespace rendivo
