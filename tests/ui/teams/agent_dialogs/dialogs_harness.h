#pragma once

// The agent dialogs' tests: a real controller on the test backend, the open form, the bodies
// the backend received, and choosing from a pick as the person does.

#include "tests/ui/shell/centre_harness.h"
#include "tests/ui/teams/fields/registry_fixture.h"

#include "ui/kit/dialogs.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/widgets.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace dialogs_test {

using namespace centre_test;

inline FormDialog *openForm() {
  for (QWidget *w : QApplication::allWidgets())
    if (auto *d = qobject_cast<FormDialog *>(w); d && d->isVisible() && !d->finished())
      return d;
  return nullptr;
}

inline void closeDialogs() {
  for (QWidget *w : QApplication::allWidgets())
    if (auto *d = qobject_cast<ModalDialog *>(w); d && !d->finished())
      d->finish(0);
}

inline QList<QJsonObject> bodiesOf(TestBackend &backend, const QString &path) {
  QList<QJsonObject> out;
  for (const QJsonValue &v : backend.requestLog(path))
    out.append(v.toObject().value(QStringLiteral("body")).toObject());
  return out;
}

// Opens the pick's menu and clicks the entry with this value; false when there is none.
inline bool choose(Pick *pick, const QVariant &value) {
  // A menu that is still closing from the previous choice must go first.
  if (!QTest::qWaitFor([&] { return !pick->button()->openMenu(); }, 3000))
    return false;
  DropdownMenu *menu = pick->button()->showDropdown();
  if (!menu)
    return false;
  for (auto *entry : menu->findChildren<GlassDropdownItemWidget *>())
    if (entry->item().value == value) {
      QTest::mouseClick(entry, Qt::LeftButton);
      return true;
    }
  return false;
}

inline QJsonObject slotJson(qint64 id, const QString &name, const QString &role, const QString &type,
                            const QString &state, const QJsonObject &snapshot = {}) {
  QJsonObject o{{QStringLiteral("id"), id},
                {QStringLiteral("display_name"), name},
                {QStringLiteral("agent_type"), type},
                {QStringLiteral("status"), QStringLiteral("connected")},
                {QStringLiteral("task_state"), state},
                {QStringLiteral("context_snapshot"), snapshot}};
  if (!role.isNull())
    o.insert(QStringLiteral("role"), role);
  return o;
}

} // namespace dialogs_test
