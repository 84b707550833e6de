#pragma once

// The detail editor of the selected recorded mark: colour swatches and
// "Restore", width, opacity, appear and disappear times, the text of a text
// mark, and the move and size steps. Each change is made on the item as it
// was when the editor was last built and handed to the editor model as one
// item update; the group builds the editor again (`rebuild`) after every
// change of the document, so the next change starts from fresh values.
// The text field only shows and reports: the group owns the text being
// edited. GUI thread; the model outlives the view.

#include "model/LiveAnnotationItem.h"

#include <QWidget>

#include <array>
#include <functional>

class QAbstractButton;
class QLineEdit;
class QToolButton;

namespace rendivo {

class EditorModel;
class LabeledSlider;

class AnnotationDetailEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 8;
    static constexpr int kSpacing = 8;
    static constexpr double kMoveStep = 0.01;
    static constexpr double kShrinkFactor = 0.9;
    static constexpr double kGrowFactor = 1.1;
    // A disappear time this close to the end of the take means "until cleared".
    static constexpr double kUntilClearedTolerance = 0.01;

    AnnotationDetailEditor(EditorModel& editor, const LiveAnnotationItem& item, QWidget* parent = nullptr);

    // Shows `item` (the same mark, changed) and works on it from now on.
    void rebuild(const LiveAnnotationItem& item);
    const LiveAnnotationItem& item() const { return m_item; }

    // Swatches in the order of the colour presets.
    const std::array<QAbstractButton*, 6>& swatches() const { return m_swatches; }
    QToolButton* restoreButton() const { return m_restore; }
    LabeledSlider* widthSlider() const { return m_width; }
    LabeledSlider* opacitySlider() const { return m_opacity; }
    LabeledSlider* appearSlider() const { return m_appear; }
    LabeledSlider* disappearSlider() const { return m_disappear; }
    // None for marks other than text.
    QLineEdit* textField() const { return m_text; }
    // Left, right, up, down.
    const std::array<QToolButton*, 4>& moveButtons() const { return m_move; }
    QToolButton* shrinkButton() const { return m_shrink; }
    QToolButton* growButton() const { return m_grow; }

    // The item update of a change of the appear / disappear slider to `value`.
    static LiveAnnotationItem appearingAt(const LiveAnnotationItem& item, double value, double duration);
    static LiveAnnotationItem disappearingAt(const LiveAnnotationItem& item, double value, double duration);

signals:
    void textEdited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void change(const std::function<void(LiveAnnotationItem&)>& edit);
    void present();
    double duration() const;

    EditorModel& m_editor;
    LiveAnnotationItem m_item;
    std::array<QAbstractButton*, 6> m_swatches{};
    QToolButton* m_restore = nullptr;
    LabeledSlider* m_width = nullptr;
    LabeledSlider* m_opacity = nullptr;
    LabeledSlider* m_appear = nullptr;
    LabeledSlider* m_disappear = nullptr;
    QLineEdit* m_text = nullptr;
    std::array<QToolButton*, 4> m_move{};
    QToolButton* m_shrink = nullptr;
    QToolButton* m_grow = nullptr;
};

}  // namespace rendivo
