#pragma once

#include "platform/CancelToken.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

namespace rendivo {

class TimeSource;

// The small state the recording bar's views share: the flash message shown
// above the bar, whether the bar is collapsed and whether it ends with the
// webcam thumbnail. Made expanded, without thumbnail and without a message
// for every take; nothing is kept. Each setter notifies only on a real
// change. GUI thread.
class HUDModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> flashMessage READ flashMessage NOTIFY flashMessageChanged)
    Q_PROPERTY(bool isCollapsed READ isCollapsed WRITE setIsCollapsed NOTIFY isCollapsedChanged)
    Q_PROPERTY(bool showsCameraThumbnail READ showsCameraThumbnail WRITE setShowsCameraThumbnail NOTIFY
                   showsCameraThumbnailChanged)
public:
    // `timeSource` (the coordinator's) times the messages; it must outlive the model.
    explicit HUDModel(TimeSource& timeSource, QObject* parent = nullptr);
    ~HUDModel() override;

    const std::optional<QString>& flashMessage() const { return m_flashMessage; }
    bool isCollapsed() const { return m_isCollapsed; }
    bool showsCameraThumbnail() const { return m_showsCameraThumbnail; }

    void setIsCollapsed(bool value);
    void setShowsCameraThumbnail(bool value);

    // Shows `text` at once and clears it after `seconds` (at least 0) unless
    // another flash comes first: each flash cancels the previous one's timer,
    // so a message is cleared only by its own.
    void flash(const QString& text, double seconds);

signals:
    void flashMessageChanged();
    void isCollapsedChanged();
    void showsCameraThumbnailChanged();

private:
    void setFlashMessage(const std::optional<QString>& value);
    QCoro::Task<> clearAfter(std::int64_t durationNs, CancelToken token);

    TimeSource& m_timeSource;
    std::optional<QString> m_flashMessage;
    bool m_isCollapsed = false;
    bool m_showsCameraThumbnail = false;
    std::optional<CancelToken> m_flashToken;
};

}  // namespace rendivo
