#pragma once

// The one JSON coder of every project and library file, and the lenient
// readers every record uses.
//
// A record type T provides `static T fromJson(const QJsonValue&)` (throwing
// DecodingError) and `QJsonValue toJson() const` (throwing EncodingError);
// a record is always a JSON object, so any other value fails it;
// a string-valued enumeration specialises `EnumNames`. Everything else
// (numbers, text, dates, UUIDs, lists, optionals) is handled here, so that
// every number that is written goes through the non-finite check.

#include "model/Error.h"
#include "model/JsonStream.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace rendivo::json {

// ---- Failing without an exception ------------------------------------------
//
// Where a failure only means a default value or a dropped element (the
// lenient keys and the lossy lists), decoding runs as a quiet attempt: a
// failure marks the attempt and gives an empty value instead of throwing,
// and the rest of that value's decoding runs on over empty values whose
// result is thrown away. An exception costs more than the text of a small
// bad element takes to read, so a long list of them would otherwise cost
// many times a valid file of the same size. Outside an attempt every
// failure throws as it always has, with its message. Failures that still
// throw inside an attempt are caught by its owner all the same.
struct QuietState {
    bool quiet = false;
    bool failed = false;
};

class QuietAttempt {
public:
    QuietAttempt() : m_outer(s_state) { s_state = QuietState{true, false}; }
    ~QuietAttempt() { s_state = m_outer; }
    QuietAttempt(const QuietAttempt&) = delete;
    QuietAttempt& operator=(const QuietAttempt&) = delete;

    // Whether anything decoded since this attempt began has failed.
    bool failed() const { return s_state.failed; }

    static bool isQuiet() { return s_state.quiet; }
    // Whether the innermost quiet attempt has already failed, so that the
    // rest of its work can be skipped.
    static bool hasFailed() { return s_state.quiet && s_state.failed; }
    static void markFailed() { s_state.failed = true; }

private:
    static inline thread_local QuietState s_state;
    QuietState m_outer;
};

// A failed decoding: throws DecodingError with `message()` outside a quiet
// attempt; inside one, marks it and gives an empty value. The message is
// built only when it is thrown.
template <class T, class Message>
T decodingFailure(Message&& message) {
    if (QuietAttempt::isQuiet()) {
        QuietAttempt::markFailed();
        return T{};
    }
    throw DecodingError(message());
}

// ---- Codecs ---------------------------------------------------------------

// Records: T::fromJson / T::toJson.
template <class T>
struct Codec {
    static T decode(const QJsonValue& v) { return T::fromJson(v); }
    static QJsonValue encode(const T& value) { return value.toJson(); }
};

// String-valued enumerations: specialise with
//   template <> struct EnumNames<Corner> {
//       static constexpr std::array<std::pair<Corner, std::string_view>, 4> values{{...}};
//   };
// Names are compared case-sensitively; a text that names no case is a bad value.
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::values; };

template <NamedEnum E>
QString enumName(E value) {
    for (const auto& [e, name] : EnumNames<E>::values)
        if (e == value)
            return QString::fromUtf8(name.data(), qsizetype(name.size()));
    return {};
}

template <NamedEnum E>
std::optional<E> enumFromName(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view wanted(utf8.constData(), size_t(utf8.size()));
    for (const auto& [e, name] : EnumNames<E>::values)
        if (name == wanted)
            return e;
    return std::nullopt;
}

template <NamedEnum E>
struct Codec<E> {
    static E decode(const QJsonValue& v) {
        if (!v.isString())
            return decodingFailure<E>([] { return QStringLiteral("Expected a text for an enumeration"); });
        if (auto e = enumFromName<E>(v.toString()))
            return *e;
        return decodingFailure<E>([&v] { return QStringLiteral("Cannot initialize from invalid value ") + v.toString(); });
    }
    static QJsonValue encode(E value) { return enumName(value); }
};

template <>
struct Codec<bool> {
    static bool decode(const QJsonValue& v);
    static QJsonValue encode(bool value) { return value; }
};

template <>
struct Codec<double> {
    static double decode(const QJsonValue& v);
    // Throws EncodingError for NaN and the infinities.
    static QJsonValue encode(double value);
};

// Integers read from a JSON number that is whole and in range.
template <>
struct Codec<int> {
    static int decode(const QJsonValue& v);
    static QJsonValue encode(int value) { return value; }
};

template <>
struct Codec<std::int64_t> {
    static std::int64_t decode(const QJsonValue& v);
    static QJsonValue encode(std::int64_t value) { return qint64(value); }
};

// Unsigned 32-bit identifiers and key codes: a whole number in 0 … 4294967295.
template <>
struct Codec<std::uint32_t> {
    static std::uint32_t decode(const QJsonValue& v);
    static QJsonValue encode(std::uint32_t value) { return qint64(value); }
};

template <>
struct Codec<QString> {
    static QString decode(const QJsonValue& v);
    static QJsonValue encode(const QString& value) { return value; }
};

// Dates: ISO 8601 in UTC with three fractional digits and "Z" on writing;
// read with or without the fraction and with "Z" or a numeric offset.
template <>
struct Codec<QDateTime> {
    static QDateTime decode(const QJsonValue& v);
    static QJsonValue encode(const QDateTime& value);
};

// UUIDs: upper-case hyphenated text on writing, either case on reading.
template <>
struct Codec<QUuid> {
    static QUuid decode(const QJsonValue& v);
    static QJsonValue encode(const QUuid& value);
};

// null <-> absent.
template <class T>
struct Codec<std::optional<T>> {
    static std::optional<T> decode(const QJsonValue& v) {
        if (v.isNull() || v.isUndefined())
            return std::nullopt;
        return Codec<T>::decode(v);
    }
    static QJsonValue encode(const std::optional<T>& value) {
        return value ? Codec<T>::encode(*value) : QJsonValue(QJsonValue::Null);
    }
};

// A plain (strict) list: any element that fails to decode fails the list.
template <class T>
struct Codec<std::vector<T>> {
    static std::vector<T> decode(const QJsonValue& v) {
        if (!v.isArray())
            return decodingFailure<std::vector<T>>([] { return QStringLiteral("Expected a list"); });
        const QJsonArray array = v.toArray();
        std::vector<T> out;
        out.reserve(size_t(array.size()));
        for (const QJsonValue& element : array) {
            out.push_back(Codec<T>::decode(element));
            if (QuietAttempt::hasFailed())
                return {};
        }
        return out;
    }
    static QJsonValue encode(const std::vector<T>& values) {
        QJsonArray array;
        for (const T& value : values)
            array.append(Codec<T>::encode(value));
        return array;
    }
};

template <class T>
T decode(const QJsonValue& v) {
    return Codec<T>::decode(v);
}

template <class T>
QJsonValue encode(const T& value) {
    return Codec<T>::encode(value);
}

// ---- Keyed reading --------------------------------------------------------

// The value must be a JSON object; else DecodingError naming `what` (in a
// quiet attempt: an empty object, the attempt failed).
QJsonObject requireObject(const QJsonValue& v, const char* what = "record");

// A present value of a key; outside a quiet attempt, a failure names the key.
template <class T>
T decodeTreeKeyValue(const QJsonValue& v, const QString& key) {
    if (QuietAttempt::isQuiet())
        return Codec<T>::decode(v);
    try {
        return Codec<T>::decode(v);
    } catch (const DecodingError& e) {
        throw DecodingError(QStringLiteral("Key \"%1\": %2").arg(key, e.errorDescription()));
    }
}

// Decodes a lenient value quietly: `decodeValue()`, or `defaultValue` when
// it fails in any way.
template <class T, class F>
T decodeOr(T defaultValue, F&& decodeValue) {
    try {
        const QuietAttempt attempt;
        T value = decodeValue();
        return attempt.failed() ? std::move(defaultValue) : std::move(value);
    } catch (const DocumentTooLarge&) {
        throw;
    } catch (const Error&) {
        return defaultValue;
    }
}

// Required key: missing, null or bad fails the record.
template <class T>
T decodeRequired(const QJsonObject& object, const QString& key) {
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return decodingFailure<T>([&key] { return QStringLiteral("No value associated with key \"%1\"").arg(key); });
    return decodeTreeKeyValue<T>(v, key);
}

// Optional key: missing or null gives nothing; a bad value fails the record.
template <class T>
std::optional<T> decodeIfPresent(const QJsonObject& object, const QString& key) {
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return decodeTreeKeyValue<T>(v, key);
}

// Lenient key: missing, null or any failure to read the value gives
// `defaultValue`; never fails.
template <class T>
T decode(const QJsonObject& object, const QString& key, T defaultValue) {
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return defaultValue;
    return decodeOr(std::move(defaultValue), [&v] { return Codec<T>::decode(v); });
}

// A lossy list: a missing, null or non-list value gives an empty list, and
// each element that does not decode is dropped; the others keep their order.
// This form reads a list that is already a Qt tree; the streamed form below
// is the one for long lists.
template <class T>
std::vector<T> decodeLossyList(const QJsonObject& object, const QString& key) {
    std::vector<T> out;
    const QJsonValue v = object.value(key);
    if (!v.isArray())
        return out;
    const QJsonArray array = v.toArray();
    out.reserve(size_t(array.size()));
    for (const QJsonValue& element : array) {
        // A damaged element is dropped; it never fails the file.
        if (std::optional<T> value = decodeOr(std::optional<T>(), [&element] { return std::optional<T>(Codec<T>::decode(element)); }))
            out.push_back(std::move(*value));
    }
    return out;
}

// ---- Keyed reading of a streamed document ---------------------------------
//
// The same rules over a document walked in place (JsonStream.h). A record
// that may hold long lists gives itself a second decoder,
// `static T fromJson(const StreamedValue&)`, written with these; any other
// value is built as a Qt value, within the document's budget, and decoded
// by its usual codec.

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
concept StreamedRecord = requires(const StreamedValue& v) {
    { T::fromJson(v) } -> std::same_as<T>;
};

template <class T>
concept Record = requires(const QJsonValue& v) {
    { T::fromJson(v) } -> std::same_as<T>;
};

template <class T>
T decodeStreamed(const StreamedValue& v) {
    if constexpr (IsOptional<T>::value) {
        if (v.isNull())
            return std::nullopt;
        return decodeStreamed<typename T::value_type>(v);
    } else if constexpr (StreamedRecord<T>) {
        return T::fromJson(v);
    } else {
        return Codec<T>::decode(v.materialize());
    }
}

// A present key's value; a failure names the key.
template <class T>
T decodeKeyValue(const StreamedValue& v, const QString& key) {
    if (QuietAttempt::isQuiet())
        return decodeStreamed<T>(v);
    try {
        return decodeStreamed<T>(v);
    } catch (const DocumentTooLarge&) {
        throw;
    } catch (const DecodingError& e) {
        throw DecodingError(QStringLiteral("Key \"%1\": %2").arg(key, e.errorDescription()));
    }
}

template <class T>
T decodeRequired(const StreamedObject& object, const QString& key) {
    const std::optional<StreamedValue> v = object.value(key);
    if (!v || v->isNull())
        return decodingFailure<T>([&key] { return QStringLiteral("No value associated with key \"%1\"").arg(key); });
    return decodeKeyValue<T>(*v, key);
}

template <class T>
std::optional<T> decodeIfPresent(const StreamedObject& object, const QString& key) {
    const std::optional<StreamedValue> v = object.value(key);
    if (!v || v->isNull())
        return std::nullopt;
    return decodeKeyValue<T>(*v, key);
}

template <class T>
T decode(const StreamedObject& object, const QString& key, T defaultValue) {
    const std::optional<StreamedValue> v = object.value(key);
    if (!v || v->isNull())
        return defaultValue;
    return decodeOr(std::move(defaultValue), [&v] { return decodeStreamed<T>(*v); });
}

namespace detail {

// Whether a list element is decoded at all: a record is an object, so any
// other element is dropped unread.
template <class T>
bool mayDecode(const StreamedValue& element) {
    if constexpr (Record<T>)
        return element.isObject();
    else
        return true;
}

// How many of the list's elements decode, counting no further than `room`
// + 1. Nothing is kept, so a list that cannot fit is refused before its
// records take any memory. An element whose text equals the one kept or
// dropped last goes the same way without being decoded again.
template <class T>
std::int64_t countKept(const StreamedValue& list, std::int64_t room) {
    std::int64_t kept = 0;
    std::string_view last;
    bool lastKept = false;
    bool seen = false;
    StreamedElements elements(list);
    while (kept <= room) {
        const std::optional<StreamedValue> element = elements.next();
        if (!element)
            break;
        if (!mayDecode<T>(*element))
            continue;
        if (!seen || element->text() != last) {
            lastKept = decodeOr(false, [&element] {
                decodeStreamed<T>(*element);
                return true;
            });
            last = element->text();
            seen = true;
        }
        kept += lastKept ? 1 : 0;
    }
    return kept;
}

}  // namespace detail

// ---- What a kept record takes ---------------------------------------------
//
// A list charges each record it keeps at what it really takes: its own size
// and the blocks it owns on the heap. A record type with members whose heap
// size its text decides (texts, point lists) declares `heapBytes(const T&)`
// beside it, found by argument-dependent lookup; any other owns none.

// What the allocator takes for a request of `bytes` (glibc: an 8-byte
// header in 16-byte granules, 32 bytes at least); nothing for none.
constexpr std::int64_t allocationBytes(std::int64_t bytes) {
    return bytes <= 0 ? 0 : std::max<std::int64_t>(32, (bytes + 8 + 15) / 16 * 16);
}

// A text's block; none for a null or empty text or a literal's static data.
std::int64_t heapBytes(const QString& text);
std::int64_t heapBytes(const std::optional<QString>& text);

template <class T>
std::int64_t recordBytes(const T& record) {
    if constexpr (requires { heapBytes(record); })
        return std::int64_t(sizeof(T)) + heapBytes(record);
    else
        return std::int64_t(sizeof(T));
}

// Elements are decoded one at a time, so memory holds the decoded records
// and one element's tree. A list of records drops every element that is not
// an object without decoding it, and an element whose text equals the one
// dropped last is dropped without decoding it again (decoding depends on
// the text alone), so long runs of one bad element cost a comparison each.
// Every other element is a quiet attempt: different bad elements in turn
// cost what reading them costs, not an exception each.
//
// The kept records count against the document's budget at what they take
// (recordBytes): a list of elements that decode from almost no text (say
// "{}" where every key has a default) would otherwise hold many times the
// file in memory. Past the budget the whole document fails with
// DocumentTooLarge, which no lenient rule takes for a bad value: a valid
// file too dense to keep is refused, never read as an empty list. A list
// whose records cannot fit even at their own size is refused before any of
// them is built.
template <class T>
std::vector<T> decodeLossyList(const StreamedObject& object, const QString& key) {
    std::vector<T> out;
    const std::optional<StreamedValue> v = object.value(key);
    if (!v || !v->isArray())
        return out;
    const StreamedDocument& document = v->document();
    const auto room = std::max<std::int64_t>(0, document.remainingBytes()) / std::int64_t(sizeof(T));
    std::int64_t candidates = 0;
    for (StreamedElements elements(*v); const std::optional<StreamedValue> element = elements.next();)
        candidates += detail::mayDecode<T>(*element) ? 1 : 0;
    // A list that may not fit is first counted without keeping anything:
    // one that cannot fit is refused at the cost of its text alone. A
    // record with lists of its own charges them as it decodes, so it is
    // only ever decoded once.
    if constexpr (!StreamedRecord<T>) {
        if (candidates > room && detail::countKept<T>(*v, room) > room)
            throw DocumentTooLarge(key);
    }
    // Reserved once, so the list never holds twice its records while growing;
    // pages that are never filled are never touched.
    out.reserve(size_t(std::min(candidates, room)));
    std::string_view lastDropped;
    bool dropped = false;
    // Counted as each record is kept, so that records holding more than
    // their own size are refused as soon as they pass the budget.
    std::int64_t keptBytes = 0;
    StreamedElements elements(*v);
    while (const std::optional<StreamedValue> element = elements.next()) {
        if (!detail::mayDecode<T>(*element))
            continue;
        if (dropped && element->text() == lastDropped)
            continue;
        std::optional<T> value =
            decodeOr(std::optional<T>(), [&element] { return std::optional<T>(decodeStreamed<T>(*element)); });
        if (!value) {
            lastDropped = element->text();
            dropped = true;
            continue;
        }
        keptBytes += recordBytes(*value);
        if (std::int64_t(out.size()) == room || keptBytes > document.remainingBytes())
            throw DocumentTooLarge(key);
        out.push_back(std::move(*value));
    }
    document.chargeRecordBytes(keptBytes);
    return out;
}

// ---- Keyed writing --------------------------------------------------------

template <class T>
void put(QJsonObject& object, const QString& key, const T& value) {
    object.insert(key, Codec<T>::encode(value));
}

// Optional fields are left out when absent, never written as null.
template <class T>
void put(QJsonObject& object, const QString& key, const std::optional<T>& value) {
    if (value)
        object.insert(key, Codec<T>::encode(*value));
}

// ---- Whole documents ------------------------------------------------------

// Pretty-printed; object keys come out sorted at every depth.
QByteArray toBytes(const QJsonValue& value);
// Compact, for stores that are not project files (the settings blob).
QByteArray toCompactBytes(const QJsonValue& value);
// Parses an object or a list; malformed text throws DecodingError.
QJsonValue parse(const QByteArray& data);

template <class T>
QByteArray encodeDocument(const T& value) {
    return toBytes(Codec<T>::encode(value));
}

// A record with a streamed decoder reads its document in place; any other
// builds the document's Qt tree.
//
// `fileLimitBytes`, when given, is the largest file of this kind that its
// reader accepts; the document's budget then follows from it (see
// StreamedDocument::budgetFor).
template <class T>
T decodeDocument(const QByteArray& data, std::optional<std::int64_t> fileLimitBytes = std::nullopt) {
    if constexpr (StreamedRecord<T>) {
        const StreamedDocument document(data, fileLimitBytes);
        return T::fromJson(document.root());
    } else {
        return Codec<T>::decode(parse(data));
    }
}

// ---- Dates as numbers -----------------------------------------------------

// Seconds since 2001-01-01 00:00:00 UTC: the form in which the settings
// store keeps dates.
double secondsSinceReferenceDate(const QDateTime& date);
QDateTime dateFromSecondsSinceReferenceDate(double seconds);

// The text forms of the shared coder, for callers outside a record.
QString dateToText(const QDateTime& date);
std::optional<QDateTime> dateFromText(const QString& text);
QString uuidToText(const QUuid& id);

}  // namespace rendivo::json
