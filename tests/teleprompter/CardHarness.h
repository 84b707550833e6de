#pragma once

// A prompter card on the manual time source, shown offscreen, with counts of
// its two callbacks.

#include "platform/ManualTimeSource.h"
#include "teleprompter/TeleprompterModel.h"
#include "teleprompter/TeleprompterView.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace rendivo::test {

inline constexpr std::int64_t kMilliNs = 1'000'000;

// Speech, then one cue of each kind the pills tell apart, then speech.
extern const QString kEveryCueScript;

TeleprompterScript scriptOf(const QString& text, double fontSize = 30);

struct CardHarness {
    explicit CardHarness(const TeleprompterScript& script, QSize size = QSize(620, 440));
    ~CardHarness();

    template <class T>
    T* child(const char* name) const {
        return card->findChild<T*>(QString::fromLatin1(name));
    }
    // Advances the time source and lets queued work run.
    void advanceMs(std::int64_t ms);
    // Clicks the button called `name`.
    void click(const char* name);

    ManualTimeSource time;
    TeleprompterModel model;
    int closes = 0;
    int settingsChanges = 0;
    std::unique_ptr<TeleprompterView> card;
};

}  // namespace rendivo::test
