#pragma once

// Carries over, once, the settings blob and the editor's two preferences
// that a development build left in its own store. A marker in the
// application's store ends the migration for good after the first run that
// gets past the marker check.

#include <QSettings>
#include <QString>
#include <QStringList>

namespace rendivo {

class PreferencesMigration {
public:
    static inline const QString kMarkerKey = QStringLiteral("com.rendivo.preferences.migratedFrom");
    static inline const QString kDevelopmentIdentifier = QStringLiteral("com.fernbright.lessonic");

    struct Outcome {
        enum class Kind {
            alreadyDone,       // the marker was set before
            currentExists,     // the application store already held settings
            nothingToMigrate,  // nothing usable to copy
            migrated,          // settings copied; `copiedKeys` in the order copied
        };
        Kind kind = Kind::alreadyDone;
        QStringList copiedKeys;
        bool operator==(const Outcome&) const = default;
    };

    // Never fails; a store that cannot be written is not detected here.
    static Outcome migrateIfNeeded(QSettings& application, QSettings* development, const QString& developmentIdentifier);
};

}  // namespace rendivo
