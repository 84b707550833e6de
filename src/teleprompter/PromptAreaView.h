#pragma once

#include <QWidget>

#include <functional>

namespace rendivo {

class PromptContentView;
class ScrollCatchingView;
class TeleprompterModel;

// What the prompter card shows while the script is not edited: the prompt
// column in a scroll-catching view (each wheel movement scrolls the model,
// then calls `onWheel`), and over it the reading-line marker across the
// area at 0.3 of its height and the progress capsule along its bottom
// edge, neither taking mouse input. GUI thread.
class PromptAreaView : public QWidget {
    Q_OBJECT
public:
    PromptAreaView(TeleprompterModel& model, std::function<void()> onWheel, QWidget* parent = nullptr);

    PromptContentView* content() const { return m_content; }
    ScrollCatchingView* scrollCatcher() const { return m_catcher; }

    // The marker's band and the progress strip's capsule in area
    // coordinates, as drawn now; the capsule is empty when nothing is drawn.
    QRectF readingLineRect() const;
    qreal readingLineOpacity() const;
    QRectF progressRect() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TeleprompterModel& m_model;
    PromptContentView* m_content;
    ScrollCatchingView* m_catcher;
    QWidget* m_overlay;
};

}  // namespace rendivo
