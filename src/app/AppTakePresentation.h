/*
 * A take presentation that overrides each maker of HeadlessTakePresentation with a std::function
 * slot: a filled slot builds the object, and an empty slot falls back to the base class's maker.
 * The slot is read on every call, so a setter changes only the objects made after it, and the
 * entry must fill the slots before a take asks for them. The countdown, bar and prompter slots
 * come in through the constructor; the annotation, hand and whiteboard slots come in through three
 * setters. The application's windows are one owned WidgetAppWindows, and the scene switcher is the
 * one maker without a slot.
 */
#pragma once

#include "app/WidgetAppWindows.h"
#include "recording/HeadlessTakePresentation.h"

#include <functional>
#include <memory>
#include <utility>

namespace rendivo {

// The application's presentation of a take: the application's own windows
// are the real top-level widgets; the countdown window, the recording bar,
// the prompter panel, the annotation session with its overlay and hand
// bridge and the whiteboard's window, recorder and bridge come from the
// factories the entry hands in (they live in libraries built after this one); a take with scenes
// gets the real scene director; the other presentation objects stay the
// headless stand-ins until their subsystems land.
class AppTakePresentation : public HeadlessTakePresentation {
public:
    using CountdownFactory = std::function<std::unique_ptr<CountdownDisplay>()>;
    using BarFactory = std::function<std::unique_ptr<RecordingBar>(RecordingCoordinator&)>;
    using AnnotationSessionFactory =
        std::function<std::unique_ptr<AnnotationSession>(const AnnotationSessionSettings&)>;
    using HandSessionBridgeFactory = std::function<std::unique_ptr<HandInputSink>(AnnotationSession&)>;
    using AnnotationOverlayFactory = std::function<std::unique_ptr<AnnotationOverlay>(AnnotationSession&)>;
    using PrompterFactory = std::function<std::unique_ptr<PrompterPanel>(const TeleprompterScript& script,
                                                                         const std::optional<QPointF>& savedOrigin)>;
    using BoardWindowFactory = std::function<std::unique_ptr<BoardWindow>(AssetLibrary&)>;
    using BoardRecorderFactory =
        std::function<std::unique_ptr<BoardRecorder>(BoardContent&, const BoardRecorderSettings&)>;
    using BoardInputBridgeFactory = std::function<std::unique_ptr<HandInputSink>(BoardContent&, PointerStyle)>;
    using HandTrackerFactory = std::function<std::unique_ptr<HandTracker>(double maxFramesPerSecond)>;
    using HandInputFactory =
        std::function<std::unique_ptr<HandInput>(const std::optional<Homography>&, bool drawingEnabled)>;

    // Every slot defaults to empty, so a presentation built with no arguments gives the base
    // class's countdown, bar and prompter.
    explicit AppTakePresentation(CountdownFactory makeCountdownWindow = {}, BarFactory makeBar = {},
                                 PrompterFactory makePrompter = {})
        : m_makeCountdownWindow(std::move(makeCountdownWindow)),
          m_makeBar(std::move(makeBar)),
          m_makePrompter(std::move(makePrompter)) {}

    // This returns the same member as widgetWindows, so the coordinator's interface and the entry
    // reach one window object, and it lives exactly as long as this presentation.
    AppWindows& appWindows() override { return m_windows; }
    // The concrete type, for callers that need the widget-specific calls the AppWindows interface
    // does not offer.
    WidgetAppWindows& widgetWindows() { return m_windows; }

    std::unique_ptr<CountdownDisplay> makeCountdown() override {
        // The slot is tested here on each call rather than once at construction.
        return m_makeCountdownWindow ? m_makeCountdownWindow() : HeadlessTakePresentation::makeCountdown();
    }
    std::unique_ptr<RecordingBar> makeRecordingBar(RecordingCoordinator& coordinator) override {
        // The factory gets the coordinator itself, so the bar it builds can be tied to that take's
        // coordinator.
        return m_makeBar ? m_makeBar(coordinator) : HeadlessTakePresentation::makeRecordingBar(coordinator);
    }
    // Empty factories leave the stand-ins.
    void setAnnotationFactories(AnnotationSessionFactory makeSession, HandSessionBridgeFactory makeBridge,
                                AnnotationOverlayFactory makeOverlay = {}) {
        // The three slots are replaced together: passing an empty function clears a factory set
        // earlier and returns that piece alone to the base class.
        m_makeAnnotationSession = std::move(makeSession);
        m_makeHandSessionBridge = std::move(makeBridge);
        // The overlay argument defaults to empty, so a caller that passes only a session and a
        // bridge gets the base class's overlay.
        m_makeAnnotationOverlay = std::move(makeOverlay);
    }
    std::unique_ptr<AnnotationSession> makeAnnotationSession(const AnnotationSessionSettings& settings) override {
        // The settings go to the factory as received.
        return m_makeAnnotationSession ? m_makeAnnotationSession(settings)
                                       : HeadlessTakePresentation::makeAnnotationSession(settings);
    }
    std::unique_ptr<AnnotationOverlay> makeAnnotationOverlay(AnnotationSession& session) override {
        // The overlay and the bridge both receive the session by reference, as the caller passes
        // it in.
        return m_makeAnnotationOverlay ? m_makeAnnotationOverlay(session)
                                       : HeadlessTakePresentation::makeAnnotationOverlay(session);
    }
    std::unique_ptr<HandInputSink> makeHandSessionBridge(AnnotationSession& session) override {
        return m_makeHandSessionBridge ? m_makeHandSessionBridge(session)
                                       : HeadlessTakePresentation::makeHandSessionBridge(session);
    }
    // The hand tracker and the hand input; empty factories leave the stand-ins.
    void setHandFactories(HandTrackerFactory makeTracker, HandInputFactory makeInput) {
        // These two slots are replaced as a pair, with the same empty-means-base rule as the
        // annotation setter.
        m_makeHandTracker = std::move(makeTracker);
        m_makeHandInput = std::move(makeInput);
    }
    std::unique_ptr<HandTracker> makeHandTracker(double maxFramesPerSecond) override {
        // The frame-rate cap goes through unchanged.
        return m_makeHandTracker ? m_makeHandTracker(maxFramesPerSecond)
                                 : HeadlessTakePresentation::makeHandTracker(maxFramesPerSecond);
    }
    std::unique_ptr<HandInput> makeHandInput(const std::optional<Homography>& homography,
                                             bool drawingEnabled) override {
        // An absent homography is forwarded as an empty optional; this code does not stop the
        // factory being asked for one without a mapping.
        return m_makeHandInput ? m_makeHandInput(homography, drawingEnabled)
                               : HeadlessTakePresentation::makeHandInput(homography, drawingEnabled);
    }
    std::unique_ptr<PrompterPanel> makePrompterPanel(const TeleprompterScript& script,
                                                     const std::optional<QPointF>& savedOrigin) override {
        // The saved origin is forwarded as given, including when it is empty.
        return m_makePrompter ? m_makePrompter(script, savedOrigin)
                              : HeadlessTakePresentation::makePrompterPanel(script, savedOrigin);
    }
    // The whiteboard's window, recorder and hand bridge; empty factories
    // leave the stand-ins.
    void setWhiteboardFactories(BoardWindowFactory makeWindow, BoardRecorderFactory makeRecorder,
                                BoardInputBridgeFactory makeBridge) {
        // Each of the three may be empty on its own, so one whiteboard piece can use the base
        // class's object while the other two use factories.
        m_makeBoardWindow = std::move(makeWindow);
        m_makeBoardRecorder = std::move(makeRecorder);
        m_makeBoardInputBridge = std::move(makeBridge);
    }
    std::unique_ptr<BoardWindow> makeBoardWindow(AssetLibrary& library) override {
        // The asset library is handed to the window factory by reference.
        return m_makeBoardWindow ? m_makeBoardWindow(library) : HeadlessTakePresentation::makeBoardWindow(library);
    }
    std::unique_ptr<BoardRecorder> makeBoardRecorder(BoardContent& board,
                                                     const BoardRecorderSettings& settings) override {
        return m_makeBoardRecorder ? m_makeBoardRecorder(board, settings)
                                   : HeadlessTakePresentation::makeBoardRecorder(board, settings);
    }
    std::unique_ptr<HandInputSink> makeBoardInputBridge(BoardContent& board, PointerStyle pointerStyle) override {
        // The pointer style goes to the bridge factory unchanged.
        return m_makeBoardInputBridge ? m_makeBoardInputBridge(board, pointerStyle)
                                      : HeadlessTakePresentation::makeBoardInputBridge(board, pointerStyle);
    }
    // This has no slot: it always builds a SceneDirector, and it never falls back to the base
    // class.
    std::unique_ptr<SceneSwitcher> makeSceneSwitcher(const std::vector<RecordingScene>& scenes,
                                                     SceneSwitchHost& host) override;

private:
    // One slot per overridable maker; an empty slot means the base class's object.
    CountdownFactory m_makeCountdownWindow;
    BarFactory m_makeBar;
    AnnotationSessionFactory m_makeAnnotationSession;
    HandSessionBridgeFactory m_makeHandSessionBridge;
    AnnotationOverlayFactory m_makeAnnotationOverlay;
    PrompterFactory m_makePrompter;
    BoardWindowFactory m_makeBoardWindow;
    BoardRecorderFactory m_makeBoardRecorder;
    BoardInputBridgeFactory m_makeBoardInputBridge;
    HandTrackerFactory m_makeHandTracker;
    HandInputFactory m_makeHandInput;
    // It is declared last, so it is destroyed first, before the factory slots.
    WidgetAppWindows m_windows;
};

}  // namespace rendivo
