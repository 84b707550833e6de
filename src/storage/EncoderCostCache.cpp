#include "storage/EncoderCostCache.h"

#include <QSysInfo>
#include <QVariant>

#include <cmath>

namespace rendivo {

namespace {

// A key segment: no group separators or other characters the store escapes.
QString keySegment(const QString& text) {
    QString segment;
    for (const QChar c : text)
        segment += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' || c == u'.' ? c : QChar(u'_');
    return segment.isEmpty() ? QStringLiteral("unknown") : segment;
}

bool believable(double cpuSecondsPerPixel) {
    return std::isfinite(cpuSecondsPerPixel) && cpuSecondsPerPixel >= EncoderCostCache::kMinCpuSecondsPerPixel &&
           cpuSecondsPerPixel <= EncoderCostCache::kMaxCpuSecondsPerPixel;
}

}  // namespace

EncoderCostCache::EncoderCostCache(QString fileName, QSettings::Format format, QString machine)
    : m_fileName(std::move(fileName)),
      m_format(format),
      m_machine(keySegment(machine.isEmpty() ? thisMachine() : machine)) {}

EncoderCostCache::EncoderCostCache(const QSettings& store, QString machine)
    : EncoderCostCache(store.fileName(), store.format(), std::move(machine)) {}

QString EncoderCostCache::thisMachine() {
    const QByteArray id = QSysInfo::machineUniqueId();
    return id.isEmpty() ? QSysInfo::machineHostName() : QString::fromLatin1(id);
}

QString EncoderCostCache::key(VideoCodec codec, int width, int height) const {
    return QStringLiteral("EncoderCosts/%1/%2-%3x%4")
        .arg(m_machine, codec == VideoCodec::HEVC ? QStringLiteral("hevc") : QStringLiteral("h264"))
        .arg(width)
        .arg(height);
}

std::optional<double> EncoderCostCache::cpuSecondsPerPixel(VideoCodec codec, int width, int height) const {
    const QSettings settings(m_fileName, m_format);
    const QVariant value = settings.value(key(codec, width, height));
    bool ok = false;
    const double figure = value.toString().toDouble(&ok);
    if (!ok || !believable(figure))
        return std::nullopt;
    return figure;
}

bool EncoderCostCache::store(VideoCodec codec, int width, int height, double cpuSecondsPerPixel) {
    if (!believable(cpuSecondsPerPixel) || width <= 0 || height <= 0)
        return false;
    QSettings settings(m_fileName, m_format);
    settings.setValue(key(codec, width, height), QString::number(cpuSecondsPerPixel, 'g', 6));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace rendivo
