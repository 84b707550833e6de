#pragma once

#include "analysis/TranscriptionService.h"
#include "editor/ExportWatch.h"
#include "render/ExportService.h"
#include "render/MediaPlayer.h"

#include <QSettings>

#include <memory>

namespace rendivo {

class TimeSource;
class TrackProbe;

// What an editor model is handed besides its project: the player it owns,
// the export service it shares with whoever made it, the settings store of
// the editor's preferences, the clock of its debounced jobs and the probe
// its compositions are built through. The store, the clock and the probe
// are borrowed and must outlive the model (the probe also every build the
// model started). The transcription service is shared with the runs the
// model started, which keep it alive. The export watch factory, when given,
// is asked for a watch of every export the model starts.
struct EditorServices {
    std::unique_ptr<MediaPlayer> player;
    std::shared_ptr<ExportService> exporter;
    QSettings* settings = nullptr;
    TimeSource* timeSource = nullptr;
    const TrackProbe* probe = nullptr;  // none: the process's cached probe
    std::shared_ptr<TranscriptionService> transcription;  // none: pocketsphinx, made on first use
    ExportWatchFactory watchExport;  // none: nobody outside the model follows its exports
};

}  // namespace rendivo
