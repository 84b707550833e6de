#pragma once

#include "model/AnnotationEnumerations.h"
#include "model/Homography.h"
#include "model/RecordingScene.h"
#include "model/TeleprompterScript.h"
#include "recording/AnnotationOverlay.h"
#include "recording/AnnotationSession.h"
#include "recording/AppWindows.h"
#include "recording/BoardRecorder.h"
#include "recording/BoardWindow.h"
#include "recording/CountdownDisplay.h"
#include "recording/HandInput.h"
#include "recording/HandTracker.h"
#include "recording/PrompterPanel.h"
#include "recording/RecordingBar.h"
#include "recording/SceneSwitcher.h"

#include <QPointF>

#include <memory>
#include <optional>
#include <vector>

namespace rendivo {

class AssetLibrary;
class RecordingCoordinator;
class SceneSwitchHost;

// Makes the objects a take presents and drives (the bar, the countdown,
// annotations, hand controls, whiteboard, teleprompter, scenes) and hands
// out the application's windows. The application passes the real one, the
// tests HeadlessTakePresentation. The coordinator owns what it makes and
// destroys the objects that refer to others first (bridges before their
// session or board, the overlay before its session). GUI thread.
class TakePresentation {
public:
    virtual ~TakePresentation() = default;

    virtual std::unique_ptr<RecordingBar> makeRecordingBar(RecordingCoordinator& coordinator) = 0;
    virtual std::unique_ptr<CountdownDisplay> makeCountdown() = 0;

    virtual std::unique_ptr<AnnotationSession> makeAnnotationSession(const AnnotationSessionSettings& settings) = 0;
    virtual std::unique_ptr<AnnotationOverlay> makeAnnotationOverlay(AnnotationSession& session) = 0;

    virtual std::unique_ptr<HandTracker> makeHandTracker(double maxFramesPerSecond) = 0;
    virtual std::unique_ptr<HandInput> makeHandInput(const std::optional<Homography>& homography,
                                                     bool drawingEnabled) = 0;
    // Feeds hand input into the session (held weakly).
    virtual std::unique_ptr<HandInputSink> makeHandSessionBridge(AnnotationSession& session) = 0;

    virtual std::unique_ptr<BoardWindow> makeBoardWindow(AssetLibrary& library) = 0;
    // Follows `board`'s content and pointer (holding the recorder weakly).
    virtual std::unique_ptr<BoardRecorder> makeBoardRecorder(BoardContent& board,
                                                             const BoardRecorderSettings& settings) = 0;
    // Feeds hand input into the board (held weakly) with an empty trail.
    virtual std::unique_ptr<HandInputSink> makeBoardInputBridge(BoardContent& board, PointerStyle pointerStyle) = 0;

    virtual std::unique_ptr<PrompterPanel> makePrompterPanel(const TeleprompterScript& script,
                                                             const std::optional<QPointF>& savedOrigin) = 0;

    virtual std::unique_ptr<SceneSwitcher> makeSceneSwitcher(const std::vector<RecordingScene>& scenes,
                                                             SceneSwitchHost& host) = 0;

    virtual AppWindows& appWindows() = 0;
};

}  // namespace rendivo
