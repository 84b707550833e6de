#pragma once

#include "model/ScriptCue.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace rendivo {

// One block of a parsed script: a run of speech to read, or a cue. A block's
// position in the parsed list is what the prompter keys its layout and
// reached cues by; a cue's own id counts cues only.
class ScriptBlock {
public:
    static ScriptBlock speech(QString text) { return ScriptBlock(std::move(text)); }
    static ScriptBlock cue(ScriptCue cue) { return ScriptBlock(std::move(cue)); }

    bool isSpeech() const { return std::holds_alternative<QString>(m_value); }
    bool isCue() const { return std::holds_alternative<ScriptCue>(m_value); }
    // The speech text; empty for a cue block.
    QString speechText() const { return isSpeech() ? std::get<QString>(m_value) : QString(); }
    std::optional<ScriptCue> scriptCue() const {
        return isCue() ? std::optional<ScriptCue>(std::get<ScriptCue>(m_value)) : std::nullopt;
    }

    bool operator==(const ScriptBlock&) const = default;

    // Splits a script at its bracket cues, in text order. Bracketed text that
    // is not a cue stays inside the surrounding speech; no speech block is
    // empty. Pure, never fails, safe on any thread.
    static std::vector<ScriptBlock> parse(const QString& text);

private:
    explicit ScriptBlock(QString text) : m_value(std::move(text)) {}
    explicit ScriptBlock(ScriptCue cue) : m_value(std::move(cue)) {}

    std::variant<QString, ScriptCue> m_value;
};

}  // namespace rendivo
