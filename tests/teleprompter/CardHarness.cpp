#include "CardHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>

namespace rendivo::test {

const QString kEveryCueScript = QStringLiteral(
    "Welcome to the tour of the new dashboard.\n[CAMERA]\nFirst the numbers.\n[SHOW: Chart]\n[WHITEBOARD]\n"
    "[CHAPTER: Results]\n[ZOOM]\n[PAUSE]\n[BACK TO CAMERA]\n[APPLAUSE]\nThanks for watching and see you soon.");

TeleprompterScript scriptOf(const QString& text, double fontSize) {
    TeleprompterScript script;
    script.text = text;
    script.fontSize = fontSize;
    return script;
}

CardHarness::CardHarness(const TeleprompterScript& script, QSize size) : model(script, time) {
    card = std::make_unique<TeleprompterView>(model, time, [this] { ++closes; }, [this] { ++settingsChanges; });
    // The pointer starts away from the card; tests that want it over the
    // card send the enter and leave events themselves.
    QCursor::setPos(QPoint(0, 0));
    card->setGeometry(QRect(QPoint(100, 100), size));
    card->show();
    QApplication::setActiveWindow(card.get());
    QCoreApplication::processEvents();
}

CardHarness::~CardHarness() { card.reset(); }

void CardHarness::advanceMs(std::int64_t ms) {
    time.advance(ms * kMilliNs);
    QCoreApplication::processEvents();
}

void CardHarness::click(const char* name) {
    // Not through the pointer: the tests place it themselves (enter, leave).
    child<QAbstractButton>(name)->click();
}

}  // namespace rendivo::test
