#pragma once

#include <QObject>

namespace rendivo {

// The digit the countdown window shows: 3 when made, then 2 and 1. GUI thread.
class CountdownModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
public:
    explicit CountdownModel(QObject* parent = nullptr) : QObject(parent) {}

    int number() const { return m_number; }
    // Notifies only when the digit changes.
    void setNumber(int number) {
        if (number == m_number)
            return;
        m_number = number;
        emit numberChanged();
    }

signals:
    void numberChanged();

private:
    int m_number = 3;
};

}  // namespace rendivo
