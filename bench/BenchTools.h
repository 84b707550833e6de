#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// Small helpers shared by the benchmark programs that time whole runs.
namespace rendivo::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The value of a "--name=value" argument, or `fallback`.
inline QString argument(const QStringList& arguments, const QString& name, const QString& fallback) {
    for (const QString& a : arguments)
        if (a.startsWith(name + '='))
            return a.mid(name.size() + 1);
    return fallback;
}

}  // namespace rendivo::bench
