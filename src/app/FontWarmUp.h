#pragma once

namespace rendivo {

// Reads the installed fonts and works out the default family's fallbacks,
// which Qt does once per process when it first lays out text: the main
// window's first text would otherwise wait for it. Run on a pool thread
// while the main thread builds the models; the font database is shared and
// locked, so text laid out meanwhile waits at most for what is left of it.
// Any thread, once the QGuiApplication exists.
void warmUpFonts();

}  // namespace rendivo
