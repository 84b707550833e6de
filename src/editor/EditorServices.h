#pragma once

#include "render/ExportService.h"
#include "render/MediaPlayer.h"

#include <QSettings>

#include <memory>

namespace rendivo {

class TimeSource;

// What an editor model is handed besides its project: the player it owns,
// the export service it shares with whoever made it, the settings store of
// the editor's preferences and the clock of its debounced jobs. The store
// and the clock are borrowed and must outlive the model.
struct EditorServices {
    std::unique_ptr<MediaPlayer> player;
    std::shared_ptr<ExportService> exporter;
    QSettings* settings = nullptr;
    TimeSource* timeSource = nullptr;
};

}  // namespace rendivo
