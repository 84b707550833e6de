#pragma once

#include "model/TeleprompterScript.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace rendivo {

class TeleprompterBarState;
class TeleprompterBarView;
class TeleprompterModel;
class TeleprompterSettingsPopover;
class TimeSource;

// The prompter card, the whole content of the floating prompter panel of a
// take: a rounded card showing the prompt area, or the script editor while
// the model edits, with the control bar over its top. It owns no document
// data: every control calls the model or writes its script, and every
// change of the script, whoever made it, is passed on through
// `onSettingsChanged` (not the script it was made with). `onClose` comes
// only from the close button. The space bar plays and pauses whenever the
// card's window has the keyboard and no text field takes the key.
//
// Made by the panel for its life, on the GUI thread; the model and the time
// source must outlive it.
class TeleprompterView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 14;
    static constexpr int kEditorInset = 14;
    static constexpr int kEditorTopInset = 54;

    TeleprompterView(TeleprompterModel& model, TimeSource& time, std::function<void()> onClose,
                     std::function<void()> onSettingsChanged, QWidget* parent = nullptr);
    ~TeleprompterView() override;

    TeleprompterModel& model() const { return m_model; }
    TeleprompterBarState& barState() const { return *m_barState; }
    TeleprompterBarView* bar() const { return m_bar; }
    // The prompt area or the script editor, whichever is shown.
    QWidget* content() const { return m_content; }

    bool showSettings() const { return m_showSettings; }
    // Opens the settings popover afresh, or closes it.
    void setShowSettings(bool show);
    TeleprompterSettingsPopover* settingsPopover() const;

    // The card's fill: black at 0.94 with the presenter view, else the window
    // colour at 0.97.
    QColor cardFill() const;

    // The cue templates offered by the editor, in order.
    static const QStringList& cueTemplates();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class CardLayer;
    class CardBorder;

    void buildContent();
    void placeChildren();
    void scriptChanged();

    TeleprompterModel& m_model;
    std::function<void()> m_onClose;
    std::function<void()> m_onSettingsChanged;
    TeleprompterBarState* m_barState;
    TeleprompterBarView* m_bar;
    QWidget* m_border;
    QWidget* m_content = nullptr;
    bool m_contentIsEditor = false;
    TeleprompterScript m_seenScript;
    bool m_shownOnce = false;
    bool m_showSettings = false;
    QPointer<TeleprompterSettingsPopover> m_popover;
    std::unique_ptr<CardLayer> m_surface;
};

}  // namespace rendivo
