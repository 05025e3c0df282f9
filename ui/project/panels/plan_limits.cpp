/*
 * Shows a card with a column of usage windows per provider. The constructor makes the Refresh
 * button and an empty body, then the controller's change signal drives sync(), which updates the
 * button on every call but rebuilds the content only when the plan usage revision has moved. A
 * language change resets the stored revision to all ones, so the same path also renews the
 * translated texts. The helpers at the top build one column from one usage record and keep no
 * state.
 */
#include "ui/project/panels/plan_limits.h"

#include "ui/project/panels/panel_card.h"

#include "core/app_controller.h"
#include "core/model/records.h"
#include "core/text/i18n.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/project/panels/panel_label.h"
#include "ui/project/panels/plan_usage_logic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *label(const QString &text, const QFont &font, bool hint, QWidget *parent)
{
    QLabel *l = panelLabel(text, 12, 400, hint, parent);
    // Set after panelLabel so that the caller's font replaces the 12 and 400 passed there.
    l->setFont(font);
    return l;
}

QWidget *providerColumn(const PlanUsage &usage, QWidget *parent)
{
    auto *col = new QWidget(parent);
    col->setFixedWidth(300);
    auto *v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 12, 8);
    v->setSpacing(4);
    const QString provider = usage.provider();
    const QString name = providerLabel(provider);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new Avatar(name, StatusColor::grey(), 22, provider, std::nullopt, col));
    head->addWidget(label(name, uiFont(13.5, 700), false, col));
    const QJsonValue plan = usage.json().value(QLatin1String("plan"));
    if (plan.isString())
        head->addWidget(new PillBadge(plan.toString(), StatusColor::teal(), {}, {}, col));
    head->addStretch(1);
    v->addLayout(head);
    for (const PlanWindow &w : usage.windows()) {
        auto *line = new QHBoxLayout;
        line->addWidget(label(::tr(w.label()), uiFont(12.5), false, col), 1);
        line->addWidget(label(windowPercentText(w.usedPercent()), uiFont(12.5, 700), false, col));
        v->addLayout(line);
        // A window without a percentage still gets a bar, drawn at 0; the text above it is given
        // the optional itself.
        v->addWidget(new UsageBar(w.usedPercent().value_or(0), col));
        const QString detail = windowDetail(w);
        if (!detail.isEmpty())
            v->addWidget(label(detail, uiFont(11), true, col));
    }
    QJsonValue note = usage.json().value(QLatin1String("note"));
    // The note wins over the error: the error is read only when the note is missing or not a
    // string.
    if (!note.isString())
        note = usage.json().value(QLatin1String("error"));
    if (note.isString())
        v->addWidget(label(::tr(note.toString()), uiFont(11), true, col));
    // Takes up the spare height when sync() stretches this column to the tallest one, so the
    // content stays at the top.
    v->addStretch(1);
    return col;
}

} // namespace

PlanLimits::PlanLimits(AppController *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_refresh = new AppButton(::tr(QStringLiteral("Refresh")), [] { return AppButtons::inBar(AppButtons::themeOutlined()); });
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_app->loadPlanUsage(true); });
    m_body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_texts.add([this, outer] {
        m_title = ::tr(QStringLiteral("Plan limits"));
        m_card = replaceCard(m_card, outer, 0, m_title, m_refresh, m_body, nullptr, QMargins(14, 12, 14, 12));
    });
    connect(app, &AppController::changed, this, [this](Changes what) {
        // follow() is asked only on a settings change. When it answers false the second branch is
        // still tried, so a push carrying both changes still reaches sync().
        if ((what & Change::Settings) && m_texts.follow()) {
            // The windows' names and notes are translated: the body is made again.
            m_revision = ~quint64(0);
            sync();
        } else if (what & Change::PlanUsage) {
            sync();
        }
    });
    sync();
}

void PlanLimits::sync()
{
    const bool loading = m_app->planUsageLoading();
    // Done before the early return below, since loading can start or end while the revision stays
    // the same.
    m_refresh->setText(loading ? ::tr(QStringLiteral("Loading…")) : ::tr(QStringLiteral("Refresh")));
    setEnabledKeepingFocus(m_refresh, !loading, this);
    if (m_revision == m_app->revisions().planUsage && m_content)
        return;
    m_revision = m_app->revisions().planUsage;
    // Deleting the old content also takes it out of the body's layout; on the first call it is
    // null and nothing happens.
    delete m_content;
    m_content = new QWidget(m_body);
    m_body->layout()->addWidget(m_content);
    const auto &usage = m_app->planUsage();
    if (!usage || usage->isEmpty()) {
        // One line in place of the columns, as the other cards say they are empty.
        auto *v = new QVBoxLayout(m_content);
        v->setContentsMargins(0, 0, 0, 0);
        // Usage that is present but empty says no limits are set; absent usage shows the error if
        // there is one, and otherwise counts as still loading.
        const QString text = usage                  ? ::tr(QStringLiteral("No plan limits set"))
                           : m_app->planUsageError() ? ::tr(*m_app->planUsageError())
                                                     : ::tr(QStringLiteral("Loading…"));
        v->addWidget(label(text, uiFont(12.5), true, m_content));
        return;
    }
    auto *flow = new FlowLayout(m_content, 0, 8);
    QList<QWidget *> columns;
    int tallest = 0;
    for (const PlanUsage &u : *usage) {
        QWidget *col = providerColumn(u, m_content);
        columns.append(col);
        // Two columns asking for 120 and 90 pixels both end up 120 high.
        tallest = qMax(tallest, col->sizeHint().height());
    }
    // Columns of one height, so that side by side their headers line up.
    for (QWidget *col : columns) {
        col->setFixedHeight(tallest);
        flow->addWidget(col);
    }
}

QStringList PlanLimits::shownTexts() const
{
    QStringList out;
    if (!m_content)
        return out;
    // Usage bars, and other widgets that are neither labels nor badges, are passed over.
    for (QWidget *w : m_content->findChildren<QWidget *>()) {
        if (auto *l = qobject_cast<QLabel *>(w))
            out.append(l->text());
        else if (auto *b = qobject_cast<PillBadge *>(w))
            out.append(b->text());
    }
    return out;
}
