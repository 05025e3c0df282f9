/*
 * Builds the controls of one guardrail once and then only updates them from each push. The buttons
 * and the Return key act on the text field, while refresh hands the pushed value to SyncedField
 * instead of writing it into the field itself. Setting a value is left to the onSet callback,
 * which receives the row's id and nothing else, so whoever handles it has to take the value from
 * the row.
 */
#include "ui/project/panels/guardrail_row.h"

#include "core/model/json_coerce.h"
#include "core/model/records.h"
#include "core/text/i18n.h"
#include "ui/kit/beside_layout.h"
#include "ui/kit/fields.h"
#include "ui/kit/widgets.h"
#include "ui/project/panels/panel_label.h"
#include "ui/project/panels/panel_numbers.h"
#include "ui/project/panels/synced_field.h"
#include "ui/project/panels/usage_logic.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

GuardrailRow::GuardrailRow(const QString &id, std::function<void(const QString &)> onSet, QWidget *parent)
    : QWidget(parent), m_id(id)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 4, 0, 4);
    v->setSpacing(2);
    // The stepper stands beside the title while the title fits whole beside it, else under it.
    auto *h = new BesideLayout(nullptr, BesideLayout::LeadRoom::Minimum, 8, 4);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title = panelLabel(QString(), 13.5, 600, false, this);
    m_title->setWordWrap(false);
    titleRow->addWidget(m_title);
    m_overridden = new PillBadge(QString(), StatusColor::purple(), {}, {}, this);
    titleRow->addWidget(m_overridden);
    titleRow->addStretch(1);
    text->addLayout(titleRow);
    m_line = panelLabel(QString(), 11.5, 400, true, this);
    text->addWidget(m_line);
    h->addLead(text);
    m_minus = new AppButton(QStringLiteral("−"), [] { return AppButtons::themeOutlined(); }, this);
    m_field = dec(new QLineEdit(this));
    m_field->setFixedWidth(70);
    m_field->setAlignment(Qt::AlignCenter);
    m_plus = new AppButton(QStringLiteral("+"), [] { return AppButtons::themeOutlined(); }, this);
    m_set = new AppButton(QString(), [] { return AppButtons::themeFilled(); }, this);
    m_texts.add([this] {
        m_overridden->setText(::tr(QStringLiteral("overridden")));
        m_set->setText(::tr(QStringLiteral("Set")));
    });
    // The order of this list is the order on screen; the casts give the different classes one
    // common pointer type.
    for (QWidget *w : {static_cast<QWidget *>(m_minus), static_cast<QWidget *>(m_field), static_cast<QWidget *>(m_plus),
                       static_cast<QWidget *>(m_set)})
        h->addWidget(w);
    v->addLayout(h);
    m_note = panelLabel(QString(), 11.5, 400, true, this);
    v->addWidget(m_note);
    m_sync = new SyncedField(m_field, m_note, this);
    // Stepping starts from the text now in the field, typed or pushed, and only rewrites that
    // text. Nothing is handed to onSet until Set or Return is used.
    connect(m_minus, &QAbstractButton::clicked, this, [this] { m_field->setText(stepGuardrail(m_field->text(), -1)); });
    connect(m_plus, &QAbstractButton::clicked, this, [this] { m_field->setText(stepGuardrail(m_field->text(), +1)); });
    connect(m_set, &QAbstractButton::clicked, this, [this, onSet] { onSet(m_id); });
    connect(m_field, &QLineEdit::returnPressed, this, [this, onSet] { onSet(m_id); });
}

void GuardrailRow::refresh(const Guardrail &g, bool force)
{
    const QJsonObject &j = g.json();
    // The fixed words are brought up to date here, so a language switch reaches them with the next
    // refresh.
    m_texts.follow();
    m_title->setText(guardrailTitle(g));
    m_overridden->setVisible(coerceBool(j.value(QLatin1String("is_overridden"))));
    m_line->setText(guardrailLine(g));
    m_unit = textOr(j, QLatin1String("unit"));
    const QJsonValue current = j.value(QLatin1String("current_value"));
    // A current value that is missing or not a JSON number is offered as 0.
    m_sync->offer(current.isDouble() ? current.toDouble() : 0.0, force);
}

QString GuardrailRow::title() const
{
    return m_title->text();
}

QString GuardrailRow::line() const
{
    return m_line->text();
}

bool GuardrailRow::overridden() const
{
    // isVisible would answer false while the row or a parent is not shown; isHidden tells only
    // what refresh decided for the badge.
    return !m_overridden->isHidden();
}
