#include "app/SecondLaunchAlert.h"

#include "model/LogCategories.h"

#include <QMessageBox>
#include <QPushButton>

#include <chrono>

namespace rendivo {

namespace {

// True when the person chose to wait again.
bool askToTryAgain(std::chrono::milliseconds waited) {
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Rendivo"), QString::fromLatin1(SecondLaunchAlert::kText),
                      QMessageBox::NoButton);
    alert.setObjectName(QStringLiteral("secondLaunchAlert"));
    alert.setTextFormat(Qt::PlainText);
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(waited).count();
    alert.setInformativeText(
        QStringLiteral("Another Rendivo of yours is still open or still quitting, and it has neither answered nor "
                       "ended within %1 %2. Wait for it to finish or end it, then try again.")
            .arg(seconds)
            .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds")));
    QPushButton* tryAgain = alert.addButton(QString::fromLatin1(SecondLaunchAlert::kTryAgain), QMessageBox::AcceptRole);
    QPushButton* cancel = alert.addButton(QMessageBox::Cancel);
    alert.setDefaultButton(tryAgain);
    alert.setEscapeButton(cancel);
    alert.exec();
    return alert.clickedButton() == tryAgain;
}

}  // namespace

SingleInstance::Claim SecondLaunchAlert::claim(SingleInstance& instance) {
    for (;;) {
        const SingleInstance::Claim claim = instance.claim();
        if (claim != SingleInstance::Claim::noAnswer)
            return claim;
        qCCritical(log::app, "%s", kText);
        if (!askToTryAgain(instance.wait()))
            return claim;
    }
}

}  // namespace rendivo
