/*
 * Holds the two style flags as process-wide booleans read through static getters; a setter that
 * changes one asks every widget to repaint, so the next paint reads the new value.
 */
#include "app/RendivoStyleFlags.h"

#include <QApplication>
#include <QWidget>

namespace rendivo {

namespace {

bool g_increasedContrast = false;
bool g_reducedTransparency = false;

void repaintAll() {
    for (QWidget* widget : QApplication::allWidgets())
        widget->update();
}

}  // namespace

bool RendivoStyleFlags::increasedContrast() { return g_increasedContrast; }

void RendivoStyleFlags::setIncreasedContrast(bool on) {
    // An unchanged value returns early and spares a repaint of the whole application.
    if (g_increasedContrast == on)
        return;
    g_increasedContrast = on;
    repaintAll();
}

bool RendivoStyleFlags::reducedTransparency() { return g_reducedTransparency; }

void RendivoStyleFlags::setReducedTransparency(bool on) {
    if (g_reducedTransparency == on)
        return;
    g_reducedTransparency = on;
    repaintAll();
}

}  // namespace rendivo
