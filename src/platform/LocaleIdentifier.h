#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace rendivo {

// A locale name of the environment ("en_US.UTF-8", "en_GB.UTF-8@euro") as a
// language identifier ("en-US", "en-GB"): the encoding and modifier removed
// and "_" made "-". None for an empty name and for "C" and "POSIX", which
// name no language.
std::optional<QString> localeIdentifierFromName(const QString& name);

// Whether two locale names, once made identifiers, have the same language
// (ignoring case) and the same region (none counts as a region of its own);
// a script subtag is ignored: "en_US.UTF-8" and "en-Latn-US" are equivalent
// to "en-US", "en" and "en-GB" are not.
bool hasSameLanguageAndRegion(const QString& a, const QString& b);

// The user's first preferred language: the first entry of LANGUAGE, else the
// first of LC_ALL, LC_MESSAGES and LANG that names a language; "en-US" when
// none does.
QString preferredLanguageIdentifier(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

}  // namespace rendivo
