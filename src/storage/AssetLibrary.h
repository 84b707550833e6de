#pragma once

#include <QObject>

namespace rendivo {

class AssetLibrary : public QObject {
    Q_OBJECT
public:
    explicit AssetLibrary(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace rendivo
