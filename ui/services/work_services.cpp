/*
 * Forwards three calls to functions in one shared table that provide replaces as a whole. While an
 * entry is empty, its call logs a warning and returns a neutral result, so callers need no check.
 */
#include "ui/services/work_services.h"

#include <QJsonObject>
#include <QWidget>
#include <QtGlobal>

namespace WorkServices {

namespace {
Implementations &provided()
{
    static Implementations implementations;
    return implementations;
}

void missing(const char *call)
{
    qWarning("WorkServices::%s has no implementation", call);
}
} // namespace

void provide(Implementations implementations)
{
    provided() = std::move(implementations);
}

void agentAction(QWidget *context, AppController *app, const QString &key, const Slot &slot,
                 std::function<void()> finished)
{
    // Finished runs at once when nothing can handle the action, so a caller waiting for it is not
    // left hanging.
    if (!provided().agentAction) {
        missing("agentAction");
        if (finished)
            finished();
        return;
    }
    provided().agentAction(context, app, key, slot, std::move(finished));
}

QString agentTypeLabel(const AppController *app, const Slot &slot)
{
    if (!provided().agentTypeLabel) {
        missing("agentTypeLabel");
        return QString();
    }
    return provided().agentTypeLabel(app, slot);
}

QWidget *diffPane(AppController *app, const QJsonObject &file, std::function<void()> onClose, QWidget *parent)
{
    if (!provided().diffPane) {
        missing("diffPane");
        // A blank widget instead of null lets the caller place the result unconditionally; the
        // parent, if given, owns it.
        return new QWidget(parent);
    }
    return provided().diffPane(app, file, std::move(onClose), parent);
}

} // namespace WorkServices
