#pragma once

// One edit proposed by media analysis and kept in the project so the author
// can review, apply, ignore or restore it later.

#include "model/Json.h"
#include "model/NewUuid.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace rendivo {

struct EditSuggestion {
    enum class Kind {
        longPause,
        possibleRestart,
        repeatedPhrase,
        fillerWord,
        retakeAvailable,
        suggestedChapter,
        suggestedZoom,
        deadSection,
    };
    enum class Status { pending, applied, ignored };

    QUuid id = newUuid();
    Kind kind = Kind::longPause;
    double start = 0;  // seconds of the recording
    double end = 0;
    QString title;
    QString detail;
    std::optional<double> confidence;  // 0…1 when the rule gives one
    Status status = Status::pending;
    std::optional<QString> chapterTitle;  // suggested chapters only
    // The rule set that produced it: "pauses", "retakes", "transcript",
    // "chapters" or "activity"; rule sets match stored suggestions by kind and source.
    QString source = QStringLiteral("unknown");
    // The cut, chapter or zoom marker created when it was applied.
    std::optional<QUuid> appliedObjectID;

    bool operator==(const EditSuggestion&) const = default;

    // Most keys are lenient; `confidence`, `chapterTitle` and `appliedObjectID`
    // are optional but fail the whole suggestion when they hold a bad value.
    static EditSuggestion fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

// The blocks of a suggestion's texts, for the charge of a read that keeps
// many of them.
std::int64_t heapBytes(const EditSuggestion& suggestion);

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<EditSuggestion::Kind> {
    using K = EditSuggestion::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 8> values{{
        {K::longPause, "longPause"},
        {K::possibleRestart, "possibleRestart"},
        {K::repeatedPhrase, "repeatedPhrase"},
        {K::fillerWord, "fillerWord"},
        {K::retakeAvailable, "retakeAvailable"},
        {K::suggestedChapter, "suggestedChapter"},
        {K::suggestedZoom, "suggestedZoom"},
        {K::deadSection, "deadSection"},
    }};
};

template <>
struct EnumNames<EditSuggestion::Status> {
    using S = EditSuggestion::Status;
    static constexpr std::array<std::pair<S, std::string_view>, 3> values{{
        {S::pending, "pending"},
        {S::applied, "applied"},
        {S::ignored, "ignored"},
    }};
};

}  // namespace rendivo::json
