#pragma once

#include "model/Json.h"

#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace rendivo {

// One stage direction of a teleprompter script, written in square brackets
// ("[CHAPTER: Results]"). Cues are never stored: every holder of a script
// keeps its text and parses it again (ScriptBlock::parse).
struct ScriptCue {
    enum class Kind { camera, backToCamera, show, pause, whiteboard, chapter, zoom, other };

    int id = 0;  // running number among the accepted cues of its script
    Kind kind = Kind::other;
    QString raw;                      // the bracketed text, trimmed, argument included
    std::optional<QString> argument;  // after the first colon; for SHOW the rest of the head

    bool operator==(const ScriptCue&) const = default;

    // The cue for one bracketed text (already trimmed of spaces and tabs),
    // or nothing when the text is not a cue: its head (before the first
    // colon) must be non-empty and entirely upper case.
    static std::optional<ScriptCue> make(int id, const QString& raw);

    // The text of the cue's pill in the prompter.
    QString displayLabel() const;

    // Strict: "id", "kind" and "raw" required, "argument" optional. No file
    // of the system stores cues; the coding exists for exchange and tests.
    static ScriptCue fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

size_t qHash(const ScriptCue& cue, size_t seed = 0) noexcept;

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<ScriptCue::Kind> {
    static constexpr std::array<std::pair<ScriptCue::Kind, std::string_view>, 8> values{{
        {ScriptCue::Kind::camera, "camera"},
        {ScriptCue::Kind::backToCamera, "backToCamera"},
        {ScriptCue::Kind::show, "show"},
        {ScriptCue::Kind::pause, "pause"},
        {ScriptCue::Kind::whiteboard, "whiteboard"},
        {ScriptCue::Kind::chapter, "chapter"},
        {ScriptCue::Kind::zoom, "zoom"},
        {ScriptCue::Kind::other, "other"},
    }};
};

}  // namespace rendivo::json
