#include "recording/HeadlessTakePresentation.h"

#include "recording/HeadlessAnnotationSession.h"

namespace rendivo {

std::unique_ptr<RecordingBar> HeadlessTakePresentation::makeRecordingBar(RecordingCoordinator&) {
    return std::make_unique<HeadlessRecordingBar>();
}

std::unique_ptr<CountdownDisplay> HeadlessTakePresentation::makeCountdown() {
    return std::make_unique<HeadlessCountdown>();
}

std::unique_ptr<AnnotationSession> HeadlessTakePresentation::makeAnnotationSession(
    const AnnotationSessionSettings& settings) {
    return std::make_unique<HeadlessAnnotationSession>(settings);
}

std::unique_ptr<AnnotationOverlay> HeadlessTakePresentation::makeAnnotationOverlay(AnnotationSession&) {
    return std::make_unique<HeadlessAnnotationOverlay>();
}

std::unique_ptr<HandTracker> HeadlessTakePresentation::makeHandTracker(double maxFramesPerSecond) {
    return std::make_unique<HeadlessHandTracker>(maxFramesPerSecond);
}

std::unique_ptr<HandInput> HeadlessTakePresentation::makeHandInput(const std::optional<Homography>& homography,
                                                                   bool drawingEnabled) {
    return std::make_unique<HeadlessHandInput>(homography, drawingEnabled);
}

// The bridge keeps only the session's address, so a test can tell it apart from the board bridge.
std::unique_ptr<HandInputSink> HeadlessTakePresentation::makeHandSessionBridge(AnnotationSession& session) {
    return std::make_unique<HeadlessInputBridge>(&session);
}

std::unique_ptr<BoardWindow> HeadlessTakePresentation::makeBoardWindow(AssetLibrary&) {
    return std::make_unique<HeadlessBoardWindow>();
}

std::unique_ptr<BoardRecorder> HeadlessTakePresentation::makeBoardRecorder(BoardContent&,
                                                                           const BoardRecorderSettings& settings) {
    // Reads m_boardRecorderFails at the moment of making, so setBoardRecorderFailsAtStart affects
    // only recorders made afterwards.
    return std::make_unique<HeadlessBoardRecorder>(settings, m_boardRecorderFails);
}

// Keeps the board's address; the pointer style is dropped.
std::unique_ptr<HandInputSink> HeadlessTakePresentation::makeBoardInputBridge(BoardContent& board, PointerStyle) {
    return std::make_unique<HeadlessInputBridge>(&board);
}

std::unique_ptr<PrompterPanel> HeadlessTakePresentation::makePrompterPanel(const TeleprompterScript& script,
                                                                           const std::optional<QPointF>& savedOrigin) {
    // The model takes its script by value, so the panel gets its own copy of the script.
    return std::make_unique<HeadlessPrompterPanel>(script, savedOrigin);
}

std::unique_ptr<SceneSwitcher> HeadlessTakePresentation::makeSceneSwitcher(const std::vector<RecordingScene>& scenes,
                                                                           SceneSwitchHost& host) {
    // The scene list is copied into the switcher; the host is held by reference and must outlive
    // it.
    return std::make_unique<HeadlessSceneSwitcher>(scenes, host);
}

}  // namespace rendivo
