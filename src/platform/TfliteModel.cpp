#include "platform/TfliteModel.h"

#include "model/Error.h"

#include <QFile>

namespace rendivo {

TfliteModel::TfliteModel() = default;
TfliteModel::~TfliteModel() = default;

std::shared_ptr<const TfliteModel> TfliteModel::load(const QString& path) {
    throw Error(QStringLiteral("TFLite"), 1, QStringLiteral("%1: not implemented yet").arg(path));
}

std::shared_ptr<const TfliteModel> TfliteModel::fromBytes(QByteArray) {
    throw Error(QStringLiteral("TFLite"), 1, QStringLiteral("not implemented yet"));
}

std::map<QString, int> TfliteModel::operatorCounts() const { return {}; }

QString TfliteModel::opName(Op) { return {}; }

void TfliteModel::parse(const std::uint8_t*, std::size_t) {}

}  // namespace rendivo
