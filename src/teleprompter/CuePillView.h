#pragma once

#include "model/ScriptCue.h"

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace rendivo {

// One cue of the prompt: a capsule with the kind's symbol, the cue's label
// and, for the cues the recording acts on while automatic triggering is on,
// a bolt. The widget is the cue's row of the prompt column grown by
// `kOverhang` on every side, so that the highlighted pill, 5 % larger, is
// never cut. Takes no mouse input. GUI thread.
class CuePillView : public QWidget {
    Q_OBJECT
public:
    // Room around the row for the enlarged pill.
    static constexpr int kOverhang = 16;
    static constexpr qreal kHighlightScale = 1.05;

    struct Look {
        QString symbol;
        bool bolt = false;
        QColor fill;
        QColor content;  // symbols and label
        qreal scale = 1.0;
    };

    // The look of a pill by its state; `accent` is the card's accent colour.
    static Look lookOf(ScriptCue::Kind kind, bool highlighted, bool presenterView, bool autoTriggerCues,
                       const QColor& accent);

    explicit CuePillView(ScriptCue cue, QWidget* parent = nullptr);

    const ScriptCue& cue() const { return m_cue; }
    // Takes the script's settings; the font follows `fontSize`.
    void setStyle(double fontSize, bool presenterView, bool autoTriggerCues);
    // Eases the scale without overshoot; colours change at once.
    void setHighlighted(bool highlighted);

    // The look drawn now (the scale while it eases).
    Look look() const;
    // The label's font (the symbol takes its size).
    QFont pillFont() const { return m_font; }
    // The capsule's height at the current style: what the column measures.
    double pillHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF pillSize() const;
    double symbolSide() const;
    double boltSide() const;

    ScriptCue m_cue;
    QString m_label;
    QFont m_font;
    QFont m_boltFont;
    bool m_presenterView = false;
    bool m_autoTriggerCues = false;
    bool m_highlighted = false;
    QVariantAnimation m_scale;
};

}  // namespace rendivo
