#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace rendivo {

// Where the library lives when the user chose none, and the one-time move of
// a legacy "Lessonic" library into "Rendivo". Runs on the main thread at
// start-up, before any store touches the library; never throws.
namespace LibraryMigration {

struct Report {
    struct Merged {
        int moved = 0;
        QStringList conflicts;  // stayed: the name exists in the current library
        QStringList failures;   // could not be moved, each as 'Projects/Demo (reason)'
        bool operator==(const Merged&) const = default;
    };
    struct Failed {
        QString reason;
        bool operator==(const Failed&) const = default;
    };
    struct NotNeeded {
        bool operator==(const NotNeeded&) const = default;
    };
    struct Renamed {
        bool operator==(const Renamed&) const = default;
    };
    using Outcome = std::variant<Merged, Failed, NotNeeded, Renamed>;

    Outcome outcome = NotNeeded{};
    QString legacyRoot;
    QString newRoot;

    bool operator==(const Report&) const = default;

    // The sentence shown to the user; absent exactly for NotNeeded.
    std::optional<QString> message() const;
};

// The user's videos folder (XDG), computed once per process.
QString moviesDirectory();

// The library folder when none is chosen: "Rendivo" when anything exists at
// that name, else "Lessonic" when that is a folder, else "Rendivo".
QString libraryRoot(const QString& moviesDirectory);

Report migrate(const QString& moviesDirectory, const std::optional<QString>& chosenLibraryPath);

// True when the folder holds nothing but hidden entries and folders that are
// themselves effectively empty.
bool isEffectivelyEmpty(const QString& folder);

// The path with the home folder shown as "~" (only at a "/" boundary).
QString displayPath(const QString& path);
QString displayPath(const QString& path, const QString& homePath);

}  // namespace LibraryMigration

}  // namespace rendivo
