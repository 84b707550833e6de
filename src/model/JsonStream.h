#pragma once

// Reading a large JSON document without building its whole tree.
//
// Qt's JSON document costs from 5 to over 50 times a file's size in memory
// (an empty list inside a list costs a container of its own), so the
// records that hold the long lists of a project folder (the event sidecar,
// the annotations, the project record) read their document through this
// instead: the text is checked once, whole, by a scanner that allocates
// nothing but a bit per nesting level; objects and lists are then walked in
// place, and only the small values a record decodes (one list element, one
// nested record) are built as Qt values. What a read builds beside the
// text, the records kept from lists and the tree of the value being built,
// counts against one budget that grows with the document's size, so memory
// stays within a small multiple of the file whatever its elements are.
//
// The checker accepts what Qt's reader accepts: an optional UTF-8 byte-order
// mark, an object or a list at the top, at most 1024 nesting levels, strings
// of valid UTF-8 (control characters and unknown escapes included), numbers
// that a double holds, and nothing but white space after the top value.

#include "model/Error.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace rendivo::json {

class StreamedDocument;

// One value inside a checked document, seen in place. The document must
// outlive it.
class StreamedValue {
public:
    StreamedValue(const StreamedDocument& document, const char* begin, const char* end)
        : m_document(&document), m_begin(begin), m_end(end) {}

    bool isObject() const { return *m_begin == '{'; }
    bool isArray() const { return *m_begin == '['; }
    bool isNull() const { return *m_begin == 'n'; }
    std::string_view text() const { return {m_begin, size_t(m_end - m_begin)}; }
    const StreamedDocument& document() const { return *m_document; }

    // The value as a Qt value. Throws DecodingError when its tree would cost
    // more than what the document's budget has left.
    QJsonValue materialize() const;

private:
    const StreamedDocument* m_document;
    const char* m_begin;
    const char* m_end;
};

// The elements of a list, one at a time, in order.
class StreamedElements {
public:
    // `list` must be a list.
    explicit StreamedElements(const StreamedValue& list);
    std::optional<StreamedValue> next();

    // How many elements the list holds (walks it once).
    static std::int64_t count(const StreamedValue& list);

private:
    const StreamedDocument* m_document;
    const char* m_position;
    const char* m_end;
};

// The members of an object, looked up by key; a key given more than once
// reads as its last value, as Qt's reader does.
class StreamedObject {
public:
    // Throws DecodingError naming `what` when the value is not an object.
    explicit StreamedObject(const StreamedValue& value, const char* what = "record");

    // The member's value, or nothing when the object has no such key.
    std::optional<StreamedValue> value(const QString& key) const;

private:
    StreamedValue m_object;
    // Every member's key, by the offset of its quote in the object's text,
    // in an open-addressed table hashed on the key's decoded text: each key
    // is decoded once, and a lookup never walks the object again, however
    // many keys it holds. An offset of 0 is a free slot (the object's brace,
    // never a key); the tag is more of the hash, so that a probe reads the
    // text of another key only when their hashes agree.
    struct Slot {
        std::uint32_t offset = 0;
        std::uint32_t tag = 0;
    };
    std::vector<Slot> m_slots;
};

class StreamedDocument {
public:
    // Checks the whole text; throws DecodingError (with the reason and the
    // offset) when it is not a JSON object or list. `fileLimitBytes` is the
    // largest file of this kind that its reader accepts, when it has one.
    explicit StreamedDocument(QByteArray text, std::optional<std::int64_t> fileLimitBytes = std::nullopt);

    StreamedValue root() const { return {*this, m_rootBegin, m_rootEnd}; }

    // What a read of a text of `textBytes` may build beside it.
    //
    // With a file limit: three times the limit less the text, so that the
    // text and its records take at most three times the limit and a read
    // of any file the reader accepts, with the allocator's own, stays within
    // four times the largest such file. A file at the limit may build twice
    // its text; a smaller file of elements that decode from almost no text
    // ("{}" where every key has a default: a record of 32 to 200 bytes from
    // 3 bytes) uses the room that a file at the limit would take.
    //
    // Without one: twice the text, and at least 64 MiB.
    static std::int64_t budgetFor(std::int64_t textBytes, std::optional<std::int64_t> fileLimitBytes = std::nullopt);

    // What the read may still build: the budget less the records kept so far.
    std::int64_t remainingBytes() const { return m_budgetBytes - m_recordBytes; }
    // Counts records that a list keeps; throws DocumentTooLarge past the budget.
    void chargeRecordBytes(std::int64_t bytes) const;

private:
    QByteArray m_text;
    const char* m_rootBegin = nullptr;
    const char* m_rootEnd = nullptr;
    std::int64_t m_budgetBytes = 0;
    // Decoding is a read of the document; what it has produced is not part
    // of the document's value.
    mutable std::int64_t m_recordBytes = 0;
};

// Thrown when the records decoded from a document would pass its budget:
// the document cannot be read within bounded memory, so the lenient and
// lossy rules pass it on instead of taking it for one bad value.
class DocumentTooLarge : public DecodingError {
public:
    DocumentTooLarge() : DecodingError(QStringLiteral("The document’s records are too large to read.")) {}
    // The list whose records would not fit, named so that a refused file
    // that is whole reads as too dense to load rather than as damaged.
    explicit DocumentTooLarge(const QString& list)
        : DecodingError(QStringLiteral("The document’s list “%1” is too large to read: it holds more records than "
                                       "the memory allowed for this file can keep.")
                            .arg(list)) {}
};

// What building a Qt value from this text would cost, in bytes (an upper
// estimate from the count of values, keys, containers and string bytes).
std::int64_t estimatedTreeBytes(std::string_view checkedText);

}  // namespace rendivo::json
