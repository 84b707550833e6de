#pragma once

// Whether a fragmented movie being written already holds a whole fragment on
// disk: a fragment header followed by its complete media data box. Tests that
// kill a writer use it, since how far an encoder lags behind the clock
// depends on the machine's load.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

namespace rendivo::test {

inline bool holdsWholeFragment(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const auto bigEndian = [&](qsizetype at, int count) {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    bool sawFragment = false;
    qsizetype at = 0;
    while (at + 8 <= bytes.size()) {
        std::uint64_t size = bigEndian(at, 4);
        const QByteArray type = bytes.mid(at + 4, 4);
        if (size == 1 && at + 16 <= bytes.size())
            size = bigEndian(at + 8, 8);
        if (size < 8 || size > std::uint64_t(bytes.size() - at))
            return false;
        if (type == "moof")
            sawFragment = true;
        else if (type == "mdat" && sawFragment)
            return true;
        at += static_cast<qsizetype>(size);
    }
    return false;
}

}  // namespace rendivo::test
