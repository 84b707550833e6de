#pragma once

#include "model/HotKey.h"
#include "recording_ui/HandControlsSupport.h"
#include "platform/FloatingPanelHints.h"
#include "recording/RecordingBar.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

class QWidget;

namespace rendivo {

class HUDModel;
class RecordingCoordinator;
class RecordingHUDView;

// The application's recording bar for one take: a frameless tool window
// that stays on top, never takes the focus and shows without activating,
// movable by dragging its background, holding the bar's view with room
// above it for the flash pill and below it for the source banner. Our
// process's windows are left out of display captures, so the bar is never
// recorded. The coordinator owns it from the start of recording to the
// stop and must outlive it. GUI thread.
class RecordingHUDController : public RecordingBar {
public:
    // Room kept around the bar: the flash pill floats 34 px above it, the
    // source banner 36 px below.
    static constexpr int kRoomAbove = 34;
    static constexpr int kRoomBelow = 36;
    // The window's bottom above the bottom of the available geometry.
    static constexpr int kBottomMargin = 28;

    // `keyNamer` names the keys of the scenes' shortcuts (the keyboard
    // layout's). A masked surface (the desktop's, unless one is given) cuts
    // the window to the bar, the pill and the banner.
    // `hands` says whether the bar's hand-control picker can be used.
    explicit RecordingHUDController(RecordingCoordinator& coordinator, HotKey::LayoutKeyName keyNamer = {},
                                    std::optional<PanelSurface> surface = std::nullopt,
                                    HandControlsSupport hands = HandControlsSupport::unavailable());
    ~RecordingHUDController() override;

    // Centred on `screen` (the primary screen when null) with its bottom 28 px
    // above the available geometry's bottom; without any screen the window
    // keeps its position.
    void show(QScreen* screen) override;
    void flash(const QString& text, double seconds) override;
    // Above other windows and, among ours, under none of a higher level.
    void raise() override;
    // Hides the window and drops its content; nothing shows afterwards.
    void close() override;

    // The top-left corner of a window of `size` placed on `available`.
    static QPoint placement(const QRect& available, const QSize& size);

    HUDModel& model() const { return *m_model; }
    // The bar's window; null once closed.
    QWidget* window() const;
    RecordingHUDView* view() const { return m_view; }

private:
    class Window;

    std::unique_ptr<HUDModel> m_model;
    std::unique_ptr<Window> m_window;
    RecordingHUDView* m_view = nullptr;
};

}  // namespace rendivo
