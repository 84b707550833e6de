#pragma once

// A board model with an image library in a temporary folder, the canvas
// rectangles the whiteboard's views report, and an undo badge that records
// what it was told.

#include "WhiteboardModelFixture.h"
#include "storage/AssetLibrary.h"
#include "support/TempDir.h"
#include "whiteboard/WhiteboardStage.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace rendivo::test {

// Holds a plain widget of a fixed size in place of the real badge.
class RecordingUndoBadge : public WhiteboardUndoBadge {
public:
    struct Seen {
        std::optional<double> progress;
        bool flashing = false;
    };

    RecordingUndoBadge(QWidget* parent, Seen& seen) : m_widget(new QWidget(parent)), m_seen(seen) {
        m_widget->resize(40, 60);
    }
    QWidget* widget() override { return m_widget; }
    void setProgress(std::optional<double> progress) override { m_seen.progress = progress; }
    void setFlashing(bool flashing) override { m_seen.flashing = flashing; }

private:
    QWidget* m_widget;
    Seen& m_seen;
};

class WhiteboardWindowFixture : public WhiteboardModelFixture {
protected:
    WhiteboardWindowFixture() : library(dir.filePath(QStringLiteral("Library/Assets"))) { library.reload(); }

    WhiteboardUndoBadgeFactory badgeFactory() {
        return [this](QWidget* parent) { return std::make_unique<RecordingUndoBadge>(parent, badgeSeen); };
    }
    std::function<void(const QRectF&)> recordCanvas() {
        return [this](const QRectF& canvas) { canvasReports.push_back(canvas); };
    }
    // Runs the event loop long enough for layouts and repaints to happen.
    static void settleWindow(int ms = 60) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    TempDir dir;
    AssetLibrary library;
    RecordingUndoBadge::Seen badgeSeen;
    std::vector<QRectF> canvasReports;
};

}  // namespace rendivo::test
