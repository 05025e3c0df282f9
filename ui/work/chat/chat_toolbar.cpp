/*
 * Keeps the strip above the chat list in step with the controller. Each sync compares the present
 * values with m_seen and does only the work that differs, from nothing at all to building a new
 * slot Pick. Choices made by the user go the other way, from the checkbox or the Pick into the
 * controller. The Pick does not exist until the first sync, which needs a controller.
 */
#include "ui/work/chat/chat_toolbar.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"
#include "ui/work/chat/chat_items.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// Each slot's hash is seeded with the one before, so the order of the slots counts as well as
// their ids, names and roles. No slots give 0.
size_t slotsFingerprint(const DashboardState &state)
{
    size_t h = 0;
    for (const Slot &s : state.slots())
        h = qHashMulti(h, s.id(), s.name(), textOr(s.json(), QLatin1String("role")));
    return h;
}

} // namespace

ChatToolbar::ChatToolbar(AppController *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 4, 12, 5);
    m_row->setSpacing(0);
    m_system = new QCheckBox;
    connect(m_system, &QCheckBox::toggled, this, [this](bool on) {
        // Passes on only a real difference, so a box that already matches the controller sets
        // nothing.
        if (m_app && m_app->showSystem() != on)
            m_app->setShowSystem(on);
    });
    m_row->addWidget(m_system);
    m_row->addSpacing(6);
    m_systemLabel = new QLabel;
    m_systemLabel->setTextFormat(Qt::PlainText);
    m_systemLabel->setFont(uiFont(12.5));
    m_row->addWidget(m_systemLabel);
    m_row->addSpacing(12);
    // The slot filter goes in at index 4 (sync).
    m_row->addStretch(1);
    m_count = new QLabel;
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(uiFont(12));
    m_row->addWidget(m_count);
    TourKeys::chatToolbar.attach(this);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
    restyle();
}

void ChatToolbar::restyle()
{
    QPalette hint = m_count->palette();
    hint.setColor(QPalette::WindowText, theme().hint);
    m_count->setPalette(hint);
    QPalette text = m_systemLabel->palette();
    text.setColor(QPalette::WindowText, theme().text);
    m_systemLabel->setPalette(text);
    update();
}

void ChatToolbar::sync(const DashboardState &state, qsizetype count)
{
    // The last field, the slots' fingerprint, stays 0 until a path below fills it in, because it
    // takes a pass over all slots.
    Seen seen{count, m_app->showSystem(), m_app->chatSlotFilter(), appLang(), m_app->revisions().slotsPeers, 0};
    // The count alone changes with most pushes: it updates without the rest.
    const bool counted = !m_seen || m_seen->count != count || m_seen->lang != seen.lang;
    if (counted)
        m_count->setText(messageCountText(count));
    if (m_seen && m_seen->showSystem == seen.showSystem && m_seen->filter == seen.filter
        && m_seen->lang == seen.lang) {
        // An equal revision means the same slots, so the old fingerprint is carried over without
        // hashing.
        if (m_seen->slotsPeers == seen.slotsPeers) {
            seen.slots = m_seen->slots;
            m_seen = seen;
            m_syncs += counted ? 1 : 0;
            return;
        }
        // The slots changed somewhere: only their ids, names and roles show here.
        seen.slots = slotsFingerprint(state);
        if (seen.slots == m_seen->slots) {
            // Storing the new revision lets the next push with it take the shorter way above.
            m_seen = seen;
            m_syncs += counted ? 1 : 0;
            return;
        }
    } else {
        seen.slots = slotsFingerprint(state);
    }
    m_seen = seen;
    ++m_syncs;
    if (m_system->isChecked() != m_app->showSystem()) {
        // Following the controller must not look like a click, so toggled is not emitted here.
        const QSignalBlocker block(m_system);
        m_system->setChecked(m_app->showSystem());
    }
    m_systemLabel->setText(::tr(QStringLiteral("system messages")));

    // Holds all that the Pick's entries are made from: language "en" and one slot with id 3 and
    // label L give "en|3:L".
    QString signature = appLang();
    // The first entry has an invalid QVariant as its value, which stands for no filter here and in
    // the callback below.
    QList<PickItem> items{{QVariant(), ::tr(QStringLiteral("everyone"))}};
    for (const Slot &s : state.slots()) {
        QString label = inlineName(s.name());
        if (const auto role = optText(s.json(), QLatin1String("role")); role && !role->isEmpty())
            label += QStringLiteral(" · ") + inlineName(*role);
        items.append({QVariant::fromValue<qint64>(s.id()), label});
        signature += u'|' + QString::number(s.id()) + u':' + label;
    }
    const auto filter = m_app->chatSlotFilter();
    const QVariant value = filter ? QVariant::fromValue<qint64>(*filter) : QVariant();
    if (m_filter && signature == m_filterSignature) {
        // The entries are the same, so the Pick is kept and at most its choice moves.
        if (m_filter->value() != value)
            m_filter->setValue(value);
        return;
    }
    m_filterSignature = signature;
    if (m_filter) {
        m_row->removeWidget(m_filter);
        // This sync may have been set off by the old Pick's own callback, so the widget is deleted
        // later, from the event loop.
        m_filter->deleteLater();
    }
    m_filter = new Pick(value, items, [this](const QVariant &v) {
        if (!m_app)
            return;
        m_app->setChatSlotFilter(v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt);
    });
    m_filter->setMaximumWidth(200);
    // Index 4 comes after the box, a spacing, the label and a spacing; the old Pick has left the
    // layout by now, so the index holds each time.
    m_row->insertWidget(4, m_filter);
}

QString ChatToolbar::countText() const
{
    return m_count->text();
}

void ChatToolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme().surface);
    // Drawn after the fill, which would otherwise cover this bottom line.
    p.fillRect(QRect(0, height() - 1, width(), 1), theme().border);
}
