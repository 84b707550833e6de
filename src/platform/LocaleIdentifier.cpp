/*
 * Turns environment locale names into language identifiers and compares them.
 * localeIdentifierFromName cuts the name and swaps separators, languageAndRegion splits its result
 * into a lowercase language and an uppercase region, hasSameLanguageAndRegion compares those
 * pairs, and preferredLanguageIdentifier feeds environment variables through the same conversion.
 */
#include "platform/LocaleIdentifier.h"

#include <QRegularExpression>
#include <QStringList>

namespace rendivo {

namespace {

struct LanguageAndRegion {
    QString language;
    QString region;
};

// A region is two letters ("GB") or three digits ("419"); a four-letter script or anything else is
// not.
bool isRegionSubtag(const QString& tag) {
    if (tag.size() == 2)
        return tag.at(0).isLetter() && tag.at(1).isLetter();
    if (tag.size() == 3)
        return tag.at(0).isDigit() && tag.at(1).isDigit() && tag.at(2).isDigit();
    return false;
}

std::optional<LanguageAndRegion> languageAndRegion(const QString& name) {
    const std::optional<QString> identifier = localeIdentifierFromName(name);
    if (!identifier)
        return std::nullopt;
    const QStringList tags = identifier->split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (tags.isEmpty())
        return std::nullopt;
    LanguageAndRegion parts{tags.first().toLower(), {}};
    // The region follows the language and an optional four-letter script.
    for (qsizetype i = 1; i < tags.size() && i <= 2; ++i) {
        if (isRegionSubtag(tags.at(i))) {
            parts.region = tags.at(i).toUpper();
            break;
        }
        if (tags.at(i).size() != 4)
            break;
    }
    return parts;
}

}  // namespace

std::optional<QString> localeIdentifierFromName(const QString& name) {
    QString identifier = name.trimmed();
    const qsizetype cut = identifier.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        identifier.truncate(cut);
    identifier.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (identifier.isEmpty() || identifier == QLatin1String("C") || identifier == QLatin1String("POSIX"))
        return std::nullopt;
    return identifier;
}

bool hasSameLanguageAndRegion(const QString& a, const QString& b) {
    const auto first = languageAndRegion(a);
    const auto second = languageAndRegion(b);
    // Names that do not convert, such as two "C"s, never compare equal.
    return first && second && first->language == second->language && first->region == second->region;
}

QString preferredLanguageIdentifier(const QProcessEnvironment& environment) {
    const QString languages = environment.value(QStringLiteral("LANGUAGE"));
    if (!languages.isEmpty()) {
        // Only LANGUAGE's first colon-separated entry is tried. When it names no language (":de",
        // say), the search moves on to the LC_ variables, not to later entries.
        if (auto first = localeIdentifierFromName(languages.section(QLatin1Char(':'), 0, 0)))
            return *first;
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto identifier = localeIdentifierFromName(environment.value(QLatin1String(variable))))
            return *identifier;
    }
    return QStringLiteral("en-US");
}

}  // namespace rendivo
