#pragma once

#include "ui/kit/widgets.h"

#include <QWidget>

#include <functional>
#include <optional>

// An agent picker in its box that lives across pushes: its items are replaced only when they
// change, and it keeps the keyboard focus when they do.
class AgentChoice : public QWidget
{
    Q_OBJECT
public:
    AgentChoice(QString hint, std::function<void(std::optional<qint64>)> onChanged, QWidget *parent = nullptr);

    void setItems(const QList<PickItem> &items);
    void setValue(std::optional<qint64> slot);
    std::optional<qint64> value() const { return m_value; }
    Pick *pick() const { return m_pick; }

    // Remakes the picker, whose hint is in the person's language (call after a language switch).
    void rebuild();

private:

    QString m_hint;
    std::function<void(std::optional<qint64>)> m_onChanged;
    QList<PickItem> m_items;
    QList<QPair<QVariant, QString>> m_flat;
    std::optional<qint64> m_value;
    Pick *m_pick = nullptr;
    QWidget *m_box = nullptr;
};
