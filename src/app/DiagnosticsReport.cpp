/*
 * Builds the plain-text diagnostics report one line per topic: the build, the machine facts from
 * Host::current, the project format versions, the library and default settings passed in Inputs,
 * and the tail of the error log, closed by a fixed privacy line. The two-argument make gathers
 * host facts and the shared error log, then hands them to the four-argument make, which only
 * formats. Machine facts come from sysconf, the first os-release file with a PRETTY_NAME and the
 * DMI product name file. Each falls back to a fixed word when missing.
 */
#include "app/DiagnosticsReport.h"

#include "model/LiveAnnotationDocument.h"
#include "model/LogCategories.h"
#include "model/RecordingProject.h"
#include "model/TeleprompterScript.h"
#include "storage/LibraryIndex.h"

#include <QFile>

#include <unistd.h>

// The build's own version; RENDIVO_BUILD_NUMBER is empty unless the build
// was given one (CMake cache variable of the same name).
#ifndef RENDIVO_VERSION
#define RENDIVO_VERSION ""
#endif
#ifndef RENDIVO_BUILD_NUMBER
#define RENDIVO_BUILD_NUMBER ""
#endif

namespace rendivo {

namespace {

// A null pointer or an empty macro yields nullopt, which make prints as "?".
std::optional<QString> buildValue(const char* value) {
    if (!value || !*value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

QString isoDate(const QDateTime& date) { return date.toUTC().toString(Qt::ISODate); }

// A value of os-release: shell-like, optionally quoted, with backslash escapes.
QString unquote(QString value) {
    // Quotes are stripped only when both ends hold the same quote character and there are at least
    // two characters, so a lone quote stays. Each backslash is then dropped and the character
    // after it kept: two backslashes become one. A backslash at the very end has nothing after it
    // and is kept.
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size())
            ++i;
        plain += value[i];
    }
    return plain;
}

// Writes each entry as name=value, with the value passed through write, joined by a comma and a
// space; an empty map gives an empty string.
template <class Map, class Write>
QString joined(const Map& values, Write write) {
    QStringList parts;
    for (const auto& [name, value] : values)  // std::map: ascending character order of the names
        parts << name + QLatin1Char('=') + write(value);
    return parts.join(QStringLiteral(", "));
}

}  // namespace

DiagnosticsReport::Host DiagnosticsReport::Host::current() {
    // sysconf answers -1 when it cannot tell. Memory stays 0 unless both the page count and the
    // page size are positive, and the product is taken in long long. The processor count is kept
    // at least 1.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return Host{.version = buildValue(RENDIVO_VERSION),
                .build = buildValue(RENDIVO_BUILD_NUMBER),
                .operatingSystem = operatingSystemName(),
                .model = hardwareModel(),
                .processorCount = std::max(::sysconf(_SC_NPROCESSORS_CONF), 1L),
                .physicalMemoryBytes = pages > 0 && pageSize > 0 ? (long long)pages * pageSize : 0};
}

QString DiagnosticsReport::make(const Inputs& inputs, const QDateTime& date) {
    return make(inputs, date, Host::current(), ErrorLog::shared().entries());
}

QString DiagnosticsReport::make(const Inputs& inputs, const QDateTime& date, const Host& host,
                                const std::vector<ErrorLog::Entry>& errors) {
    QStringList lines;
    lines << QStringLiteral("Rendivo diagnostics — ") + isoDate(date);
    lines << QStringLiteral("App: %1 (%2) %3")
                 .arg(host.version.value_or(QStringLiteral("?")), host.build.value_or(QStringLiteral("?")),
                      bundleIdentifier());
    lines << QStringLiteral("Linux: ") + host.operatingSystem;
    // Shifting out 30 bits gives whole gibibytes, truncated: 17179869184 bytes shows 16, and
    // anything under 1073741824 shows 0.
    lines << QStringLiteral("Hardware: %1 · %2 cores · %3 GB")
                 .arg(host.model)
                 .arg(host.processorCount)
                 .arg(host.physicalMemoryBytes >> 30);
    lines << QStringLiteral("Project format: schema %1, annotations %2, library index %3, script %4")
                 .arg(RecordingProject::kSchemaVersion)
                 .arg(LiveAnnotationDocument{}.formatVersion)
                 .arg(LibraryIndex::kCurrentVersion)
                 .arg(TeleprompterScript{}.formatVersion);
    lines << QStringLiteral("Library: %1 projects, %2 folders, %3")
                 .arg(inputs.projectCount)
                 .arg(inputs.collectionCount)
                 .arg(inputs.customLibrary ? QStringLiteral("a folder chosen by the user")
                                           : QStringLiteral("default location"));
    lines << QStringLiteral("Export defaults: ") + inputs.exportCodec + QLatin1Char(' ') + inputs.exportResolution;
    lines << QStringLiteral("Capture defaults: ") +
                 joined(inputs.captureFeatures, [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); });
    lines << QStringLiteral("Permissions: ") + joined(inputs.permissions, [](const QString& value) { return value; });
    if (errors.empty()) {
        lines << QStringLiteral("Recent errors: none");
    } else {
        lines << QStringLiteral("Recent errors (%1):").arg(errors.size());
        // Only the last kListedErrors entries are printed, while the heading counts them all: with
        // 35 entries and kListedErrors 20, first is 15 and entries 15 to 34 are listed.
        const size_t first = errors.size() > size_t(kListedErrors) ? errors.size() - kListedErrors : 0;
        for (size_t i = first; i < errors.size(); ++i)
            lines << QStringLiteral("  %1  %2  [%3]").arg(isoDate(errors[i].date), errors[i].code, errors[i].context);
    }
    lines << QStringLiteral(
        "Privacy: recordings, captions and hand tracking are processed on this computer; this report contains no "
        "recording content.");
    return lines.join(QLatin1Char('\n'));
}

// An unreadable file, or one with no non-empty PRETTY_NAME, passes on to the next file; "Linux"
// answers when all fail.
QString DiagnosticsReport::operatingSystemName(const QStringList& osReleaseFiles) {
    for (const QString& path : osReleaseFiles) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // A real os-release is a few hundred bytes; read no more than a page.
        const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
        for (const QByteArray& line : lines) {
            if (line.startsWith("PRETTY_NAME=")) {
                // Skips the 12 characters of the key; a later PRETTY_NAME line is still tried when
                // this one unquotes to nothing.
                const QString name = unquote(QString::fromUtf8(line.mid(12)));
                if (!name.isEmpty())
                    return name;
            }
        }
    }
    return QStringLiteral("Linux");
}

QString hardwareModel(const QString& productNameFile) {
    QFile file(productNameFile);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    // Reads at most 4096 bytes, cuts at the first NUL and trims whitespace such as a trailing
    // newline; an unreadable or empty file gives "unknown".
    QByteArray bytes = file.read(4096);
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    const QString model = QString::fromUtf8(bytes).trimmed();
    return model.isEmpty() ? QStringLiteral("unknown") : model;
}

}  // namespace rendivo
