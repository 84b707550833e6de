#pragma once

#include "model/CaptureSourceSelection.h"
#include "model/RecordingScene.h"
#include "model/WebcamLayout.h"

#include <QString>

#include <variant>

namespace rendivo {

// One change a scene switch applies to the take. Equal when the case and the
// payload are (two source switches when their selections' kind, id and title are).
class SceneAction {
public:
    enum class Kind { switchSource, sourceUnavailable, setCameraVisible, setCameraLayout, setWhiteboardVisible, setAnnotation };

    static SceneAction switchSource(const CaptureSourceSelection& selection) { return {Kind::switchSource, selection}; }
    // `label`: the label of the source that is missing.
    static SceneAction sourceUnavailable(const QString& label) { return {Kind::sourceUnavailable, label}; }
    static SceneAction setCameraVisible(bool visible) { return {Kind::setCameraVisible, visible}; }
    static SceneAction setCameraLayout(const WebcamLayout& layout) { return {Kind::setCameraLayout, layout}; }
    static SceneAction setWhiteboardVisible(bool visible) { return {Kind::setWhiteboardVisible, visible}; }
    static SceneAction setAnnotation(SceneAnnotationMode mode) { return {Kind::setAnnotation, mode}; }

    Kind kind() const { return m_kind; }
    // The payload of the matching cases; undefined for the others.
    const CaptureSourceSelection& selection() const { return std::get<CaptureSourceSelection>(m_payload); }
    const QString& label() const { return std::get<QString>(m_payload); }
    bool visible() const { return std::get<bool>(m_payload); }
    const WebcamLayout& layout() const { return std::get<WebcamLayout>(m_payload); }
    SceneAnnotationMode annotation() const { return std::get<SceneAnnotationMode>(m_payload); }

    bool operator==(const SceneAction&) const = default;

private:
    using Payload = std::variant<CaptureSourceSelection, QString, bool, WebcamLayout, SceneAnnotationMode>;
    SceneAction(Kind kind, Payload payload) : m_kind(kind), m_payload(std::move(payload)) {}

    Kind m_kind;
    Payload m_payload;
};

}  // namespace rendivo
