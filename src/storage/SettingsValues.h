#pragma once

// Typed reads of a QSettings store. The Linux store is a text file that
// keeps only byte arrays and lists of two or more texts typed; a Boolean
// reads back as the text "true" or "false" and a one-element list as its
// text. These reads accept those forms.

#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

namespace rendivo::SettingsValues {

// The bytes of a data value under `key`, or nothing when the key is missing
// or holds another kind of value.
std::optional<QByteArray> data(const QSettings& store, const QString& key);

// A text value (a Boolean's or a number's text form counts as text).
std::optional<QString> text(const QSettings& store, const QString& key);

// A Boolean, or its stored text "true" / "false".
std::optional<bool> boolean(const QSettings& store, const QString& key);

// A list of texts: a list, the text of a one-element list (a Boolean's text
// excluded) or the stored form of the empty list.
std::optional<QStringList> textList(const QSettings& store, const QString& key);

}  // namespace rendivo::SettingsValues
