/*
 * Turns the branch data held by the app controller into a dropdown face (name, ahead/behind
 * counts) and a menu for switching, creating, pulling and pushing. Revision changes lead to sync,
 * which redraws the face and rebuilds the items; a picked item goes to choose, which may ask
 * through a dialog first, and then to act, which runs the git action. Each item's value map holds
 * the session and slot it was built for, and act targets that scope, not the one current at the
 * click. While an action runs, m_busy blocks further picks and keeps the button disabled, even
 * across a sync.
 */
#include "ui/work/changes/branch_menu.h"

#include "core/app_controller.h"
#include "core/model/json_coerce.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/work/changes/changes_logic.h"
#include "ui/work/changes/git_action.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>

namespace {

// Accepts a name that arrives as a JSON number as well as a string: 42 becomes "42". Any other
// type, including null, gives a null string.
QString nameOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble());
    return {};
}

// The first entry whose "current" coerces to true wins. With no such entry, or no array at all,
// the result is an empty object, so callers can look up keys in it without a check and get their
// defaults.
QJsonObject currentEntry(const QJsonObject &branches)
{
    for (const QJsonValue &b : branches.value(QLatin1String("branches")).toArray())
        if (b.isObject() && coerceBool(b.toObject().value(QLatin1String("current"))))
            return b.toObject();
    return {};
}

// Menu values carry the scope of the menu as it was built, so that an entry of a menu opened
// before the folder changed can never act on the new folder.
QVariantMap entry(const QString &action, const std::optional<GitScope> &scope, const QString &name = {})
{
    QVariantMap v{{QStringLiteral("action"), action}, {QStringLiteral("name"), name}};
    // Without a scope no "sid" key is written, and scopeOf reads exactly that absence as "no
    // scope". "slot" is written only when there is one, so that slot 0 and no slot stay distinct
    // after the round trip through QVariant.
    if (scope) {
        v.insert(QStringLiteral("sid"), scope->sessionId);
        if (scope->slotId)
            v.insert(QStringLiteral("slot"), *scope->slotId);
    }
    return v;
}

// The inverse of the scope part of entry(): the keys and the meaning of their absence must be kept
// in step between the two.
std::optional<GitScope> scopeOf(const QVariantMap &v)
{
    if (!v.contains(QStringLiteral("sid")))
        return std::nullopt;
    GitScope s{v.value(QStringLiteral("sid")).toString(), std::nullopt};
    if (v.contains(QStringLiteral("slot")))
        s.slotId = v.value(QStringLiteral("slot")).toLongLong();
    return s;
}

} // namespace

// Copes with branches not loaded yet: an absent value is treated as an empty object, which yields
// the fallback name, zero counts, no remote and no upstream.
BranchInfo branchInfo(const std::optional<QJsonObject> &branches, const QString &fallbackBranch)
{
    BranchInfo info;
    const QJsonObject b = branches.value_or(QJsonObject());
    const QJsonValue cur = b.value(QLatin1String("current"));
    // The fallback applies when "current" isn't a string. An empty string is kept as it is, and
    // sync shows it as "(no branch)".
    info.current = cur.isString() ? cur.toString() : fallbackBranch;
    const QJsonObject entry = currentEntry(b);
    info.ahead = coerceInt(entry.value(QLatin1String("ahead"))).value_or(0);
    info.behind = coerceInt(entry.value(QLatin1String("behind"))).value_or(0);
    // Having a remote and knowing its name are separate: any non-null "remote" counts as one, and
    // a value that isn't a string is then called "origin". The name is filled in even when
    // hasRemote is false, so test the flag first.
    info.hasRemote = b.contains(QLatin1String("remote")) && !b.value(QLatin1String("remote")).isNull();
    const QJsonValue remote = b.value(QLatin1String("remote"));
    info.remote = remote.isString() ? remote.toString() : QStringLiteral("origin");
    const QJsonValue up = entry.value(QLatin1String("upstream"));
    info.hasUpstream = up.isString() && !up.toString().isEmpty();
    return info;
}

BranchMenu::BranchMenu(AppController *app, const QString &fallbackBranch, QWidget *parent)
    : QWidget(parent), m_app(app), m_fallback(fallbackBranch)
{
    auto *face = new QWidget(this);
    auto *row = new QHBoxLayout(face);
    row->setContentsMargins(2, 0, 0, 0);
    row->setSpacing(6);
    auto *icon = new QLabel(face);
    icon->setObjectName(QStringLiteral("branchIcon"));
    m_name = new QLabel(face);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(uiFont(13, 600));
    m_name->setMinimumWidth(24);
    m_counts = new QLabel(face);
    m_counts->setTextFormat(Qt::PlainText);
    m_counts->setFont(uiFont(12));
    m_arrow = new QLabel(face);
    row->addWidget(icon);
    row->addWidget(m_name, 1);
    row->addWidget(m_counts);
    row->addWidget(m_arrow);

    m_button = new GlassDropdownButton(this);
    m_button->setChild(face);
    m_button->setMenuWidth(220);
    m_button->setItemHeight(32);
    m_button->setHasValue(false);
    m_button->setPadding({6, 4, 6, 4});
    m_button->setOnChanged([this](const QVariant &v) { choose(v); });
    TourKeys::chgBranch.attach(m_button);

    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_button);
    setFocusPolicy(Qt::StrongFocus);

    const auto restyle = [this, icon] {
        const Theme &t = theme();
        icon->setPixmap(Icons::pixmap(QStringLiteral("fork"), t.text, 16, devicePixelRatioF()));
        m_arrow->setPixmap(Icons::pixmap(QStringLiteral("expand_more"), t.hint, 18, devicePixelRatioF()));
        QPalette p = palette();
        p.setColor(QPalette::WindowText, t.text);
        m_name->setPalette(p);
        p.setColor(QPalette::WindowText, t.hint);
        m_counts->setPalette(p);
    };
    restyle();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, restyle);
    if (app)
        connect(app, &AppController::changed, this, [this](Changes what) {
            // This only filters the signals; sync decides by revision whether there is work. A
            // State or Session change therefore rebuilds nothing unless the git or settings
            // revision has moved too.
            if (what & (Change::Git | Change::Settings | Change::State | Change::Session))
                sync();
        });
    // Fills the face for the first time, so it has to come after the labels and the button it
    // writes to exist.
    sync();
}

void BranchMenu::keyPressEvent(QKeyEvent *e)
{
    // The widget itself takes the focus, so it opens the dropdown for these keys; others go on to
    // the base class.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space || e->key() == Qt::Key_Down) {
        m_button->showDropdown();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void BranchMenu::setFallbackBranch(const QString &branch)
{
    if (branch == m_fallback)
        return;
    m_fallback = branch;
    // The fallback isn't part of any revision, so sync would return early with the old name.
    // Setting the built revision to a value the counter doesn't reach in practice forces the
    // rebuild.
    m_builtGit = ~0ULL;
    sync();
}

QString BranchMenu::nameText() const { return m_fullName; }
// isHidden tells whether the label was hidden explicitly, so the text is also right before the
// window is shown, when isVisible would be false.
QString BranchMenu::countsText() const { return m_counts->isHidden() ? QString() : m_counts->text(); }
QList<GlassDropdownItem> BranchMenu::items() const { return m_button->items(); }

void BranchMenu::sync()
{
    if (!m_app)
        return;
    const Revisions &rev = m_app->revisions();
    // Settings count as well as git because the texts below are translated and have to be built
    // again when they change.
    if (rev.git == m_builtGit && rev.settings == m_builtSettings)
        return;
    m_builtGit = rev.git;
    m_builtSettings = rev.settings;

    const BranchInfo info = branchInfo(m_app->branches(), m_fallback);
    // Long names are cut so that the rest of the toolbar keeps its room; the tooltip has it whole.
    // The branch is named by git or an agent: drawn as a name (isolated, hidden characters shown).
    m_fullName = info.current.isEmpty() ? ::tr(QStringLiteral("(no branch)")) : info.current;
    const QFontMetrics fm(m_name->font());
    // The placeholder is our own text, not a branch name, so it skips the name treatment and is
    // elided plainly.
    const QString whole = info.current.isEmpty() ? m_fullName : shownName(m_fullName);
    m_name->setText(info.current.isEmpty() ? fm.elidedText(m_fullName, Qt::ElideMiddle, maxNameWidth)
                                           : elidedName(m_fullName, fm, maxNameWidth, Qt::ElideMiddle));
    // The comparison is with the whole name as drawn, so a tooltip appears only when the label
    // differs from it, as after a cut.
    m_name->setToolTip(whole == m_name->text() ? QString() : plainToolTip(whole));
    const QString counts = aheadBehindText(info.ahead, info.behind);
    // Counts take precedence; "not pushed" needs a remote and a current branch without upstream.
    // In every other case the label is hidden so that it takes no room.
    if (!counts.isEmpty()) {
        m_counts->setText(counts);
        m_counts->setToolTip(::tr(QStringLiteral("{a} commit(s) to push, {b} to pull"),
                                  {{QStringLiteral("a"), info.ahead}, {QStringLiteral("b"), info.behind}}));
        m_counts->setHidden(false);
    } else if (info.hasRemote && !info.hasUpstream) {
        m_counts->setText(::tr(QStringLiteral("not pushed")));
        m_counts->setToolTip({});
        m_counts->setHidden(false);
    } else {
        m_counts->clear();
        m_counts->setHidden(true);
    }
    m_button->setToolTip(::tr(QStringLiteral("Branch")));

    const std::optional<GitScope> scope = GitScope::current(m_app);
    const bool workspace = m_app->gitSlotId().has_value();
    QList<GlassDropdownItem> items;
    // With a slot selected the menu has just Pull and Push: no switching and no new branch. Pull
    // is then the first item, hence its divider depends on the same flag.
    if (!workspace) {
        const QJsonObject b = m_app->branches().value_or(QJsonObject());
        for (const QJsonValue &v : b.value(QLatin1String("branches")).toArray()) {
            if (!v.isObject())
                continue;
            const QJsonObject e = v.toObject();
            const bool current = coerceBool(e.value(QLatin1String("current")));
            const QString name = nameOf(e.value(QLatin1String("name")));
            GlassDropdownItem it;
            // The value keeps the raw name, which is what git is given; the label holds the
            // version prepared for display.
            it.value = entry(QStringLiteral("switch"), scope, name);
            it.label = inlineName(name);
            it.icon = current ? QStringLiteral("check") : QStringLiteral("fork");
            it.enabled = !current;
            items.append(it);
        }
        GlassDropdownItem add;
        add.value = entry(QStringLiteral("new"), scope);
        add.label = ::tr(QStringLiteral("New branch…"));
        add.icon = QStringLiteral("add");
        items.append(add);
    }
    GlassDropdownItem pull;
    pull.value = entry(QStringLiteral("pull"), scope);
    pull.label = ::tr(QStringLiteral("Pull (fast-forward only)"));
    pull.icon = QStringLiteral("download");
    pull.enabled = info.hasUpstream;
    pull.divider = !workspace;
    items.append(pull);
    GlassDropdownItem push;
    push.value = entry(QStringLiteral("push"), scope, info.current);
    push.label = ::tr(QStringLiteral("Push"));
    push.icon = QStringLiteral("upload");
    push.enabled = info.hasRemote;
    items.append(push);
    m_button->setItems(items);
    // A sync can arrive while an action is running, and must not enable the button early.
    m_button->setEnabledFlag(!m_busy);
}

void BranchMenu::choose(const QVariant &value)
{
    const QVariantMap v = value.toMap();
    const QString action = v.value(QStringLiteral("action")).toString();
    const QString name = v.value(QStringLiteral("name")).toString();
    if (!m_app || m_busy)
        return;
    const std::optional<GitScope> scope = scopeOf(v);
    if (!scope) {
        m_app->toast(::tr(QStringLiteral("No session selected — pick one on the left or start a New Team")), ToastKind::Warn);
        return;
    }
    if (action == QLatin1String("switch")) {
        act(v, QStringLiteral("Switch branch"), QStringLiteral("switch"), {{QStringLiteral("branch"), name}});
    } else if (action == QLatin1String("new")) {
        // The dialog answers later, when this widget may be gone, so the callback holds a guarded
        // pointer and its own copy of the value map. A cancelled or blank answer does nothing; "
        // fix " creates "fix".
        QPointer<BranchMenu> self(this);
        promptDialog(this, QStringLiteral("Branch name"), scope->sessionId, ::tr(QStringLiteral("New branch")), {},
                     [self, v](const std::optional<QString> &typed) {
                         if (self && typed && !typed->trimmed().isEmpty())
                             self->act(v, QStringLiteral("New branch"), QStringLiteral("branch"),
                                       {{QStringLiteral("name"), typed->trimmed()}});
                     });
    } else if (action == QLatin1String("pull")) {
        act(v, QStringLiteral("Pull"), QStringLiteral("pull"), {});
    } else if (action == QLatin1String("push")) {
        // The branch name from the menu entry serves the question alone: the push request carries
        // no name, just the scope.
        const BranchInfo info = branchInfo(m_app->branches(), m_fallback);
        QPointer<BranchMenu> self(this);
        ConfirmOptions opts;
        opts.sid = scope->sessionId;
        confirmDialog(this, QStringLiteral("Push"),
                      ::tr(QStringLiteral("Its commits are sent to {remote}."), {{QStringLiteral("remote"), inlineName(info.remote)}}),
                      ::tr(QStringLiteral("Push {branch}?"), {{QStringLiteral("branch"), inlineName(name)}}), opts,
                      [self, v](bool ok) {
                          if (self && ok)
                              self->act(v, QStringLiteral("Push"), QStringLiteral("push"), {});
                      });
    }
}

void BranchMenu::act(const QVariantMap &captured, const QString &label, const QString &path, const QJsonObject &extra)
{
    const std::optional<GitScope> scope = scopeOf(captured);
    if (!m_app || !scope)
        return;
    // Every value in extra is checked as a name: a switch to "main" checks ["main"], while pull
    // and push have none. Anything added to extra later will pass through this check too.
    QStringList names;
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        names.append(it.value().toString());
    // Has to come before m_busy is set: a refusal here returns without a callback, and the button
    // would stay disabled.
    if (!GitActions::namesSafe(m_app, names, label))
        return;
    m_busy = true;
    m_button->setEnabledFlag(false);
    QPointer<BranchMenu> self(this);
    QPointer<AppController> app = m_app;
    const bool push = path == QLatin1String("push");
    GitActions::run(m_app, *scope, label, path, extra, [self, app, push](const std::optional<QJsonValue> &answer) {
        // The reload depends on the app alone, so a finished action refreshes the data even if
        // this widget was destroyed meanwhile. Without an answer there is no reload.
        if (answer && app)
            GitActions::reloadAfter(app, push);
        if (self) {
            // Runs with or without an answer, so a failed action also frees the menu. Nothing else
            // resets m_busy.
            self->m_busy = false;
            self->m_button->setEnabledFlag(true);
        }
    });
}
