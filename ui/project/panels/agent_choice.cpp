/*
 * Shows one picker at a time and replaces it with a new one when its choices change. setItems and
 * outside callers go through rebuild, which makes the picker from the stored items, value and
 * hint. A choice made by the person comes back through the picker's callback, is stored by
 * setValue and is then handed to the owner.
 */
#include "ui/project/panels/agent_choice.h"

#include "core/text/i18n.h"
#include "ui/kit/dropdown.h"

#include <QApplication>
#include <QHBoxLayout>

AgentChoice::AgentChoice(QString hint, std::function<void(std::optional<qint64>)> onChanged, QWidget *parent)
    : QWidget(parent), m_hint(std::move(hint)), m_onChanged(std::move(onChanged))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void AgentChoice::setItems(const QList<PickItem> &items)
{
    QList<QPair<QVariant, QString>> flat;
    for (const PickItem &i : items)
        flat.append({i.value, i.label});
    // Only value and label pairs are compared, so a push with the same choices leaves the picker
    // as it is.
    if (m_pick && flat == m_flat)
        return;
    m_items = items;
    m_flat = flat;
    rebuild();
}

void AgentChoice::setValue(std::optional<qint64> slot)
{
    m_value = slot;
    const QVariant v = slot ? QVariant(*slot) : QVariant();
    if (m_pick && m_pick->value() != v)
        m_pick->setValue(v);
}

void AgentChoice::rebuild()
{
    const bool hadFocus = m_pick && m_pick->isAncestorOf(QApplication::focusWidget());
    // The picker may be the sender of this change: let it finish before it goes.
    if (m_box) {
        m_box->hide();
        m_box->deleteLater();
    }
    const QVariant v = m_value ? QVariant(*m_value) : QVariant();
    m_pick = new Pick(v, m_items,
                      [this](const QVariant &chosen) {
                          // The picker shows only what it is told: the choice becomes its value.
                          setValue(chosen.isValid() ? std::optional<qint64>(chosen.toLongLong()) : std::nullopt);
                          // The owner is told after setValue, so value() already answers the new
                          // choice inside the callback.
                          if (m_onChanged)
                              m_onChanged(m_value);
                      },
                      ::tr(m_hint));
    m_box = boxed(m_pick, this);
    layout()->addWidget(m_box);
    if (hadFocus)
        m_pick->button()->setFocus();
}
