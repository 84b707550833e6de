#pragma once

#include <QString>

namespace rendivo {

// The progress of caption generation: idle, preparing the speech model,
// transcribing, or failed with a message. Two values are equal when the case
// and, for `failed`, the message are equal.
class CaptionState {
public:
    enum class Case { idle, preparingModel, transcribing, failed };

    CaptionState() = default;
    static CaptionState idle() { return {}; }
    static CaptionState preparingModel() { return CaptionState(Case::preparingModel, {}); }
    static CaptionState transcribing() { return CaptionState(Case::transcribing, {}); }
    static CaptionState failed(const QString& message) { return CaptionState(Case::failed, message); }

    Case stateCase() const { return m_case; }
    // The message when failed, else empty.
    const QString& message() const { return m_message; }

    bool operator==(const CaptionState&) const = default;

private:
    CaptionState(Case c, QString message) : m_case(c), m_message(std::move(message)) {}

    Case m_case = Case::idle;
    QString m_message;  // only set for `failed`
};

}  // namespace rendivo
