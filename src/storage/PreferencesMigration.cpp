/*
 * Copies a development build's settings into the application's store, once. The checks run in
 * order. A set marker returns alreadyDone. Existing application settings set the marker to "none"
 * and return currentExists. A missing development store or blob, or one that fails to decode or
 * re-encode, sets "none" and returns nothingToMigrate. Otherwise the blob is re-encoded with
 * machine-bound fields cleared, the two editor preferences are copied when present, and the marker
 * records the development identifier. Every path past the first check writes the marker, so later
 * runs return at once.
 */
#include "storage/PreferencesMigration.h"

#include "model/AppSettingsData.h"
#include "model/LogCategories.h"
#include "storage/AppSettings.h"
#include "storage/EditorPreferences.h"
#include "storage/SettingsValues.h"

namespace rendivo {

PreferencesMigration::Outcome PreferencesMigration::migrateIfNeeded(QSettings& application, QSettings* development,
                                                                    const QString& developmentIdentifier) {
    using Kind = Outcome::Kind;
    const QString& settingsKey = AppSettings::kSettingsKey;

    // Any text value ends the migration, "none" included.
    if (SettingsValues::text(application, kMarkerKey))
        return {Kind::alreadyDone, {}};

    if (SettingsValues::data(application, settingsKey)) {
        application.setValue(kMarkerKey, QStringLiteral("none"));
        return {Kind::currentExists, {}};
    }

    const auto nothing = [&](bool log) {
        application.setValue(kMarkerKey, QStringLiteral("none"));
        if (log)
            qCInfo(rendivo::log::app, "Preferences migration: nothing to migrate");
        return Outcome{Kind::nothingToMigrate, {}};
    };

    // A null development store is treated as having no blob.
    std::optional<QByteArray> blob = development ? SettingsValues::data(*development, settingsKey) : std::nullopt;
    if (!blob)
        return nothing(true);
    AppSettingsData data;
    try {
        data = AppSettingsData::fromBlob(*blob);
    } catch (const Error&) {
        return nothing(true);
    }

    // The permissions introduction and the panel position belong to the
    // machine the development build ran on.
    data.hasCompletedOnboarding = false;
    data.teleprompterOriginX.reset();
    data.teleprompterOriginY.reset();

    QByteArray encoded;
    try {
        encoded = data.toBlob();
    } catch (const Error&) {
        // A blob that decodes but cannot be re-encoded still sets the marker, but without the log
        // line.
        return nothing(false);
    }
    application.setValue(settingsKey, encoded);
    QStringList copied{settingsKey};

    // `development` is non-null here: a null store left `blob` empty, and that case returned
    // above.
    if (auto lanes = SettingsValues::textList(*development, EditorPreferences::kCollapsedAudioLanesKey)) {
        EditorPreferences::setCollapsedAudioLanes(application, *lanes);
        copied << EditorPreferences::kCollapsedAudioLanesKey;
    }
    if (auto show = SettingsValues::boolean(*development, EditorPreferences::kShowAudioAutomationKey)) {
        EditorPreferences::setShowAudioAutomation(application, *show);
        copied << EditorPreferences::kShowAudioAutomationKey;
    }

    // The marker names the source identifier rather than "none", and copiedKeys lists the settings
    // key first.
    application.setValue(kMarkerKey, developmentIdentifier);
    qCInfo(rendivo::log::app, "Preferences migrated from the development identifier (%ld keys)", long(copied.size()));
    return {Kind::migrated, copied};
}

}  // namespace rendivo
