/*
 * Turns one bracketed script text into a ScriptCue, and turns a cue into a pill label, JSON or a
 * hash. make splits the text at its first colon that follows a non-empty part and rejects heads
 * that are not entirely upper case. It then maps the head to a kind and, for a SHOW cue without a
 * colon, takes the argument from the head itself. displayLabel builds show and chapter labels from
 * the argument and capitalises every word of the raw text for all other kinds.
 */
#include "model/ScriptCue.h"

#include "model/TextTrimming.h"

#include <QHash>

namespace rendivo {

namespace {

struct Parts {
    QString head;
    std::optional<QString> rest;
};

// Splits at the first colon that follows a non-empty part: leading colons
// are skipped, and everything after the splitting colon (further colons
// included) is the second part unless it is empty.
std::optional<Parts> splitAtColon(const QString& raw) {
    // Example: "::CHAPTER: Intro: 2" skips both leading colons, giving head "CHAPTER" and rest
    // "Intro: 2" after trimming. Text made only of colons yields nothing.
    qsizetype begin = 0;
    while (begin < raw.size() && raw.at(begin) == QLatin1Char(':'))
        ++begin;
    if (begin == raw.size())
        return std::nullopt;
    const qsizetype colon = raw.indexOf(QLatin1Char(':'), begin);
    Parts parts;
    if (colon < 0) {
        parts.head = trimSpacesAndTabs(raw.mid(begin));
        return parts;
    }
    parts.head = trimSpacesAndTabs(raw.mid(begin, colon - begin));
    // "CAMERA:" leaves the argument absent, while "CAMERA: " gives a present but empty argument
    // after trimming.
    const QString rest = raw.mid(colon + 1);
    if (!rest.isEmpty())
        parts.rest = trimSpacesAndTabs(rest);
    return parts;
}

// Matches are exact and case-sensitive, and make has already rejected heads with lower case. SHOW
// is the only head that accepts any suffix, and only after a space.
ScriptCue::Kind kindOfHead(const QString& head) {
    using Kind = ScriptCue::Kind;
    if (head == QLatin1String("CAMERA"))
        return Kind::camera;
    if (head == QLatin1String("BACK TO CAMERA"))
        return Kind::backToCamera;
    if (head == QLatin1String("PAUSE") || head == QLatin1String("BEAT"))
        return Kind::pause;
    if (head == QLatin1String("WHITEBOARD") || head == QLatin1String("BOARD"))
        return Kind::whiteboard;
    if (head == QLatin1String("CHAPTER") || head == QLatin1String("SECTION"))
        return Kind::chapter;
    if (head == QLatin1String("ZOOM") || head == QLatin1String("ZOOM IN"))
        return Kind::zoom;
    if (head == QLatin1String("SHOW") || head.startsWith(QLatin1String("SHOW ")))
        return Kind::show;
    return Kind::other;
}

bool isWordSeparator(QChar c) {
    return isSpaceOrTab(c) || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.category() == QChar::Separator_Line
        || c.category() == QChar::Separator_Paragraph;
}

// Every word: first character upper case, the rest lower case.
QString capitalised(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (isWordSeparator(text.at(i))) {
            out.append(text.at(i++));
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !isWordSeparator(text.at(end)))
            ++end;
        // A word that begins with a surrogate pair upper-cases both units together, so the code
        // point is never split. A lone high surrogate ending a word takes one unit.
        const qsizetype firstLength = text.at(i).isHighSurrogate() && i + 1 < end ? 2 : 1;
        out.append(text.mid(i, firstLength).toUpper());
        out.append(text.mid(i + firstLength, end - i - firstLength).toLower());
        i = end;
    }
    return out;
}

}  // namespace

std::optional<ScriptCue> ScriptCue::make(int id, const QString& raw) {
    const std::optional<Parts> parts = splitAtColon(raw);
    if (!parts || parts->head.isEmpty())
        return std::nullopt;
    // "Note: x" fails here. A head without letters, such as "1", equals its upper case and becomes
    // an other cue.
    if (parts->head != parts->head.toUpper())
        return std::nullopt;
    ScriptCue cue;
    cue.id = id;
    cue.raw = raw;
    cue.kind = kindOfHead(parts->head);
    cue.argument = parts->rest;
    // "SHOW SLIDE 3" gets the argument "SLIDE 3". A bare "SHOW" gets an empty but present
    // argument.
    if (cue.kind == Kind::show && !cue.argument)
        cue.argument = trimSpacesAndTabs(parts->head.mid(4));
    return cue;
}

QString ScriptCue::displayLabel() const {
    switch (kind) {
    case Kind::show:
        return QStringLiteral("Show ") + argument.value_or(QString());
    case Kind::chapter:
        return QStringLiteral("Chapter: ") + argument.value_or(QString());
    default:
        // For other kinds the label comes from the raw text, argument included. "BACK TO CAMERA"
        // becomes "Back To Camera".
        return capitalised(raw);
    }
}

ScriptCue ScriptCue::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "ScriptCue");
    ScriptCue cue;
    cue.id = json::decodeRequired<int>(o, QStringLiteral("id"));
    cue.kind = json::decodeRequired<Kind>(o, QStringLiteral("kind"));
    cue.raw = json::decodeRequired<QString>(o, QStringLiteral("raw"));
    cue.argument = json::decodeIfPresent<QString>(o, QStringLiteral("argument"));
    return cue;
}

QJsonValue ScriptCue::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("kind"), kind);
    json::put(o, QStringLiteral("raw"), raw);
    json::put(o, QStringLiteral("argument"), argument);
    return o;
}

// The hash includes has_value, so an absent argument and an empty one hash apart, just as
// operator== tells them apart.
size_t qHash(const ScriptCue& cue, size_t seed) noexcept {
    return qHashMulti(seed, cue.id, int(cue.kind), cue.raw, cue.argument.has_value(), cue.argument.value_or(QString()));
}

}  // namespace rendivo
