#pragma once

#include "model/TeleprompterScript.h"
#include "platform/TimeSource.h"
#include "recording/PrompterPanel.h"
#include "teleprompter/TeleprompterModel.h"

#include <QObject>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>


namespace rendivo {

class TeleprompterPanelWindow;
class TeleprompterView;

// The floating prompter panel of one take: owns the prompter model and the
// panel window hosting the prompter card, places the panel when it is
// shown, applies the script's display settings to the window, and reports
// where the presenter put it and how large they made it.
//
// Made by the take's presentation on the GUI thread, hidden; the take's
// coordinator owns it and calls `close()` before dropping it. Positions it
// reports or is given (`savedOrigin`, `onGeometryChange`) are the panel's
// bottom-left corner in bottom-left screen coordinates (ScreenCoordinates).
//
// Moves and resizes arrive step by step with no end on X11; one counts as
// ended 250 ms after its last step on the time source, or at once at the
// release of a drag the panel follows itself, and only an ended one while
// the panel is visible reaches the script and `onGeometryChange`. After
// `close()` nothing is reported any more.
class TeleprompterPanelController : public QObject, public PrompterPanel {
    Q_OBJECT
public:
    static constexpr std::int64_t kGeometrySettleNs = 250'000'000;

    // `time` times the scrolling and the end of moves; it must outlive this.
    TeleprompterPanelController(const TeleprompterScript& script, std::optional<QPointF> savedOrigin,
                                TimeSource& time, QObject* parent = nullptr);
    ~TeleprompterPanelController() override;

    TeleprompterModel& model() override { return *m_model; }
    std::optional<QPointF> savedOrigin() const override { return m_savedOrigin; }

    // A hidden panel is placed on `screen` (the primary screen when null;
    // left where it is with no screen at all); either way it is raised
    // without being activated and reported visible.
    void show(QScreen* screen) override;
    // A visible panel stops scrolling, hides and is reported hidden; a
    // hidden one is left alone.
    void hide() override;
    // Stops scrolling, stops watching moves and closes, reporting nothing.
    void close() override;
    void setOnVisibilityChange(std::function<void(bool visible)> callback) override;
    void setOnGeometryChange(std::function<void(const QPointF& origin, const QSizeF& size)> callback) override;

    // Staying above other windows, the opacity and the width from the
    // script; the width keeps the panel's horizontal centre and is applied
    // only when it differs by more than 1 pixel.
    void applySettings();
    // A visible panel's size goes into the script (width, then height) and
    // its frame to `onGeometryChange`.
    void syncGeometry();

    bool isVisible() const;
    // The panel's frame in Qt's global coordinates.
    QRect frame() const;
    bool isKeptAbove() const;
    TeleprompterPanelWindow* window() const { return m_window.get(); }
    TeleprompterView* view() const { return m_view; }

private:
    void geometryStep();
    void geometryEnded();

    TimeSource& m_time;
    std::unique_ptr<TeleprompterModel> m_model;
    std::optional<QPointF> m_savedOrigin;
    std::function<void(bool)> m_onVisibilityChange;
    std::function<void(const QPointF&, const QSizeF&)> m_onGeometryChange;
    TeleprompterView* m_view = nullptr;
    // Declared after the model: the card in it reads the model to the end.
    std::unique_ptr<TeleprompterPanelWindow> m_window;
    std::unique_ptr<TimeSource::Timer> m_settleTimer;
    // The frame after the last placement or ended move; steps that end
    // where they started (echoes of our own placement) are no move.
    QRect m_settledFrame;
    bool m_watching = true;
    bool m_closed = false;
};

}  // namespace rendivo
