/*
 * Reads and writes a recorded hand-landmark track: a JSON list of entries, each with a time "t" in
 * seconds and a "joints" object that maps joint names to [x, y, confidence]. Parsing is strict:
 * any bad entry throws a DecodingError that names its index, so one damaged entry rejects the
 * whole file. read caps the file size before parsing and maps each read failure to a FileError
 * with an errno code; write hands the compact JSON to writeFileAtomically.
 */
#include "model/HandLandmarkSequence.h"

#include "model/AtomicFile.h"
#include "model/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cerrno>
#include <cmath>

namespace rendivo {

namespace {

// Marked noreturn so each check can call it without a return after it; for example, the message
// reads "Hand landmark entry 3: not an object".
[[noreturn]] void refuseLandmarkEntry(qsizetype index, const QString& why) {
    throw DecodingError(QStringLiteral("Hand landmark entry %1: %2").arg(index).arg(why));
}

// Both ends are included, so 0 and 1 pass; a string such as "0.5" fails because it is not a JSON
// number.
bool isUnitNumber(const QJsonValue& value) {
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return std::isfinite(number) && number >= 0 && number <= 1;
}

HandLandmarkEntry landmarkEntryFromJson(const QJsonValue& value, qsizetype index) {
    if (!value.isObject())
        refuseLandmarkEntry(index, QStringLiteral("not an object"));
    const QJsonObject object = value.toObject();
    // A missing "t" gives an undefined value, which fails isDouble just as a wrong type does.
    const QJsonValue time = object.value(QStringLiteral("t"));
    if (!time.isDouble() || !std::isfinite(time.toDouble()))
        refuseLandmarkEntry(index, QStringLiteral("\"t\" is not a number of seconds"));
    const QJsonValue joints = object.value(QStringLiteral("joints"));
    if (!joints.isObject())
        refuseLandmarkEntry(index, QStringLiteral("\"joints\" is not an object"));

    HandLandmarkEntry entry;
    entry.t = time.toDouble();
    const QJsonObject jointObject = joints.toObject();
    for (auto it = jointObject.begin(); it != jointObject.end(); ++it) {
        const std::optional<HandJointName> name = json::enumFromName<HandJointName>(it.key());
        if (!name)
            refuseLandmarkEntry(index, QStringLiteral("unknown joint \"%1\"").arg(it.key()));
        // toArray returns an empty array for a non-array value, so reading the triple before the
        // isArray test is harmless.
        const QJsonArray triple = it.value().toArray();
        if (!it.value().isArray() || triple.size() != 3 || !isUnitNumber(triple[0]) || !isUnitNumber(triple[1]) ||
            !isUnitNumber(triple[2]))
            refuseLandmarkEntry(index,
                                QStringLiteral("joint \"%1\" is not [x, y, confidence] within 0…1").arg(it.key()));
        const float confidence = static_cast<float>(triple[2].toDouble());
        // Joints with confidence 0 are dropped after their name and values have been checked, so
        // writing and then reading a track omits them; for example, "thumbTip": [0.4, 0.6, 0] adds
        // nothing.
        if (confidence > 0)
            entry.joints[*name] = HandJoint{QPointF(triple[0].toDouble(), triple[1].toDouble()), confidence};
    }
    return entry;
}

}  // namespace

HandLandmarkSequence HandLandmarkSequence::fromJson(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(QStringLiteral("Hand landmarks are not JSON: %1").arg(error.errorString()));
    if (!document.isArray())
        throw DecodingError(QStringLiteral("Hand landmarks are not a list"));
    HandLandmarkSequence sequence;
    const QJsonArray list = document.array();
    sequence.entries.reserve(static_cast<std::size_t>(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        sequence.entries.push_back(landmarkEntryFromJson(list[i], i));
    return sequence;
}

QByteArray HandLandmarkSequence::toJson() const {
    QJsonArray list;
    for (const HandLandmarkEntry& entry : entries) {
        QJsonObject joints;
        for (const auto& [name, joint] : entry.joints)
            joints.insert(json::enumName(name),
                          QJsonArray{joint.location.x(), joint.location.y(), double(joint.confidence)});
        list.append(QJsonObject{{QStringLiteral("t"), entry.t}, {QStringLiteral("joints"), joints}});
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

HandLandmarkSequence HandLandmarkSequence::read(const QString& path) {
    // The read is capped at kMaxFileBytes, so an oversized file is refused with EFBIG before any
    // parsing.
    const BoundedRead read = readFileBounded(path, kMaxFileBytes);
    switch (read.status) {
    case BoundedRead::Status::ok:
        return fromJson(read.data);
    case BoundedRead::Status::missing:
        throw FileError(ENOENT, QStringLiteral("No hand landmark file at %1").arg(path));
    case BoundedRead::Status::tooLarge:
        throw FileError(EFBIG, QStringLiteral("The hand landmark file %1 is too large").arg(path));
    case BoundedRead::Status::unreadable:
        // Breaks out to the shared EIO throw after the switch, which also catches a status outside
        // the four listed cases.
        break;
    }
    throw FileError(EIO, QStringLiteral("The hand landmark file %1 cannot be read").arg(path));
}

// toJson builds the whole document in memory before writeFileAtomically is called.
void HandLandmarkSequence::write(const QString& path) const { writeFileAtomically(path, toJson()); }

}  // namespace rendivo
