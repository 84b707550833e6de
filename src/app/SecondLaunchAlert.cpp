/*
 * Loops on a single-instance claim. While the claim comes back as noAnswer or unreachable, it logs
 * the claim as critical and shows a modal warning that names the other process and offers Try
 * Again or Cancel. Any other outcome, or Cancel, ends the loop with that last claim as the answer.
 */
#include "app/SecondLaunchAlert.h"

#include "model/LogCategories.h"

#include <QMessageBox>
#include <QPushButton>

#include <chrono>

namespace rendivo {

namespace {

// "process 1234, /usr/bin/rendivo", or what is known of it.
QString describe(const SingleInstance::RunningProcess& running) {
    // Without a pid, the socket stands in, and with neither a fixed phrase is used. With a pid,
    // the program path is added when it is known.
    if (running.pid <= 0)
        return running.socket.isEmpty() ? QStringLiteral("its process is not known")
                                        : QStringLiteral("answering at %1").arg(running.socket);
    QString text = QStringLiteral("process %1").arg(running.pid);
    if (!running.program.isEmpty())
        text += QStringLiteral(", ") + running.program;
    return text;
}

// True when the person chose to try again.
bool askToTryAgain(SingleInstance::Claim claim, const SingleInstance& instance) {
    // Only unreachable picks its own texts; any other claim passed here gets the no-answer texts
    // with the wait time.
    const bool unreachable = claim == SingleInstance::Claim::unreachable;
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Rendivo"),
                      QString::fromLatin1(unreachable ? SecondLaunchAlert::kUnreachableText : SecondLaunchAlert::kText),
                      QMessageBox::NoButton);
    alert.setObjectName(QStringLiteral("secondLaunchAlert"));
    alert.setTextFormat(Qt::PlainText);
    const QString running = describe(instance.runningProcess());
    if (unreachable) {
        alert.setInformativeText(
            QStringLiteral("Another Rendivo of yours (%1) has your library open, but this launch cannot reach it: it "
                           "may run in another session or container. Switch to it, or end it, then try again.")
                .arg(running));
    } else {
        // Rounded up to whole seconds, so a 1.5 s wait reads "2 seconds" and a 1 s wait takes the
        // singular.
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(instance.wait()).count();
        alert.setInformativeText(
            QStringLiteral("Another Rendivo of yours (%1) is still open or still quitting, and it has neither "
                           "answered nor ended within %2 %3. Wait for it to finish or end it, then try again.")
                .arg(running)
                .arg(seconds)
                .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds")));
    }
    QPushButton* tryAgain = alert.addButton(QString::fromLatin1(SecondLaunchAlert::kTryAgain), QMessageBox::AcceptRole);
    QPushButton* cancel = alert.addButton(QMessageBox::Cancel);
    alert.setDefaultButton(tryAgain);
    alert.setEscapeButton(cancel);
    // Try Again is the default for Enter and Cancel the escape button; any answer but Try Again
    // counts as no.
    alert.exec();
    return alert.clickedButton() == tryAgain;
}

}  // namespace

SingleInstance::Claim SecondLaunchAlert::claim(SingleInstance& instance) {
    // Each pass calls claim() afresh, so a process that ended while the alert was open is seen on
    // the next try.
    for (;;) {
        const SingleInstance::Claim claim = instance.claim();
        if (claim != SingleInstance::Claim::noAnswer && claim != SingleInstance::Claim::unreachable)
            return claim;
        qCCritical(log::app, "%s (%s)", claim == SingleInstance::Claim::unreachable ? kUnreachableText : kText,
                   qUtf8Printable(describe(instance.runningProcess())));
        if (!askToTryAgain(claim, instance))
            return claim;
    }
}

}  // namespace rendivo
