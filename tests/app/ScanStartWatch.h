#pragma once

// Counts the paint events that the widgets of one window receive and notes
// how many had arrived when the library store's scan began.

#include "storage/ProjectStore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <optional>

namespace rendivo::test {

class ScanStartWatch : public QObject {
public:
    ScanStartWatch(const QWidget& window, const ProjectStore& store) : m_window(window) {
        QCoreApplication::instance()->installEventFilter(this);
        connect(&store, &ProjectStore::isLoadingChanged, this, [this, &store] {
            if (store.isLoading() && !m_paintsAtScanStart)
                m_paintsAtScanStart = m_paints;
        });
    }

    // Absent while no scan has begun since the watch was made.
    std::optional<int> paintsAtScanStart() const { return m_paintsAtScanStart; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (const auto* widget = qobject_cast<const QWidget*>(watched); widget && widget->window() == &m_window)
                ++m_paints;
        return false;
    }

private:
    const QWidget& m_window;
    int m_paints = 0;
    std::optional<int> m_paintsAtScanStart;
};

}  // namespace rendivo::test
