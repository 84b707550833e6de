/*
 * Keeps CPU-seconds-per-pixel figures under keys "EncoderCosts/<machine>/<codec>-<W>x<H>", opening
 * a fresh QSettings on the stored file name and format for each read or write. Both directions
 * pass through believable(), so a figure outside the class bounds is neither stored nor returned.
 */
#include "storage/EncoderCostCache.h"

#include <QSysInfo>
#include <QVariant>

#include <cmath>

namespace rendivo {

namespace {

// A key segment: no group separators or other characters the store escapes.
QString keySegment(const QString& text) {
    // Each character that is not an ASCII letter or digit, '-' or '.', becomes '_': "my host/α"
    // gives "my_host__". An empty result becomes "unknown", so the key never has an empty segment.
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
    // An empty machine id falls back to the host name; the constructor then passes either through
    // keySegment.
    const QByteArray id = QSysInfo::machineUniqueId();
    return id.isEmpty() ? QSysInfo::machineHostName() : QString::fromLatin1(id);
}

QString EncoderCostCache::settingsKey(const Key& key) const {
    // For machine "abc" and HEVC at 1920×1080 the key is "EncoderCosts/abc/hevc-1920x1080"; every
    // codec other than HEVC is written as "h264".
    return QStringLiteral("EncoderCosts/%1/%2-%3x%4")
        .arg(m_machine, key.codec == VideoCodec::HEVC ? QStringLiteral("hevc") : QStringLiteral("h264"))
        .arg(key.width)
        .arg(key.height);
}

std::optional<double> EncoderCostCache::cpuSecondsPerPixel(VideoCodec codec, int width, int height) const {
    const Key key{codec, width, height};
    const Figures figures = read({key});
    const auto found = figures.find(key);
    return found != figures.end() ? std::optional<double>(found->second) : std::nullopt;
}

EncoderCostCache::Figures EncoderCostCache::read(const std::vector<Key>& keys) const {
    Figures figures;
    if (keys.empty())
        return figures;
    const QSettings settings(m_fileName, m_format);
    for (const Key& key : keys) {
        bool ok = false;
        // store() writes the figure as text, so it is read back through toString. A value that
        // does not parse or falls outside the bounds is skipped, leaving its key out of the
        // result.
        const double figure = settings.value(settingsKey(key)).toString().toDouble(&ok);
        if (ok && believable(figure))
            figures.emplace(key, figure);
    }
    return figures;
}

bool EncoderCostCache::store(VideoCodec codec, int width, int height, double cpuSecondsPerPixel) {
    if (!believable(cpuSecondsPerPixel) || width <= 0 || height <= 0)
        return false;
    QSettings settings(m_fileName, m_format);
    settings.setValue(settingsKey({codec, width, height}), QString::number(cpuSecondsPerPixel, 'g', 6));
    // sync() writes at once, so status() reports a write failure to this call.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace rendivo
