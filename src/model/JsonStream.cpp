#include "model/JsonStream.h"

#include "model/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

namespace rendivo::json {

namespace {

constexpr int kMaximumNesting = 1024;  // Qt's reader refuses deeper documents
// The budget per byte of text, and its floor, for a document without a file
// limit. A compact file of short records costs more than its text (a retake
// of 27 characters is a record of 48 bytes).
constexpr std::int64_t kBudgetBytesPerTextByte = 2;
constexpr std::int64_t kMinimumBudgetBytes = std::int64_t(64) << 20;
// What the text and its records may take together, in file limits.
constexpr std::int64_t kDocumentBytesPerLimitByte = 3;

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// What ends a number or a literal in checked text.
bool endsScalar(char c) { return c == ',' || c == ']' || c == '}' || c == ':' || isWhitespace(c); }

const char* skipWhitespace(const char* p, const char* end) {
    while (p < end && isWhitespace(*p))
        ++p;
    return p;
}

// ---- Checking ---------------------------------------------------------------

class Checker {
public:
    Checker(const char* begin, const char* end) : m_begin(begin), m_p(begin), m_end(end) {}

    // Checks the whole text; on success `root` holds the top value's extent.
    bool run(const char** rootBegin, const char** rootEnd) {
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
        m_p = skipWhitespace(m_p, m_end);
        if (m_p == m_end || (*m_p != '{' && *m_p != '['))
            return fail("illegal value");
        *rootBegin = m_p;
        if (!checkTree())
            return false;
        *rootEnd = m_p;
        m_p = skipWhitespace(m_p, m_end);
        if (m_p != m_end)
            return fail("garbage at the end of the document");
        return true;
    }

    const QString& reason() const { return m_reason; }
    qint64 offset() const { return qint64(m_p - m_begin); }

private:
    enum class Next { value, key, afterValue };

    bool fail(const char* reason) {
        m_reason = QString::fromLatin1(reason);
        return false;
    }

    // The container at m_p and everything inside it, without recursion.
    bool checkTree() {
        std::bitset<kMaximumNesting> isObject;
        int depth = 0;
        Next next = Next::value;
        for (;;) {
            m_p = skipWhitespace(m_p, m_end);
            if (m_p == m_end)
                return fail("unterminated document");
            switch (next) {
            case Next::key:
                if (*m_p != '"')
                    return fail("object is missing a key");
                if (!checkString())
                    return false;
                m_p = skipWhitespace(m_p, m_end);
                if (m_p == m_end || *m_p != ':')
                    return fail("missing name separator");
                ++m_p;
                next = Next::value;
                break;
            case Next::value:
                if (*m_p == '{' || *m_p == '[') {
                    if (depth == kMaximumNesting)
                        return fail("too deeply nested document");
                    const bool object = *m_p == '{';
                    isObject[size_t(depth++)] = object;
                    m_p = skipWhitespace(m_p + 1, m_end);
                    if (m_p < m_end && *m_p == (object ? '}' : ']')) {
                        ++m_p;
                        --depth;
                        next = Next::afterValue;
                    } else {
                        next = object ? Next::key : Next::value;
                    }
                    break;
                }
                if (!checkScalar())
                    return false;
                next = Next::afterValue;
                break;
            case Next::afterValue: {
                if (depth == 0)
                    return true;
                const bool object = isObject[size_t(depth - 1)];
                if (*m_p == ',') {
                    ++m_p;
                    next = object ? Next::key : Next::value;
                } else if (*m_p == (object ? '}' : ']')) {
                    ++m_p;
                    --depth;
                } else {
                    return fail("missing value separator");
                }
                break;
            }
            }
            if (depth == 0 && next == Next::afterValue)
                return true;
        }
    }

    bool checkScalar() {
        switch (*m_p) {
        case '"':
            return checkString();
        case 't':
            return checkLiteral("true");
        case 'f':
            return checkLiteral("false");
        case 'n':
            return checkLiteral("null");
        default:
            return checkNumber();
        }
    }

    bool checkLiteral(std::string_view literal) {
        if (size_t(m_end - m_p) < literal.size() || std::string_view(m_p, literal.size()) != literal)
            return fail("illegal value");
        m_p += literal.size();
        return true;
    }

    // Qt's form: an optional minus, "0" or digits, an optional fraction
    // (possibly without digits on one side of the point) and an optional
    // exponent; the value must be a finite double that is not rounded to 0.
    bool checkNumber() {
        const char* start = m_p;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        int digits = 0;
        if (m_p < m_end && *m_p == '0') {
            ++m_p;
            ++digits;
        } else {
            for (; m_p < m_end && isDigit(*m_p); ++m_p)
                ++digits;
        }
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            for (; m_p < m_end && isDigit(*m_p); ++m_p)
                ++digits;
        }
        if (digits == 0)
            return fail("illegal number");
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return fail("illegal number");
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        double value = 0;
        const auto [ptr, error] = std::from_chars(start, m_p, value);
        if (error != std::errc() || ptr != m_p)
            return fail("illegal number");
        return true;
    }

    bool checkString() {
        ++m_p;  // the opening quote
        for (;;) {
            while (m_p < m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) < 0x80)
                ++m_p;
            if (m_p == m_end)
                return fail("unterminated string");
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c == '\\') {
                ++m_p;
                if (m_p == m_end)
                    return fail("unterminated string");
                if (*m_p == 'u') {
                    if (m_end - m_p < 5 || !std::all_of(m_p + 1, m_p + 5, isHexDigit))
                        return fail("invalid escape sequence");
                    m_p += 5;
                } else if (static_cast<unsigned char>(*m_p) < 0x80) {
                    ++m_p;  // Qt takes an unknown escape as the character itself
                }
                continue;
            }
            if (!checkUtf8Sequence())
                return fail("invalid UTF8 string");
        }
    }

    // One multi-byte UTF-8 sequence at m_p: no overlong forms, no
    // surrogates, nothing above U+10FFFF.
    bool checkUtf8Sequence() {
        const auto byte = [this](std::ptrdiff_t i) {
            return m_p + i < m_end ? static_cast<unsigned char>(m_p[i]) : 0u;
        };
        const auto continuation = [](unsigned b) { return b >= 0x80 && b <= 0xBF; };
        const unsigned lead = byte(0);
        unsigned low = 0x80, high = 0xBF;
        int length = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        const unsigned second = byte(1);
        if (second < low || second > high)
            return false;
        for (int i = 2; i < length; ++i)
            if (!continuation(byte(i)))
                return false;
        m_p += length;
        return true;
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    QString m_reason;
};

// ---- Walking checked text -------------------------------------------------

const char* skipString(const char* p) {
    ++p;
    while (*p != '"')
        p += *p == '\\' ? 2 : 1;
    return p + 1;
}

const char* skipValue(const char* p, const char* end) {
    if (*p == '"')
        return skipString(p);
    if (*p == '{' || *p == '[') {
        int depth = 0;
        while (p < end) {
            const char c = *p;
            if (c == '"') {
                p = skipString(p);
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return p + 1;
            }
            ++p;
        }
        return p;
    }
    while (p < end && !endsScalar(*p))
        ++p;
    return p;
}

// The UTF-16 code units of a checked key, as Qt's reader builds its text:
// the same units that a QString key compares, without a parse of its own.
// A key that Qt's reader cannot read (a backslash before a non-ASCII byte,
// which the checker lets through) reads as the empty key, as it always has.
std::u16string_view keyUnits(const char* keyBegin, const char* keyEnd, std::u16string& units) {
    units.clear();
    const char* p = keyBegin + 1;
    const char* end = keyEnd - 1;
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\\') {
            const auto escaped = static_cast<unsigned char>(p[1]);
            p += 2;
            switch (escaped) {
            case 'b':
                units += u'\b';
                break;
            case 'f':
                units += u'\f';
                break;
            case 'n':
                units += u'\n';
                break;
            case 'r':
                units += u'\r';
                break;
            case 't':
                units += u'\t';
                break;
            case 'u': {
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const char h = p[i];
                    unit = char16_t(unit << 4 | (isDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10));
                }
                units += unit;
                p += 4;
                break;
            }
            default:
                if (escaped >= 0x80) {
                    units.clear();
                    return units;
                }
                units += char16_t(escaped);  // an unknown escape is the character itself
            }
            continue;
        }
        if (c < 0x80) {
            units += char16_t(c);
            ++p;
            continue;
        }
        // Checked UTF-8: the lead byte gives the length.
        const int length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t point = c & (0x7F >> length);
        for (int i = 1; i < length; ++i)
            point = point << 6 | (static_cast<unsigned char>(p[i]) & 0x3F);
        p += length;
        if (point > 0xFFFF) {
            point -= 0x10000;
            units += char16_t(0xD800 + (point >> 10));
            units += char16_t(0xDC00 + (point & 0x3FF));
        } else {
            units += char16_t(point);
        }
    }
    return units;
}

// Walks the members of the object at `begin`, calling `member(keyBegin,
// keyEnd, valueBegin, valueEnd)` for each, in order.
template <class F>
void forEachMember(const char* begin, const char* end, F&& member) {
    const char* p = skipWhitespace(begin + 1, end);
    while (p < end && *p != '}') {
        if (*p == ',')
            p = skipWhitespace(p + 1, end);
        const char* keyBegin = p;
        const char* keyEnd = skipString(p);
        p = skipWhitespace(keyEnd, end);
        p = skipWhitespace(p + 1, end);  // the colon
        const char* valueBegin = p;
        const char* valueEnd = skipValue(p, end);
        member(keyBegin, keyEnd, valueBegin, valueEnd);
        p = skipWhitespace(valueEnd, end);
    }
}

}  // namespace

std::int64_t estimatedTreeBytes(std::string_view checkedText) {
    // Measured on Qt 6: a number or a literal costs a 16-byte element (32
    // with the growth of its list), a string its element plus up to two
    // bytes per character, a non-empty list or object about 160 bytes more.
    std::int64_t bytes = 0;
    const char* p = checkedText.data();
    const char* end = p + checkedText.size();
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            const char* next = skipString(p);
            bytes += 48 + 2 * std::int64_t(next - p);
            p = next;
        } else if (c == '{' || c == '[') {
            bytes += 192;
            ++p;
        } else if (endsScalar(c)) {
            ++p;
        } else {
            bytes += 32;
            while (p < end && !endsScalar(*p))
                ++p;
        }
    }
    return bytes;
}

StreamedDocument::StreamedDocument(QByteArray text, std::optional<std::int64_t> fileLimitBytes) : m_text(std::move(text)) {
    const char* begin = m_text.constData();
    Checker checker(begin, begin + m_text.size());
    if (!checker.run(&m_rootBegin, &m_rootEnd))
        throw DecodingError(QStringLiteral("The data couldn’t be read because it isn’t in the correct format. (%1 at offset %2)")
                                .arg(checker.reason())
                                .arg(checker.offset()));
    m_budgetBytes = budgetFor(m_text.size(), fileLimitBytes);
}

std::int64_t StreamedDocument::budgetFor(std::int64_t textBytes, std::optional<std::int64_t> fileLimitBytes) {
    if (fileLimitBytes)
        return std::max(textBytes * kBudgetBytesPerTextByte, *fileLimitBytes * kDocumentBytesPerLimitByte - textBytes);
    return std::max(kMinimumBudgetBytes, textBytes * kBudgetBytesPerTextByte);
}

QJsonValue StreamedValue::materialize() const {
    const std::int64_t cost = estimatedTreeBytes(text());
    if (cost > m_document->remainingBytes())
        throw DecodingError(QStringLiteral("A value of %1 bytes is too large to read").arg(qint64(m_end - m_begin)));
    if (isObject() || isArray()) {
        // Empty ones are common in long hostile lists and cost Qt's reader
        // more than the rest of their decoding.
        if (skipWhitespace(m_begin + 1, m_end) == m_end - 1)
            return isObject() ? QJsonValue(QJsonObject()) : QJsonValue(QJsonArray());
        // No copy: Qt reads the slice where it lies.
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(m_begin, m_end - m_begin));
        if (document.isObject())
            return document.object();
        if (document.isArray())
            return document.array();
    } else {
        QByteArray list = "[";
        list.append(m_begin, m_end - m_begin);
        list.append(']');
        const QJsonArray array = QJsonDocument::fromJson(list).array();
        if (!array.isEmpty())
            return array.at(0);
    }
    // The checker accepted what Qt's reader refused: the value cannot be read.
    throw DecodingError(QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
}

StreamedElements::StreamedElements(const StreamedValue& list)
    : m_document(&list.document()), m_position(list.text().data() + 1), m_end(list.text().data() + list.text().size()) {}

std::optional<StreamedValue> StreamedElements::next() {
    const char* p = skipWhitespace(m_position, m_end);
    if (p < m_end && *p == ',')
        p = skipWhitespace(p + 1, m_end);
    if (p >= m_end || *p == ']') {
        m_position = m_end;
        return std::nullopt;
    }
    const char* valueEnd = skipValue(p, m_end);
    m_position = valueEnd;
    return StreamedValue(*m_document, p, valueEnd);
}

std::int64_t StreamedElements::count(const StreamedValue& list) {
    StreamedElements elements(list);
    std::int64_t count = 0;
    while (elements.next())
        ++count;
    return count;
}

void StreamedDocument::chargeRecordBytes(std::int64_t bytes) const {
    m_recordBytes += bytes;
    if (m_recordBytes > m_budgetBytes)
        throw DocumentTooLarge();
}

namespace {

// Where a key's probe starts among `slotCount` slots, and the tag that tells
// most other keys apart without reading their text.
struct KeyProbe {
    size_t slot;
    std::uint32_t tag;
};

KeyProbe probeFor(std::u16string_view units, size_t slotCount) {
    const auto hash = std::uint64_t(std::hash<std::u16string_view>()(units));
    return {size_t((hash & 0xFFFFFFFFu) * slotCount >> 32), std::uint32_t(hash >> 32)};
}

}  // namespace

StreamedObject::StreamedObject(const StreamedValue& value, const char* what) : m_object(value) {
    if (!value.isObject())
        throw DecodingError(QStringLiteral("Expected an object for %1").arg(QLatin1String(what)));
    const std::string_view text = value.text();
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw DocumentTooLarge();
    const char* begin = text.data();
    const char* end = begin + text.size();
    size_t members = 0;
    forEachMember(begin, end, [&members](const char*, const char*, const char*, const char*) { ++members; });
    // At most three quarters full, so that a probe ends soon; a slot of
    // eight bytes for a member of at least six stays near the text's size.
    m_slots.assign(members + members / 3 + 1, Slot{});
    std::u16string key;
    std::u16string other;
    forEachMember(begin, end, [&](const char* keyBegin, const char* keyEnd, const char*, const char*) {
        keyUnits(keyBegin, keyEnd, key);
        const KeyProbe probe = probeFor(key, m_slots.size());
        const auto offset = std::uint32_t(keyBegin - begin);
        for (size_t slot = probe.slot;; slot = slot + 1 == m_slots.size() ? 0 : slot + 1) {
            Slot& held = m_slots[slot];
            if (held.offset == 0) {
                held = Slot{offset, probe.tag};
                return;
            }
            if (held.tag != probe.tag)
                continue;
            const char* heldKey = begin + held.offset;
            const char* heldKeyEnd = skipString(heldKey);
            const bool sameText = heldKeyEnd - heldKey == keyEnd - keyBegin &&
                                  std::memcmp(heldKey, keyBegin, size_t(keyEnd - keyBegin)) == 0;
            if (sameText || keyUnits(heldKey, heldKeyEnd, other) == std::u16string_view(key)) {
                held.offset = offset;  // a repeated key reads as its last value
                return;
            }
        }
    });
}

std::optional<StreamedValue> StreamedObject::value(const QString& key) const {
    const std::u16string_view wanted(reinterpret_cast<const char16_t*>(key.utf16()), size_t(key.size()));
    const std::string_view text = m_object.text();
    const char* begin = text.data();
    const char* end = begin + text.size();
    const KeyProbe probe = probeFor(wanted, m_slots.size());
    std::u16string units;
    for (size_t slot = probe.slot; m_slots[slot].offset != 0; slot = slot + 1 == m_slots.size() ? 0 : slot + 1) {
        if (m_slots[slot].tag != probe.tag)
            continue;
        const char* keyBegin = begin + m_slots[slot].offset;
        const char* keyEnd = skipString(keyBegin);
        if (keyUnits(keyBegin, keyEnd, units) != wanted)
            continue;
        const char* valueBegin = skipWhitespace(skipWhitespace(keyEnd, end) + 1, end);  // past the colon
        return StreamedValue(m_object.document(), valueBegin, skipValue(valueBegin, end));
    }
    return std::nullopt;
}

}  // namespace rendivo::json
