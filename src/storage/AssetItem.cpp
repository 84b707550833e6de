/*
 * Supplies the fallback creation date: midnight UTC, 1 January, year 1.
 */
#include "storage/AssetItem.h"

#include <QTimeZone>

namespace rendivo {

QDateTime AssetItem::distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()); }

}  // namespace rendivo
