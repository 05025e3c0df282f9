/*
 * Builds the page that lists prerequisites and agent tools, and keeps it in step with the setup
 * model. The constructor lays out a fixed frame with empty labels; sync() then fills in all texts,
 * fonts and colours and may be called at any time. While the model has no tool list, only a
 * progress bar or an error note shows. Once it has one, syncPrerequisites() rebuilds its rows when
 * their key changes, and syncCards() reuses cards by tool id so that they keep their own state.
 */
#include "ui/setup/wizard/agents_page.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/icons.h"
#include "ui/kit/spaced_label.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/setup/status/command_block.h"
#include "ui/setup/status/setup_agent_card.h"
#include "ui/setup/status/setup_labels.h"
#include "ui/setup/status/setup_model.h"
#include "ui/setup/status/setup_texts.h"
#include "ui/setup/wizard/wizard_rules.h"
#include "ui/services/shell_services.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// A prerequisite program: green with a tick when installed, amber with a download icon when not.
class PrereqChip : public QWidget {
public:
    // The name is painted rather than held by a label, so it is also set as the accessible name
    // for screen readers. The fixed size policy makes the layout use sizeHint() exactly.
    PrereqChip(const QString &name, bool installed, QWidget *parent)
        : QWidget(parent), m_name(name), m_installed(installed)
    {
        setAccessibleName(name);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    bool installed() const { return m_installed; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(uiFont(12, 600));
        // The text starts at x = 30: 10 px of padding, a 16 px icon and a gap of 4. For a name 60
        // px wide the chip is 104 px wide, and paintEvent() gives the text 104 - 38 = 66 px,
        // ending 8 px before the right edge. Change these numbers together with those in
        // paintEvent().
        return {fm.horizontalAdvance(m_name) + 44, 26};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = m_installed ? StatusColor::green() : StatusColor::amber();
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(withAlpha(c, 0.5), 1));
        p.setBrush(withAlpha(c, 0.08));
        // Half the height as radius gives fully round ends: at 26 px the inset rectangle is 25
        // high and the radius 12.5.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.drawPixmap(10, 5, Icons::pixmap(m_installed ? QStringLiteral("check") : QStringLiteral("download"), c, 16,
                                          devicePixelRatioF()));
        p.setFont(uiFont(12, 600));
        p.setPen(c);
        p.drawText(QRectF(30, 0, width() - 38, height()), Qt::AlignVCenter | Qt::AlignLeft, m_name);
    }

private:
    QString m_name;
    bool m_installed;
};

// The "{n} ready" chip: accent border, fully rounded.
class ReadyChip : public QLabel {
public:
    explicit ReadyChip(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setContentsMargins(12, 4, 12, 4);
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(theme().accent, 1));
        p.setBrush(withAlpha(theme().accent, 0.08));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        // QLabel opens its own painter on this widget, and a widget can have only one active
        // painter at a time. The chip's shape is therefore finished first, and the label's text
        // lands on top of it.
        p.end();
        QLabel::paintEvent(e);
    }
};

} // namespace

// The model must not be null, since it is used right away; the app may be, and then the button for
// a model API does nothing.
AgentsPage::AgentsPage(SetupModel *model, AppController *app, QWidget *parent)
    : QWidget(parent), m_model(model), m_app(app)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);
    m_progress = new QProgressBar(this);
    // A range of 0 to 0 puts the bar in its busy mode, which shows activity without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    outer->addWidget(m_progress);
    m_note = plainLabel(this);
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outer->addWidget(m_note);

    m_content = new QWidget(this);
    auto *col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    outer->addWidget(m_content);
    outer->addStretch(1);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = plainLabel(m_content);
    m_subtitle = plainLabel(m_content);
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    head->addLayout(titles, 1);
    m_ready = new ReadyChip(m_content);
    head->addWidget(m_ready, 0, Qt::AlignVCenter);
    m_refresh = new AppButton(QString(), [] { return AppButtons::themeText(); }, m_content);
    m_refresh->setIconName(QStringLiteral("refresh"));
    m_refresh->setFixedSize(36, 36);
    head->addWidget(m_refresh, 0, Qt::AlignVCenter);
    col->addLayout(head);
    connect(m_refresh, &QAbstractButton::clicked, m_model, &SetupModel::refresh);

    m_needed = new QWidget(m_content);
    // Constructed with a parent, the layout installs itself on m_needed; syncPrerequisites()
    // fetches it again through layout().
    new FlowLayout(m_needed, 8, 6);
    col->addWidget(m_needed);
    m_prereqCommands = new QWidget(m_content);
    auto *cmds = new QVBoxLayout(m_prereqCommands);
    cmds->setContentsMargins(0, 0, 0, 0);
    cmds->setSpacing(6);
    col->addWidget(m_prereqCommands);

    // Builds one section and stores its title and subtitle labels at index i, where sync() fills
    // them from arrays in the same order. If cards is given, it receives an empty column for agent
    // cards; a null pointer leaves that column out.
    auto addSection = [&](int i, QVBoxLayout **cards) -> QWidget * {
        auto *box = new QWidget(m_content);
        auto *l = new QVBoxLayout(box);
        l->setContentsMargins(0, 10, 0, 0);
        l->setSpacing(4);
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        titleRow->addWidget(new Ornament(5, QColor(), 0, box), 0, Qt::AlignVCenter);
        m_sectionTitles[i] = plainLabel(box);
        titleRow->addWidget(m_sectionTitles[i], 1);
        l->addLayout(titleRow);
        m_sectionSubs[i] = new SpacedLabel(QString(), 1.5, box);
        m_sectionSubs[i]->setTextFormat(Qt::PlainText);
        m_sectionSubs[i]->setWordWrap(true);
        l->addWidget(m_sectionSubs[i]);
        l->addSpacing(8);
        if (cards) {
            *cards = new QVBoxLayout;
            (*cards)->setSpacing(8);
            l->addLayout(*cards);
        }
        col->addWidget(box);
        return box;
    };
    addSection(0, &m_coreCards);
    addSection(1, &m_moreCards);
    auto *apiSection = addSection(2, nullptr);
    m_addApi = new AppButton(QString(), [] { return AppButtons::themeOutlined(); }, apiSection);
    m_addApi->setIconName(QStringLiteral("vpn_key"));
    auto *apiRow = new QHBoxLayout;
    apiRow->addWidget(m_addApi);
    apiRow->addStretch(1);
    // The cast holds because addSection() gives each box a QVBoxLayout as its top layout.
    static_cast<QVBoxLayout *>(apiSection->layout())->addLayout(apiRow);
    connect(m_addApi, &QAbstractButton::clicked, this, [this] {
        if (m_app)
            ShellServices::providersDialog(this, m_app);
    });
    sync();
}

// m_cardOrder holds an empty string as the border between the two sections. It is taken out here,
// so callers get tool ids only, main agents first.
QStringList AgentsPage::cardIds() const
{
    QStringList ids = m_cardOrder;
    ids.removeAll(QString());
    return ids;
}

// Three states exclude one another: no tools and no error shows the progress bar, no tools with an
// error shows the note, and a tool list shows the content. An error that comes while a list is
// held does not replace the content.
void AgentsPage::sync()
{
    const auto &tools = m_model->tools();
    m_progress->setVisible(!tools && !m_model->error());
    m_note->setVisible(!tools && m_model->error());
    tint(m_note, theme().hint);
    m_note->setText(!tools && m_model->error()
                        ? ::tr(QStringLiteral("Cannot reach the local backend yet: {e}"),
                               {{QStringLiteral("e"), *m_model->error()}})
                        : QString());
    m_content->setVisible(bool(tools));
    // Everything below dereferences the tool list, the two helper methods included.
    if (!tools)
        return;

    QFont title = AppFonts::title();
    setPixelSizeF(title, 22);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    m_title->setFont(title);
    m_title->setText(::tr(QStringLiteral("Connect your AIs")));
    m_subtitle->setFont(uiFont(13));
    tint(m_subtitle, theme().hint);
    m_subtitle->setText(
        ::tr(QStringLiteral("Set up any of them, in any order — one is enough to start. The page updates by itself.")));
    m_ready->setFont(uiFont(12, 600));
    tint(m_ready, theme().accent);
    m_ready->setText(::tr(QStringLiteral("{n} ready"),
                          {{QStringLiteral("n"), WizardRules::readyCount(*tools, m_model->tests())}}));
    m_refresh->setToolTip(::tr(QStringLiteral("Check again")));
    m_refresh->setAccessibleName(m_refresh->toolTip());
    m_refresh->setBusy(m_model->loading());
    // While loading, the icon is cleared to leave the button to its busy display.
    m_refresh->setIconName(m_model->loading() ? QString() : QStringLiteral("refresh"));
    // Qt takes the keyboard focus away from a widget that is disabled, and this button is usually
    // focused when it has just been clicked.
    setEnabledKeepingFocus(m_refresh, !m_model->loading(), this);

    // These are the source texts; they are translated in the loop below, so a changed language
    // takes effect at the next sync.
    const QString sectionTitles[3] = {QStringLiteral("Main agents"), QStringLiteral("More agent CLIs"),
                                      QStringLiteral("No CLI at all? Use a model API")};
    const QString sectionSubs[3] = {
        QStringLiteral("Each runs on your own subscription — a plan you may already have."),
        QStringLiteral("Signed in on this computer like the others; many have free tiers or work with an API key."),
        QStringLiteral("DeepSeek, Qwen, Kimi, GLM, MiniMax, Doubao or any OpenAI-compatible service: paste an API "
                       "key and agents run on it.")};
    QFont sectionFont = AppFonts::title();
    setPixelSizeF(sectionFont, 15);
    sectionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    for (int i = 0; i < 3; ++i) {
        m_sectionTitles[i]->setFont(sectionFont);
        m_sectionTitles[i]->setText(::tr(sectionTitles[i]));
        m_sectionSubs[i]->setFont(uiFont(12));
        tint(m_sectionSubs[i], theme().hint);
        m_sectionSubs[i]->setText(::tr(sectionSubs[i]));
    }
    m_addApi->setText(::tr(QStringLiteral("Add a model API…")));
    syncPrerequisites();
    syncCards();
}

// Rebuilding deletes and recreates widgets, which would lose focus and text selection if it ran at
// every refresh. A key made of the displayed values decides whether it is needed.
void AgentsPage::syncPrerequisites()
{
    const QList<SetupTool> prereqs = WizardRules::group(*m_model->tools(), QStringLiteral("prerequisite"));
    // The line and the commands are re-formed only when what they show changed.
    QStringList keyParts{appLang(), SetupTexts::terminalHint()};
    for (const SetupTool &t : prereqs)
        keyParts << t.id << t.name << (t.installed ? QStringLiteral("1") : QStringLiteral("0")) << t.install;
    // The control character keeps neighbouring parts apart: without a separator, "ab" followed by
    // "c" would give the same key as "a" followed by "bc". It also means the key is never empty,
    // so the first call, with m_prereqKey still empty, always builds the rows.
    const QString key = keyParts.join(QChar(0x1f));
    if (key == m_prereqKey)
        return;
    m_prereqKey = key;
    // This has to come before the deletions below, as the focus may be inside a command block that
    // is about to go.
    parkFocus(m_prereqCommands, this);
    auto *flow = m_needed->layout();
    // takeAt() hands over the layout item but not its widget, so both are deleted. Index 0 is
    // taken each time because the remaining items move up, until null ends the loop.
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The loop above deleted the previous label, so the member is pointed at a new one; the same
    // goes for m_terminalHint.
    m_neededLabel = plainLabel(m_needed);
    m_neededLabel->setFont(uiFont(12.5));
    tint(m_neededLabel, theme().hint);
    m_neededLabel->setText(::tr(QStringLiteral("Needed first:")));
    flow->addWidget(m_neededLabel);
    m_neededLabel->show();
    for (const SetupTool &t : prereqs)
        flow->addWidget(new PrereqChip(t.name, t.installed, m_needed));
    m_terminalHint = plainLabel(m_needed);
    m_terminalHint->setFont(uiFont(12));
    tint(m_terminalHint, theme().hint);
    m_terminalHint->setText(SetupTexts::terminalHint());
    flow->addWidget(m_terminalHint);
    // Widgets added to a parent that is already visible are not shown at once; showing them here
    // makes the row complete in this pass.
    for (QWidget *w : m_needed->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        w->show();

    auto *cmds = m_prereqCommands->layout();
    while (QLayoutItem *item = cmds->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Only missing programs contribute, with one block per command: two missing programs with one
    // and two commands give three blocks.
    for (const SetupTool &t : prereqs)
        if (!t.installed)
            for (const QString &command : t.install)
                cmds->addWidget(new CommandBlock(command, m_prereqCommands));
    for (QWidget *w : m_prereqCommands->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        w->show();
    // A hidden widget takes no space in a box layout, so without commands the column also saves
    // the spacing around this one.
    m_prereqCommands->setVisible(cmds->count() > 0);
}

// Works in two stages: the set and order of cards are rebuilt only if the ids changed, then each
// card updates itself in any case. With a and b as main agents and c as a further one, the order
// is "a", "b", "", "c".
void AgentsPage::syncCards()
{
    const QList<SetupTool> core = WizardRules::group(*m_model->tools(), QStringLiteral("core"));
    const QList<SetupTool> more = WizardRules::group(*m_model->tools(), QStringLiteral("more"));
    QStringList order;
    for (const SetupTool &t : core)
        order.append(t.id);
    order.append(QString());   // the border between the two sections
    for (const SetupTool &t : more)
        order.append(t.id);
    if (order != m_cardOrder) {
        // Cards of tools still listed are kept (with their expanded flag) and moved.
        QHash<QString, SetupAgentCard *> kept;
        for (auto it = m_cards.begin(); it != m_cards.end(); ++it) {
            // The order always contains the empty border string, so contains() alone would also
            // accept an empty key.
            if (order.contains(it.key()) && !it.key().isEmpty()) {
                kept.insert(it.key(), it.value());
            } else {
                // The focus is moved while the card still exists; deleting the card then also
                // removes it from its layout.
                parkFocus(it.value(), this);
                delete it.value();
            }
        }
        // Replaced before the loop below, which looks cards up here and must not find a deleted
        // one.
        m_cards = kept;
        QVBoxLayout *into = m_coreCards;
        for (const QString &id : order) {
            if (id.isEmpty()) {
                into = m_moreCards;
                continue;
            }
            // Gives null for an id without a card, which is then created. Its first parent is only
            // temporary: adding it to a layout moves it into that section's box.
            SetupAgentCard *card = m_cards.value(id);
            if (!card) {
                card = new SetupAgentCard(m_model, id, m_content);
                m_cards.insert(id, card);
            }
            // A card may sit in either column, and removing it from the one that does not hold it
            // has no effect. Since each card is taken out and appended again in turn, both columns
            // end up in the new order.
            m_coreCards->removeWidget(card);
            m_moreCards->removeWidget(card);
            into->addWidget(card);
            card->show();
        }
        m_cardOrder = order;
    }
    // Runs even when the order is unchanged, because a tool's status can change while the list of
    // ids stays the same.
    for (SetupAgentCard *card : std::as_const(m_cards))
        card->sync();
}
