/*
 * Resizes a dialog to its size hint on a later turn of the event loop, unless it is gone or
 * finished by then.
 */
#include "ui/teams/agent_dialogs/form_fit.h"

#include "ui/kit/dialogs.h"

#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

void fitToContent(FormDialog *dialog) {
  QPointer<FormDialog> d(dialog);
  QTimer::singleShot(0, dialog, [d] {
    if (!d || d->finished())
      return;
    // Each widget from the scroll area up to the dialog reports a changed size, so that layouts on
    // the way do not answer with an earlier hint.
    if (auto *sa = d->findChild<QScrollArea *>())
      for (QWidget *w = sa; w && w != d; w = w->parentWidget())
        w->updateGeometry();
    d->layout()->activate();
    d->resize(d->sizeHint());
  });
}
