#pragma once

#include "model/ErrorLog.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace rendivo {

// The plain-text summary a user copies to send along with a problem: the
// build, the machine, the recording defaults, the permissions and the
// recent error codes. It never holds recording content, project names or
// paths. Made on the GUI thread from values gathered by the root model.
class DiagnosticsReport {
public:
    struct Inputs {
        std::map<QString, bool> captureFeatures;  // recording defaults by feature name
        int projectCount = 0;
        int collectionCount = 0;  // folders of the library index
        bool customLibrary = false;  // the user chose the library folder
        std::map<QString, QString> permissions;  // status by permission name
        QString exportCodec;
        QString exportResolution;
    };

    // What the report says about the build and the machine.
    struct Host {
        std::optional<QString> version;  // "?" when missing
        std::optional<QString> build;    // "?" when missing
        QString operatingSystem;         // e.g. "Debian GNU/Linux 12 (bookworm)"
        QString model;                   // hardwareModel()
        long processorCount = 0;
        long long physicalMemoryBytes = 0;

        // This build on this machine.
        static Host current();
    };

    static constexpr int kListedErrors = 20;

    // The report for `inputs` at `date`, on this machine, with the shared error log.
    static QString make(const Inputs& inputs, const QDateTime& date);
    static QString make(const Inputs& inputs, const QDateTime& date, const Host& host,
                        const std::vector<ErrorLog::Entry>& errors);

    // PRETTY_NAME of the first os-release file that has one; "Linux" when none.
    static QString operatingSystemName(const QStringList& osReleaseFiles = {QStringLiteral("/etc/os-release"),
                                                                             QStringLiteral("/usr/lib/os-release")});
};

// The machine's model: the firmware's product name (DMI), "unknown" when the
// system does not tell.
QString hardwareModel(const QString& productNameFile = QStringLiteral("/sys/class/dmi/id/product_name"));

}  // namespace rendivo
