#pragma once

#include <QLoggingCategory>
#include <QString>

namespace rendivo {

// The identifier every log line carries as its subsystem. Linux programs have
// no bundle, so this is the built-in identifier.
const QString& bundleIdentifier();

// A logger for one category, created once and kept for the process; its Qt
// category name is "<bundle identifier>.<category>" so rules such as
// "com.marrowfield.rendivo.capture.debug=true" select it.
const QLoggingCategory& makeLogger(const char* category);

namespace log {
const QLoggingCategory& app();
const QLoggingCategory& capture();
const QLoggingCategory& camera();
const QLoggingCategory& events();
const QLoggingCategory& recording();
const QLoggingCategory& projects();
const QLoggingCategory& permissions();
const QLoggingCategory& playback();
const QLoggingCategory& exporting();  // category "export"
const QLoggingCategory& captions();
const QLoggingCategory& hand();
const QLoggingCategory& annotation();
}  // namespace log

}  // namespace rendivo
