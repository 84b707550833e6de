/*
 * Works out a take's scene summary from the scene list, the windows and displays open now and the
 * action shortcuts, and words its counts for the New Recording screen. make resolves each scene's
 * source against the open windows and displays and asks for the shortcut conflicts; the text
 * methods only format the resulting numbers.
 */
#include "recording_ui/SceneSummary.h"

#include "scenes/SceneListRules.h"
#include "scenes/SceneSourceResolution.h"

#include <QStringList>

namespace rendivo {

namespace {

// "<n> <noun>" with an "s" unless n is 1.
QString counted(int count, const QString& noun, const QString& tail = {}) {
    // counted(2, "source", " not open") gives "2 sources not open"; count 1 drops the "s".
    return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s")) + tail;
}

}  // namespace

SceneSummary SceneSummary::make(const std::vector<RecordingScene>& scenes,
                                const std::vector<SceneWindowCandidate>& windows,
                                const std::vector<SceneDisplayCandidate>& displays, const HotKeyBindings& bindings) {
    SceneSummary summary;
    summary.sceneCount = static_cast<int>(scenes.size());
    QStringList names;
    for (const RecordingScene& scene : scenes) {
        names.append(scene.name);
        // Only scenes whose source resolves to the unavailable kind are counted.
        if (resolveSource(scene.source, windows, displays).kind() == SceneSourceResolution::Kind::unavailable)
            ++summary.unavailableSourceCount;
    }
    summary.names = names.join(QStringLiteral(" · "));
    // The conflict count is the number of entries hotkeyConflicts returns for these scenes and
    // bindings.
    summary.conflictCount = static_cast<int>(hotkeyConflicts(scenes, bindings).size());
    return summary;
}

QString SceneSummary::countText() const {
    if (sceneCount == 0)
        return QStringLiteral("Off");
    return counted(sceneCount, QStringLiteral("scene"));
}

std::optional<QString> SceneSummary::unavailableText() const {
    // Zero or fewer gives no text, so the warning can be hidden.
    if (unavailableSourceCount < 1)
        return std::nullopt;
    return counted(unavailableSourceCount, QStringLiteral("source"), QStringLiteral(" not open"));
}

std::optional<QString> SceneSummary::conflictText() const {
    if (conflictCount < 1)
        return std::nullopt;
    return counted(conflictCount, QStringLiteral("shortcut conflict"));
}

const QString& SceneSummary::unavailableToolTip() {
    // Built once on the first call and returned by reference after that.
    static const QString text = QStringLiteral(
        "A scene's window or display is not available right now. The recording keeps its current source when you "
        "switch to it.");
    return text;
}

}  // namespace rendivo
