#pragma once

#include "recording/BoardWindow.h"
#include "recording/HeadlessStandIns.h"
#include "whiteboard/WhiteboardModel.h"

namespace rendivo {

// The board of a take as the coordinator sees it: a WhiteboardModel, which
// the recorder and the input bridge of the take follow. GUI thread.
class WhiteboardBoardContent : public BoardContent {
public:
    WhiteboardBoardContent(TimeSource& timeSource, WhiteboardImageCache& imageCache)
        : m_model(timeSource, imageCache) {}

    const WhiteboardDocument& document() const override { return m_model.document(); }
    void clearPointer() override { m_model.clearPointer(); }

    WhiteboardModel& model() { return m_model; }

    // The model behind `board`, when it is one of these.
    static WhiteboardModel* modelOf(BoardContent& board) {
        auto* content = dynamic_cast<WhiteboardBoardContent*>(&board);
        return content ? &content->model() : nullptr;
    }

private:
    WhiteboardModel m_model;
};

// A take's whiteboard window without a screen (takes run without windows):
// shown and hidden like the headless one, holding a real board.
class ModelBoardWindow : public HeadlessBoardWindow {
public:
    ModelBoardWindow(TimeSource& timeSource, WhiteboardImageCache& imageCache) : m_content(timeSource, imageCache) {}

    BoardContent& content() override { return m_content; }
    WhiteboardModel& model() { return m_content.model(); }

private:
    WhiteboardBoardContent m_content;
};

}  // namespace rendivo
