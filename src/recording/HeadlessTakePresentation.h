#pragma once

#include "recording/HeadlessStandIns.h"
#include "recording/TakePresentation.h"

namespace rendivo {

// The presentation of a take before its subsystems land, and of the
// coordinator's tests: every object is a headless stand-in (see
// HeadlessStandIns.h). The coordinator's accessors hand back the objects it
// made; tests cast them to the stand-in types.
class HeadlessTakePresentation : public TakePresentation {
public:
    std::unique_ptr<RecordingBar> makeRecordingBar(RecordingCoordinator& coordinator) override;
    std::unique_ptr<CountdownDisplay> makeCountdown() override;
    std::unique_ptr<AnnotationSession> makeAnnotationSession(const AnnotationSessionSettings& settings) override;
    std::unique_ptr<AnnotationOverlay> makeAnnotationOverlay(AnnotationSession& session) override;
    std::unique_ptr<HandTracker> makeHandTracker(double maxFramesPerSecond) override;
    std::unique_ptr<HandInput> makeHandInput(const std::optional<Homography>& homography, bool drawingEnabled) override;
    std::unique_ptr<HandInputSink> makeHandSessionBridge(AnnotationSession& session) override;
    std::unique_ptr<BoardWindow> makeBoardWindow(AssetLibrary& library) override;
    std::unique_ptr<BoardRecorder> makeBoardRecorder(BoardContent& board, const BoardRecorderSettings& settings) override;
    std::unique_ptr<HandInputSink> makeBoardInputBridge(BoardContent& board, PointerStyle pointerStyle) override;
    std::unique_ptr<PrompterPanel> makePrompterPanel(const TeleprompterScript& script,
                                                     const std::optional<QPointF>& savedOrigin) override;
    std::unique_ptr<SceneSwitcher> makeSceneSwitcher(const std::vector<RecordingScene>& scenes,
                                                     SceneSwitchHost& host) override;
    AppWindows& appWindows() override { return m_windows; }

    // Board recorders made from now on throw at start.
    void setBoardRecorderFailsAtStart(bool fails) { m_boardRecorderFails = fails; }
    HeadlessAppWindows& windows() { return m_windows; }

private:
    HeadlessAppWindows m_windows;
    bool m_boardRecorderFails = false;
};

}  // namespace rendivo
