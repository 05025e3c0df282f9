/*
 * Shows nothing, a create button or a chip, depending on the branch and pull-request data the
 * controller holds, and runs the form that creates a pull request. Controller and theme changes
 * lead to sync, which rebuilds the one child widget and records what is shown; press then acts on
 * that record, opening either the address or the form. The form's three steps, build, submit and
 * closed, run at different times and share their state through shared pointers. A successful
 * submit ends with a reload of the git data, from which a later sync draws the control again.
 */
#include "ui/work/changes/pr_button.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"
#include "ui/work/changes/changes_logic.h"
#include "ui/work/changes/git_action.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The chip of an existing pull request: merge icon and label in the state's colour.
class PrChip : public TapSurface
{
public:
    PrChip(const QString &text, const QColor &color, std::function<void()> onTap, QWidget *parent)
        : TapSurface(std::move(onTap), parent), m_text(text), m_color(color)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override
    {
        // The extra 42 pixels are a 10 margin, the 16 icon, a 6 gap and a 10 margin, so a label
        // 100 wide gives a chip of 142 by 26. paintEvent starts the text at 32 (10 + 16 + 6);
        // change both together.
        return {QFontMetrics(uiFont(12, 600)).horizontalAdvance(m_text) + 16 + 6 + 20, 26};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel outline on whole pixels and keeps it inside the
        // widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(withAlpha(m_color, 0.45), 1));
        p.setBrush(withAlpha(m_color, m_hover || hasFocus() ? 0.18 : 0.1));
        p.drawRoundedRect(r, 13, 13);
        p.drawPixmap(QPointF(10, (height() - 16) / 2.0),
                     Icons::pixmap(QStringLiteral("merge"), m_color, 16, devicePixelRatioF()));
        p.setPen(PillBadge::readable(m_color, themeIsDark()));
        p.setFont(uiFont(12, 600));
        p.drawText(QRectF(32, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && m_onTap) {
            m_onTap();
            return;
        }
        // Other keys, and the three above when there is no tap handler, keep the base class's
        // behaviour.
        TapSurface::keyPressEvent(e);
    }

private:
    QString m_text;
    QColor m_color;
};

} // namespace

PrButton::PrButton(AppController *app, bool compact, QWidget *parent) : QWidget(parent), m_app(app), m_compact(compact)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    TourKeys::chgPr.attach(this);
    if (app)
        connect(app, &AppController::changed, this, [this](Changes what) {
            // These changes arrive often, so sync is not forced and returns early when its
            // signature is the same.
            if (what & (Change::Git | Change::Settings | Change::State | Change::Session))
                sync();
        });
    // Colours are not part of the signature, and the chip keeps the colour it was built with, so a
    // theme change has to force the rebuild.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { sync(true); });
    sync(true);
}

void PrButton::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    sync(true);
}

// Replaces the content instead of editing it, so labels, tooltip, address and shown state come
// from the same data. Without force, nothing happens while the signature is unchanged, which keeps
// focus and hover on the existing widget during repeated updates.
void PrButton::sync(bool force)
{
    if (!m_app)
        return;
    const auto &branches = m_app->branches();
    const auto &pr = m_app->pr();
    const bool workspace = m_app->gitSlotId().has_value();
    // Holds the inputs that decide the content: both JSON objects, workspace or main folder,
    // compact or not, and the language. A new input that affects the look must be added here, or
    // its change will not be drawn.
    const QString signature = QString::fromUtf8(QJsonDocument(branches.value_or(QJsonObject())).toJson(QJsonDocument::Compact))
                              + QString::fromUtf8(QJsonDocument(pr.value_or(QJsonObject())).toJson(QJsonDocument::Compact))
                              + (workspace ? QStringLiteral("w") : QStringLiteral("m")) + (m_compact ? QStringLiteral("c") : QString())
                              + appLang();
    if (!force && signature == m_signature)
        return;
    m_signature = signature;
    // Deleting the widget also takes it out of the layout. The fields are cleared with it so that
    // no old label or address outlives it.
    delete m_content;
    m_content = nullptr;
    m_label.clear();
    m_tooltip.clear();
    m_url.clear();

    // Without branch data or a remote there is nowhere to push, so the control shrinks to zero
    // size and leaves no gap in the toolbar.
    if (!branches || !branches->contains(QLatin1String("remote")) || branches->value(QLatin1String("remote")).isNull()) {
        m_shown = Shown::Nothing;
        setFixedSize(0, 0);
        return;
    }
    // Undoes the fixed zero size of the empty state, which set both minimum and maximum; otherwise
    // the new content would stay invisible.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QPointer<PrButton> self(this);
    const auto onPress = [self] {
        if (self)
            self->press();
    };
    // A pull request counts as existing only when its url is a string, because the chip's press
    // needs an address.
    if (!pr || !pr->value(QLatin1String("url")).isString()) {
        m_shown = Shown::Create;
        m_label = workspace ? ::tr(QStringLiteral("Push & create PR")) : ::tr(QStringLiteral("Create PR"));
        AppButton *b;
        if (m_compact) {
            // The compact button has no text, so the tooltip and the accessible name are what
            // carry the label.
            b = new AppButton(QString(), [] { return AppButtons::themeText(); }, this);
            b->setToolTip(m_label);
        } else {
            b = new AppButton(m_label, [] {
                ButtonStyle s = AppButtons::themeOutlined();
                s.fontSize = 13;
                s.padding = {10, 5, 10, 5};
                return s;
            }, this);
        }
        b->setIconName(QStringLiteral("merge"));
        b->setAccessibleName(m_label);
        connect(b, &QAbstractButton::clicked, this, onPress);
        m_content = b;
    } else {
        m_shown = Shown::Chip;
        const QJsonObject p = *pr;
        m_url = p.value(QLatin1String("url")).toString();
        const QString state = p.value(QLatin1String("state")).toString();
        const QJsonValue num = p.value(QLatin1String("number"));
        // Goes through an integer because QString::number on a double keeps six digits: 1234567
        // would read "1.23457e+06". A number sent as a string is used as it stands.
        const QString number = num.isDouble() ? QString::number(qint64(num.toDouble())) : num.toString();
        m_chipColor = state == QLatin1String("MERGED") ? StatusColor::purple() : StatusColor::green();
        m_label = (m_compact ? QStringLiteral("#") : QStringLiteral("PR #")) + number;
        // For number 42, a draft in state "OPEN", the untranslated label is "PR #42 · draft ·
        // open", or "#42 · draft · open" when compact.
        if (coerceBool(p.value(QLatin1String("isDraft"))))
            m_label += QStringLiteral(" · ") + ::tr(QStringLiteral("draft"));
        if (!state.isEmpty())
            m_label += QStringLiteral(" · ") + ::tr(state.toLower());
        const QJsonValue title = p.value(QLatin1String("title"));
        m_tooltip = (title.isString() ? title.toString() : QString()) + QLatin1Char('\n') + m_url;
        auto *chip = new PrChip(m_label, m_chipColor, onPress, this);
        // Plain text: the title comes from the backend.
        chip->setToolTip(plainToolTip(m_tooltip));
        chip->setAccessibleName(m_label);
        m_content = chip;
    }
    m_row->addWidget(m_content);
    m_row->addSpacing(4);
    m_content->show();
}

// Follows the state stored by the last sync, not fresh data, so a press does what the visible
// control offers.
void PrButton::press()
{
    if (!m_app)
        return;
    if (m_shown == Shown::Chip) {
        GitActions::openWebAddress(m_app, m_url);
        return;
    }
    if (m_shown != Shown::Create)
        return;
    // The form opens only if the branch data reports gh; otherwise the person learns what to
    // install before filling anything in.
    if (coerceBool(m_app->branches().value_or(QJsonObject()).value(QLatin1String("gh"))))
        createPrDialog(this, m_app);
    else
        m_app->toast(::tr(QStringLiteral("Creating a pull request needs the GitHub CLI: install gh and run gh auth login")),
                     ToastKind::Warn);
}

// Returns null when there is no controller or no session. Branches, targets and scope are read
// once here, so later polls do not alter an open form.
FormDialog *createPrDialog(QWidget *context, AppController *app)
{
    if (!app)
        return nullptr;
    const std::optional<GitScope> scope = GitScope::current(app);
    if (!scope) {
        app->toast(::tr(QStringLiteral("No session selected — pick one on the left or start a New Team")), ToastKind::Warn);
        return nullptr;
    }
    const QJsonObject branches = app->branches().value_or(QJsonObject());
    std::optional<Slot> slot;
    if (scope->slotId && app->state())
        slot = app->state()->slotById(scope->slotId);
    const QJsonValue cur = branches.value(QLatin1String("current"));
    const QString current = cur.isString() ? cur.toString() : QString();
    const PrTargets targets = prTargets(branches);
    const QJsonValue remoteValue = branches.value(QLatin1String("remote"));
    const QString remote = remoteValue.isString() ? remoteValue.toString() : QStringLiteral("origin");
    // Needs a slot that was found in the state. It prefills the title and picks the note and the
    // button text; the slot_id in the request comes from the captured scope instead.
    const bool agent = slot.has_value();

    struct Fields {
        QLineEdit *title = nullptr;
        QPlainTextEdit *body = nullptr;
        QCheckBox *draft = nullptr;
        QString base;
    };
    // build fills in the widgets and submit reads them after this function has returned, so both
    // lambdas hold the same shared object.
    auto fields = std::make_shared<Fields>();
    // Preset so that leaving the picker untouched sends the base it displays.
    fields->base = targets.base;

    FormOptions opts;
    opts.sub = inlineName(current) + QStringLiteral(" → ") + inlineName(remote);
    const FormBuilder build = [=](FormDialog *d) -> QWidget * {
        auto *form = new QWidget(d);
        auto *v = new QVBoxLayout(form);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        fields->title = dec(new QLineEdit(form));
        if (agent)
            // The title is the person's to edit and send, so it holds what is seen: the whole name
            // with its hidden and reordering characters written out, and no isolation marks or cut,
            // which would travel into the pull request.
            fields->title->setText(::tr(QStringLiteral("Work of {name}"), {{QStringLiteral("name"), visibleControls(slot->name())}}));
        v->addWidget(new FieldRow(QStringLiteral("Title"), fields->title, {}, form));
        fields->body = dec(new QPlainTextEdit(form), QStringLiteral("optional"));
        fields->body->setTabChangesFocus(true);
        QPlainTextEdit *bodyEdit = fields->body;
        // Sized once by hand, since textChanged does not fire for the initial empty text.
        fitLines(bodyEdit, 4, 10);
        QObject::connect(bodyEdit, &QPlainTextEdit::textChanged, bodyEdit, [bodyEdit] { fitLines(bodyEdit, 4, 10); });
        v->addWidget(new FieldRow(QStringLiteral("Description"), fields->body, {}, form));
        QWidget *into;
        if (!targets.targets.isEmpty()) {
            QList<PickItem> items;
            for (const QString &t : targets.targets)
                items.append({t, inlineName(t)});
            // A weak reference, so the picker's callback does not keep the shared fields alive by
            // itself.
            std::weak_ptr<Fields> weak = fields;
            into = boxed(new Pick(targets.base, items, [weak](const QVariant &chosen) {
                             // An invalid choice is ignored and the former base stays.
                             if (auto f = weak.lock(); f && chosen.isValid())
                                 f->base = chosen.toString();
                         }),
                         form);
        } else {
            auto *l = new QLabel(::tr(QStringLiteral("the repository's default branch")), form);
            l->setTextFormat(Qt::PlainText);
            into = l;
        }
        v->addWidget(new FieldRow(QStringLiteral("Merge into"), into, {}, form));
        fields->draft = new QCheckBox(::tr(QStringLiteral("Draft pull request")), form);
        fields->draft->setFont(uiFont(13));
        v->addWidget(fields->draft);
        v->addSpacing(8);
        const QString note = agent
            ? ::tr(QStringLiteral("The agent's uncommitted work is committed to its branch {branch}, pushed, and a pull request is opened on GitHub."),
                   {{QStringLiteral("branch"), inlineName(current)}})
            : ::tr(QStringLiteral("The branch {branch} is pushed and a pull request is opened on GitHub. Uncommitted changes are not included: commit them first."),
                   {{QStringLiteral("branch"), inlineName(current)}});
        auto *hint = new QLabel(note, form);
        // A branch name is part of this text and must not be taken for markup.
        hint->setTextFormat(Qt::PlainText);
        hint->setWordWrap(true);
        hint->setFont(uiFont(12));
        // Reads the theme on each call, so the same lambda serves for the first colouring and for
        // theme changes. The label is the connection's context, which ends the connection when the
        // label is destroyed.
        const auto hintColour = [hint] {
            QPalette p = hint->palette();
            p.setColor(QPalette::WindowText, theme().hint);
            hint->setPalette(p);
        };
        hintColour();
        QObject::connect(&ThemeManager::instance(), &ThemeManager::changed, hint, hintColour);
        v->addWidget(hint);
        fields->title->setFocus();
        return form;
    };

    // The controller may go away while the form is open, so submit and closed test this guard
    // before using it.
    QPointer<AppController> guard(app);
    const GitScope captured = *scope;
    // Carries the new pull request's address from the server's answer to closed.
    auto url = std::make_shared<QString>();
    const auto submit = [guard, fields, captured, url](FormReply reply) {
        if (!guard) {
            reply.reject(QStringLiteral("Dashboard server unreachable"));
            return;
        }
        // Spaces around the title are dropped: "  Fix  " is sent as "Fix", and a title of spaces
        // alone is rejected as empty.
        const QString title = fields->title ? fields->title->text().trimmed() : QString();
        if (title.isEmpty()) {
            reply.reject(QStringLiteral("A title is required"));
            return;
        }
        // Compared at submit time, because the person can switch folders while the form is open.
        // Having no session now also counts as different.
        if (GitScope::current(guard) != captured) {
            reply.reject(QStringLiteral("The session or the folder shown has changed; nothing was sent."));
            return;
        }
        QJsonObject body = captured.body();
        body.insert(QStringLiteral("title"), title);
        body.insert(QStringLiteral("body"), fields->body ? fields->body->toPlainText() : QString());
        // An empty base is left out of the request instead of being sent as an empty string.
        if (!fields->base.isEmpty())
            body.insert(QStringLiteral("base"), fields->base);
        body.insert(QStringLiteral("draft"), fields->draft && fields->draft->isChecked());
        // The answer comes later, so the callback owns copies of reply and url. It ends in either
        // reject or accept, so the form always hears the outcome.
        guard->post(QStringLiteral("git/pr"), body, [reply, url](const ActionResult &r) {
            if (!r.ok) {
                reply.reject(r.error);
                return;
            }
            // Stored before accept, since closed reads it. An answer without a url still counts as
            // success.
            if (r.value.isObject() && r.value.toObject().value(QLatin1String("url")).isString())
                *url = r.value.toObject().value(QLatin1String("url")).toString();
            reply.accept();
        });
    };
    const auto closed = [guard, url](bool ok) {
        if (!ok || !guard)
            return;
        guard->toast(::tr(QStringLiteral("Pull request created")), ToastKind::Ok);
        // Passing true reloads the pull request as well as the status and branches, which the chip
        // needs in order to appear.
        GitActions::reloadAfter(guard, true);
        if (!url->isEmpty())
            GitActions::openWebAddress(guard, *url);
    };
    return formDialog(context, build, submit, QStringLiteral("Create PR"),
                      agent ? QStringLiteral("Push & create PR") : QStringLiteral("Create PR"), opts, closed);
}
