#pragma once

class QScreen;

namespace rendivo {

// The countdown window before a take: 3, 2, 1. GUI thread.
class CountdownDisplay {
public:
    virtual ~CountdownDisplay() = default;

    virtual void show(QScreen* screen) = 0;
    virtual void showNumber(int number) = 0;
    virtual void close() = 0;
};

}  // namespace rendivo
