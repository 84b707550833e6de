#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace rendivo {

// Someone told of one export the editor started, for as long as it runs:
// made on the GUI thread when it starts, told its progress there, and
// destroyed there once it has ended (finished, failed or stopped, with its
// unfinished file removed), also when the editor that started it is gone.
class ExportWatch {
public:
    virtual ~ExportWatch() = default;
    virtual void progressed(double fraction) = 0;
};

// Makes the watch of the export writing `destination`; `cancel` asks that
// export to stop (from the GUI thread, any number of times).
using ExportWatchFactory =
    std::function<std::unique_ptr<ExportWatch>(const QString& destination, std::function<void()> cancel)>;

}  // namespace rendivo
