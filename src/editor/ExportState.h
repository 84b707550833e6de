#pragma once

#include <QString>

namespace rendivo {

// The progress of the editor's export: idle, exporting with a fraction 0…1,
// finished with the written file, or failed with a message. Two values are
// equal when the case and its payload are equal.
class ExportState {
public:
    enum class Case { idle, exporting, finished, failed };

    ExportState() = default;
    static ExportState idle() { return {}; }
    static ExportState exporting(double progress) { return ExportState(Case::exporting, progress, {}); }
    static ExportState finished(const QString& fileURL) { return ExportState(Case::finished, 0, fileURL); }
    static ExportState failed(const QString& message) { return ExportState(Case::failed, 0, message); }

    Case stateCase() const { return m_case; }
    bool isIdle() const { return m_case == Case::idle; }
    // The fraction while exporting, else 0.
    double progress() const { return m_progress; }
    // The written file when finished, else empty.
    QString fileURL() const { return m_case == Case::finished ? m_text : QString(); }
    // The message when failed, else empty.
    QString message() const { return m_case == Case::failed ? m_text : QString(); }

    bool operator==(const ExportState&) const = default;

private:
    ExportState(Case c, double progress, QString text) : m_case(c), m_progress(progress), m_text(std::move(text)) {}

    Case m_case = Case::idle;
    double m_progress = 0;  // only set for `exporting`, so equality compares the payload alone
    QString m_text;         // only set for `finished` and `failed`
};

}  // namespace rendivo
