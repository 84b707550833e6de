/*
 * Fades a widget from transparent to opaque by giving it a fresh opacity effect and animating that
 * effect's opacity from 0 to 1. The animation is a direct child of the widget, named by kFadeName,
 * so a later fade or isFading can find it by that name. When it finishes, the effect is removed,
 * so the widget paints normally again.
 */
#include "recording_ui/HUDFade.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace rendivo {

namespace {

const char* const kFadeName = "hudFade";

}  // namespace

void HUDFade::fadeIn(QWidget& widget, int durationMs, QEasingCurve::Type easing) {
    // A running fade is dropped first, so at most one animation with this name is a direct child.
    if (auto* running = widget.findChild<QPropertyAnimation*>(QLatin1String(kFadeName), Qt::FindDirectChildrenOnly))
        delete running;
    auto* effect = new QGraphicsOpacityEffect(&widget);
    effect->setOpacity(0);
    widget.setGraphicsEffect(effect);  // replaces (and deletes) an earlier one

    auto* animation = new QPropertyAnimation(effect, "opacity", &widget);
    animation->setObjectName(QLatin1String(kFadeName));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setEasingCurve(easing);
    QPointer<QWidget> target(&widget);
    // The check skips a widget that is gone, or whose effect a newer fade replaced, so only this
    // fade's own effect is removed.
    QObject::connect(animation, &QAbstractAnimation::finished, &widget, [target, effect] {
        if (target && target->graphicsEffect() == effect)
            target->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool HUDFade::isFading(const QWidget& widget) {
    return widget.findChild<QPropertyAnimation*>(QLatin1String(kFadeName), Qt::FindDirectChildrenOnly) != nullptr;
}

}  // namespace rendivo
