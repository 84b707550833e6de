#pragma once

#include "model/ScriptCue.h"
#include "model/TeleprompterScript.h"

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <optional>

class QScreen;

namespace rendivo {

// The prompter's script and scrolling. GUI thread.
class PrompterModel {
public:
    virtual ~PrompterModel() = default;

    virtual const TeleprompterScript& script() const = 0;
    // Points scrolled so far.
    virtual double scrollOffset() const = 0;
    virtual void stopScrolling() = 0;
    // Each cue that reaches the reading line.
    virtual void setOnCueReached(std::function<void(const ScriptCue& cue)> callback) = 0;
};

// The teleprompter panel of a take with a script, hidden when made. GUI thread.
class PrompterPanel {
public:
    virtual ~PrompterPanel() = default;

    virtual PrompterModel& model() = 0;
    virtual std::optional<QPointF> savedOrigin() const = 0;
    // Shows the panel on `screen`; reports the visibility (true).
    virtual void show(QScreen* screen) = 0;
    // Orders the panel out and reports the visibility (false); scrolling is the caller's to stop.
    virtual void hide() = 0;
    // Stops the scrolling and closes the panel.
    virtual void close() = 0;
    virtual void setOnVisibilityChange(std::function<void(bool visible)> callback) = 0;
    virtual void setOnGeometryChange(std::function<void(const QPointF& origin, const QSizeF& size)> callback) = 0;
};

}  // namespace rendivo
