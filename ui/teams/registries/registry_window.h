#pragma once

// How both registry windows open: one window per registry, raised again when asked twice; the
// registry is loaded first, and the window opens only if the view that asked is still shown.

#include "ui/kit/dialogs.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class AppController;

struct RegistryWindow {
    QString objectName;
    QString title;
    QString saveLabel;
    // Loads the registry and calls back once it is in (whatever the answer).
    std::function<void(AppController *, std::function<void()>)> load;
};

// The state one registry keeps between openings.
struct RegistryWindowState {
    QPointer<FormDialog> open;
    QPointer<AppController> loadingFor;

    FormDialog *shown() const { return open && !open->finished() ? open.data() : nullptr; }
};

template <typename Panel>
void openRegistryWindow(RegistryWindowState &state, const RegistryWindow &window, QWidget *context, AppController *app,
                        std::function<void()> closed)
{
    const auto done = [closed] {
        if (closed)
            closed();
    };
    if (FormDialog *d = state.shown()) {
        d->raise();
        d->activateWindow();
        done();
        return;
    }
    if (!app || state.loadingFor == app) {
        done();
        return;
    }
    state.loadingFor = app;
    QPointer<QWidget> ctx(context);
    QPointer<AppController> appGuard(app);
    window.load(app, [&state, window, ctx, appGuard, done] {
        state.loadingFor = nullptr;
        // The view that asked may have gone while the registry loaded: then nothing opens.
        if (!ctx || !ctx->isVisible() || !appGuard) {
            done();
            return;
        }
        FormOptions opts;
        opts.cancelLabel = QStringLiteral("Close");
        opts.wide = true;
        auto panel = std::make_shared<QPointer<Panel>>();
        FormDialog *d = formDialog(
            ctx,
            [appGuard, panel](FormDialog *dialog) {
                auto *p = new Panel(appGuard, dialog);
                *panel = p;
                return p;
            },
            [panel](FormReply reply) {
                if (*panel)
                    (*panel)->save(reply);
                else
                    reply.reject(QStringLiteral("Dashboard server unreachable"));
            },
            window.saveLabel, window.title, opts, [done](bool) { done(); });
        d->setObjectName(window.objectName);
        state.open = d;
        if (*panel)
            (*panel)->nameField()->setFocus(Qt::OtherFocusReason);
    });
}
