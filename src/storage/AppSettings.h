#pragma once

// The application's persisted settings: one AppSettingsData record held by
// one observable object that AppModel creates at start-up and keeps for the
// life of the process. Lives on the main thread; every change is saved at
// once, synchronously, as one compact JSON blob under kSettingsKey in the
// QSettings store given to the constructor (the application passes its
// native store; tests pass a temporary file).
//
// Invariants: `data()` is what the user last set, whether or not the last
// save reached the store. A save that fails is logged and recorded in the
// error log; the stored blob then keeps its previous content.

#include "model/AppSettingsData.h"
#include "model/CaptureSourceSelection.h"
#include "model/EditDecisions.h"
#include "model/HandCalibration.h"
#include "model/RecordingConfiguration.h"
#include "model/RecordingPreset.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace rendivo {

class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(rendivo::AppSettingsData data READ data NOTIFY dataChanged)

public:
    using Data = AppSettingsData;

    static inline const QString kSettingsKey = QStringLiteral("com.lessonic.settings.v1");

    // Runs, in order: the preferences migration from `development`, the read
    // of the stored blob (the defaults when missing or unreadable; nothing is
    // written), one save per default shortcut that was missing, and on a
    // first launch (no blob stored) the Tutorial preset made active and
    // default. Neither store is owned; both must outlive this object.
    explicit AppSettings(QSettings& defaults, QSettings* development = nullptr, QObject* parent = nullptr);

    const Data& data() const { return m_data; }

    // Replaces the record and saves, also when it equals the current one;
    // dataChanged is emitted only when it differs.
    void setData(const Data& data);
    // Changes the record in place, then as setData.
    void update(const std::function<void(Data&)>& change);

    // Encodes the record and stores it. A failure (a number that cannot be
    // encoded, a store that cannot be written) is logged and recorded in the
    // error log with the context "save settings"; a run of saves that fail
    // to reach the store is reported once, when it begins.
    void save();

    // The library folder: `libraryDirectoryPath` exactly as stored when it
    // is present and not empty, else the default folder in the videos folder.
    QString libraryDirectoryPath() const;

    // ---- Presets ----
    std::optional<RecordingPreset> preset(const std::optional<QUuid>& id) const;
    // Writes the preset's 32 values one by one (each saved), then makes it active.
    void applyPreset(const RecordingPreset& preset);
    void addCustomPreset(const RecordingPreset& preset);
    void updateCustomPreset(const RecordingPreset& preset);
    void renamePreset(const QUuid& id, const QString& name);
    void deletePreset(const QUuid& id);

    // ---- Seeding a take (read-only) ----
    RecordingConfiguration makeRecordingConfiguration(const CaptureSourceSelection& source) const;
    EditDecisions initialEditDecisions(const RecordingConfiguration& configuration) const;
    // The stored calibration of the camera when it yields a usable mapping.
    std::optional<HandCalibration> handCalibration(const std::optional<QString>& cameraDeviceID) const;

signals:
    void dataChanged();

private:
    QSettings& m_defaults;
    Data m_data;
    bool m_storeEverFailed = false;  // the store's status has shown an error
    bool m_storeFailing = false;     // the last save did not reach the store
};

}  // namespace rendivo
