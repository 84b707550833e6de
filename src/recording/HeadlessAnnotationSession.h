#pragma once

#include "recording/AnnotationSession.h"

namespace rendivo {

// The annotation session until live annotation lands: it keeps the
// document, the mode, the tool and the hand-control mode, clears what is
// visible, follows the source and records hidden-pointer samples. Nothing
// draws on it yet except `draw`.
class HeadlessAnnotationSession : public AnnotationSession {
public:
    explicit HeadlessAnnotationSession(AnnotationSessionSettings settings);

    const LiveAnnotationDocument& document() const override { return m_document; }
    AnnotationMode mode() const override { return m_mode; }
    void setMode(AnnotationMode mode) override;
    AnnotationTool tool() const override { return m_tool; }
    void setTool(AnnotationTool tool) override;
    HandControlMode handControls() const override { return m_handControls; }
    void setHandControls(HandControlMode mode) override;
    bool clear(LiveAnnotationClear::Reason reason) override;
    void switchSource(const QUuid& sourceID) override;
    void hidePointer() override;
    FinishedAnnotations finishedDocument() const override;
    std::optional<QUuid> currentSourceID() const override { return m_currentSourceID; }
    void setOnChange(std::function<void()> callback) override { m_onChange = std::move(callback); }

    // Adds a finished mark started now on the current source (what a pen would leave).
    void draw(LiveAnnotationItem item);
    bool hasChangeCallback() const { return static_cast<bool>(m_onChange); }

private:
    double now() const { return m_settings.now ? m_settings.now() : 0.0; }
    void changed() const;

    AnnotationSessionSettings m_settings;
    LiveAnnotationDocument m_document;
    AnnotationMode m_mode = AnnotationMode::interact;
    AnnotationTool m_tool = AnnotationTool::pen;
    HandControlMode m_handControls = HandControlMode::off;
    std::optional<QUuid> m_currentSourceID;
    std::vector<PointerSample> m_pointerSamples;
    PointerSample m_lastPointer{0, 0.5, 0.5, false};
    std::function<void()> m_onChange;
};

}  // namespace rendivo
