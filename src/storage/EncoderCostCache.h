#pragma once

#include "platform/MovieWriter.h"
#include "storage/EncoderCostKey.h"

#include <QSettings>
#include <QString>

#include <optional>
#include <vector>

namespace rendivo {

// The measured cost of the capture encoders (CPU seconds per pixel), kept in
// the settings store per machine, codec and picture size: a settings file in
// a home folder shared by several machines keeps each machine's own figures.
// Each call opens the store anew, so any thread may use the cache; a value
// that is missing, unreadable or outside what an encoder can cost reads as
// none, and the caller keeps its default. Opening the store parses the whole
// settings file: what one decision needs is read with one open (`read`).
class EncoderCostCache {
public:
    using Key = EncoderCostKey;
    using Figures = EncoderCostFigures;

    // Bounds of a believable figure: from a large picture on a fast machine
    // to a small window's on a slow, busy one, where the encoder's work per
    // frame, shared by few pixels, comes to about a microsecond a pixel
    // (192 × 128 HEVC measures 0.26 µs on an idle virtual machine).
    static constexpr double kMinCpuSecondsPerPixel = 1e-11;
    static constexpr double kMaxCpuSecondsPerPixel = 1e-5;

    // The store of the settings file `fileName` in `format`, for `machine`
    // (empty: this machine).
    EncoderCostCache(QString fileName, QSettings::Format format, QString machine = {});
    // The same file as `store`.
    explicit EncoderCostCache(const QSettings& store, QString machine = {});

    std::optional<double> cpuSecondsPerPixel(VideoCodec codec, int width, int height) const;
    // The figures of `keys` the store holds, read with one open of the store.
    Figures read(const std::vector<Key>& keys) const;
    // False when the figure is not believable or the store cannot be written.
    bool store(VideoCodec codec, int width, int height, double cpuSecondsPerPixel);

    // This machine's name in the keys: its machine id, else its host name.
    static QString thisMachine();

private:
    QString settingsKey(const Key& key) const;

    QString m_fileName;
    QSettings::Format m_format;
    QString m_machine;
};

}  // namespace rendivo
