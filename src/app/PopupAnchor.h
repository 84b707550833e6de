#pragma once

class QMouseEvent;
class QWidget;

namespace rendivo {

// For a popup opened by a button (its anchor): a press outside the popup
// closes it, and Qt then replays the press to what lies below. Over the
// anchor that replay would open the popup again at once, so the anchor's
// button could never close it; this stops the replay there. Call from the
// popup's mousePressEvent before the base class.
void keepPressFromReopening(QWidget& popup, const QWidget* anchor, const QMouseEvent& event);

}  // namespace rendivo
