/*
 * Each function reads one key from a QSettings store and returns a typed value only when the
 * stored QVariant has a form that maps to that type, otherwise std::nullopt. The functions share
 * no state and can be called in any order.
 */
#include "storage/SettingsValues.h"

#include <QVariant>

namespace rendivo::SettingsValues {

std::optional<QByteArray> data(const QSettings& store, const QString& key) {
    const QVariant value = store.value(key);
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return std::nullopt;
}

std::optional<QString> text(const QSettings& store, const QString& key) {
    const QVariant value = store.value(key);
    // Numbers and Booleans come back in their text form, e.g. a stored 3 reads as "3"; a byte
    // array or a list gives nothing.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toString();
    default:
        return std::nullopt;
    }
}

std::optional<bool> boolean(const QSettings& store, const QString& key) {
    const QVariant value = store.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Only the exact lowercase texts match, so "True" or "1" give nothing.
    if (value.typeId() == QMetaType::QString) {
        if (value.toString() == QLatin1String("true"))
            return true;
        if (value.toString() == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<QStringList> textList(const QSettings& store, const QString& key) {
    // A missing key also reads as an invalid QVariant, which the last check would otherwise take
    // for the empty list.
    if (!store.contains(key))
        return std::nullopt;
    const QVariant value = store.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() == QMetaType::QString) {
        const QString single = value.toString();
        // A "true" or "false" text counts as a Boolean, so it is refused here rather than read as
        // a one-element list.
        if (single == QLatin1String("true") || single == QLatin1String("false"))
            return std::nullopt;
        return QStringList{single};
    }
    if (!value.isValid())
        return QStringList{};  // the empty list is stored as an invalid value
    return std::nullopt;
}

}  // namespace rendivo::SettingsValues
