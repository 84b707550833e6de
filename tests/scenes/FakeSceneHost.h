#pragma once

// The take as the scene director sees it, without a take: a presentation
// state the test sets, synchronous operations that act on it at once,
// listings and source switches that stay pending until the test answers
// them, and one log of every call in order (the test may add its own lines,
// such as a caller returning, to see them among the host's calls).

#include "model/RendivoError.h"
#include "platform/Completion.h"
#include "recording/SceneSwitchHost.h"

#include <QObject>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace rendivo::test {

class FakeSceneHost : public QObject, public SceneSwitchHost {
public:
    // A listing the test answers: content, or none to make it throw.
    using Listing = Completion<std::optional<CaptureSources::Content>>;
    struct PendingSwitch {
        CaptureSourceSelection selection;
        Completion<bool> answer;
    };
    struct Activation {
        RecordingScene scene;
        int number = 0;
        std::vector<SceneAction> changes;
        std::optional<QString> unavailableSource;
    };

    // `log` outlives the host, so that a test can read it after the host is gone.
    explicit FakeSceneHost(QStringList& log) : m_log(log) {}

    ScenePresentationState presentationState() const override {
        ++stateReads;
        return state;
    }

    QCoro::Task<CaptureSources::Content> liveSources() override {
        m_log << QStringLiteral("liveSources");
        const Listing answer;
        listings.push_back(answer);
        // The host may be gone when the answer comes: nothing of it is touched.
        const std::optional<CaptureSources::Content> content = co_await answer;
        if (!content)
            throw RendivoError::captureSourceUnavailable(QStringLiteral("listing"));
        co_return *content;
    }

    QCoro::Task<bool> switchSource(const CaptureSourceSelection& selectionArgument) override {
        const CaptureSourceSelection selection = selectionArgument;
        m_log << QStringLiteral("switchSource ") + selection.title;
        const Completion<bool> answer;
        switches.push_back({selection, answer});
        co_return co_await answer;
    }

    void setCameraVisible(bool visible) override {
        m_log << QStringLiteral("setCameraVisible %1").arg(visible);
        state.cameraVisible = visible;
    }
    void setCameraLayout(const WebcamLayout& layout) override {
        m_log << QStringLiteral("setCameraLayout %1").arg(layout.size);
        state.cameraLayout = layout;
    }
    void setWhiteboardVisible(bool visible) override {
        m_log << QStringLiteral("setWhiteboardVisible %1").arg(visible);
        state.whiteboardVisible = visible;
    }
    void setAnnotation(SceneAnnotationMode mode) override {
        m_log << QStringLiteral("setAnnotation %1").arg(static_cast<int>(mode));
        state.annotation = mode;
    }
    void didActivateScene(const RecordingScene& scene, int number, const std::vector<SceneAction>& changes,
                          const std::optional<QString>& unavailableSource) override {
        m_log << QStringLiteral("didActivateScene ") + scene.name;
        activations.push_back({scene, number, changes, unavailableSource});
    }

    // Answers the oldest unanswered listing.
    void answerListing(std::optional<CaptureSources::Content> content) {
        const Listing listing = listings.at(m_answeredListings++);
        listing.set(std::move(content));
    }
    // Answers the oldest unanswered source switch.
    void answerSwitch(bool switched) {
        const Completion<bool> answer = switches.at(m_answeredSwitches++).answer;
        answer.set(switched);
    }

    ScenePresentationState state;
    mutable int stateReads = 0;
    std::vector<Listing> listings;
    std::vector<PendingSwitch> switches;
    std::vector<Activation> activations;

private:
    QStringList& m_log;
    std::size_t m_answeredListings = 0;
    std::size_t m_answeredSwitches = 0;
};

}  // namespace rendivo::test
