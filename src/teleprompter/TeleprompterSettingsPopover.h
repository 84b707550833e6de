#pragma once

#include <QFrame>
#include <QPointer>

class QCheckBox;
class QSlider;

namespace rendivo {

class TeleprompterModel;

// The prompter's settings that do not fit on the bar, in a popup below the
// settings button: transparency, width, always on top and automatic cue
// triggering. Every movement writes the model's script at once; it keeps
// nothing of its own and shows the script's values, also when someone else
// changes them while it is open. A click outside or Escape closes it; it
// deletes itself once closed. GUI thread.
class TeleprompterSettingsPopover : public QFrame {
    Q_OBJECT
public:
    static constexpr int kExplanationWidth = 260;

    TeleprompterSettingsPopover(TeleprompterModel& model, QWidget* anchor);

    // Places the popup below its anchor and shows it.
    void open();

signals:
    void closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followModel();

    TeleprompterModel& m_model;
    QPointer<QWidget> m_anchor;
    QSlider* m_opacity;
    QSlider* m_width;
    QCheckBox* m_alwaysOnTop;
    QCheckBox* m_autoTrigger;
};

}  // namespace rendivo
