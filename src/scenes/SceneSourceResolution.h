#pragma once

// Turning a scene's saved source into something the recorder can switch to,
// by matching it against the displays and windows that exist now. Pure; the
// candidate lists keep the order the caller gives, and where a rule takes
// the first match it is the first in that order.

#include "model/CaptureSourceSelection.h"
#include "model/SceneDisplayCandidate.h"
#include "model/SceneSource.h"
#include "model/SceneWindowCandidate.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace rendivo {

class SceneSourceResolution {
public:
    enum class Kind { resolved, unavailable, keepCurrent };

    // The saved source exists now: switch to it.
    static SceneSourceResolution resolved(CaptureSourceSelection selection) { return {std::move(selection)}; }
    // The saved source cannot be found; `label` names it for the user.
    static SceneSourceResolution unavailable(QString label) { return {std::move(label)}; }
    // The scene keeps whatever is recorded now.
    static SceneSourceResolution keepCurrent() { return {std::monostate{}}; }

    Kind kind() const;
    // The payload of the case, or nullptr for another case.
    const CaptureSourceSelection* selection() const { return std::get_if<CaptureSourceSelection>(&m_value); }
    const QString* unavailableLabel() const { return std::get_if<QString>(&m_value); }

    bool operator==(const SceneSourceResolution&) const = default;

private:
    using Value = std::variant<std::monostate, CaptureSourceSelection, QString>;
    SceneSourceResolution(Value value) : m_value(std::move(value)) {}

    Value m_value;
};

SceneSourceResolution resolveSource(const SceneSource& source, const std::vector<SceneWindowCandidate>& windows,
                                    const std::vector<SceneDisplayCandidate>& displays);

// The live window a saved window stands for: one of the saved application's
// windows, by last id, then by title hint, then as the only one.
std::optional<SceneWindowCandidate> resolveWindow(const SavedWindowSource& saved,
                                                  const std::vector<SceneWindowCandidate>& windows);

// "Application — Title", or the application name alone for an untitled window.
QString selectionTitle(const SceneWindowCandidate& window);

}  // namespace rendivo
