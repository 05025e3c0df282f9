/*
 * Shows one agent tool as a card with a clickable header and a body of setup steps, both filled
 * from the SetupModel by the tool's id. sync() is the single refresh: it runs at construction, on
 * a theme change and on expanding or collapsing, and since the card does not subscribe to the
 * model here, its owner has to call it when the model changes. It updates the header and, if the
 * card is expanded, goes on to syncSteps(), which keeps or rebuilds the step rows and lets each
 * one run syncAction(). The test buttons only start a test in the model; the outcome appears with
 * a later sync().
 */
#include "ui/setup/status/setup_agent_card.h"

#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/icons.h"
#include "ui/kit/spaced_label.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/setup/status/command_block.h"
#include "ui/setup/status/elided_text.h"
#include "ui/setup/status/setup_labels.h"
#include "ui/setup/status/setup_model.h"
#include "ui/setup/status/setup_texts.h"
#include "ui/setup/status/status_seal.h"
#include "ui/setup/status/style_setup.h"
#include "ui/setup/status/test_result_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The header's chevron: points down when collapsed, up when expanded.
class Chevron : public QWidget {
public:
    explicit Chevron(QWidget *parent) : QWidget(parent), m_turn(this, 0) { setFixedSize(20, 20); }
    void setUp(bool up)
    {
        // sync() calls this on each refresh; returning early for an unchanged state keeps a
        // running turn from being started again.
        if (up == m_up)
            return;
        m_up = up;
        m_turn.animateTo(up ? 1 : 0, 180);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The origin moves to the centre and back, so the icon turns on the spot: at a value of
        // 0.5 it stands at 90 degrees. Without the shifts it would swing round the top left
        // corner.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(180 * m_turn.value());
        p.translate(-width() / 2.0, -height() / 2.0);
        p.drawPixmap(0, 0, Icons::pixmap(QStringLiteral("expand_more"), theme().hint, 20, devicePixelRatioF()));
    }

private:
    bool m_up = false;
    AnimatedValue m_turn;   // half a turn when expanded
};

// A one-pixel rule in the theme's divider colour.
class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), theme().border);
    }
};

// The step's circle: its number, or a tick on an accent fill once done.
class StepCircle : public QWidget {
public:
    StepCircle(int number, bool done, QWidget *parent) : QWidget(parent), m_number(number), m_done(done)
    {
        setFixedSize(26, 26);
        // Number and tick are only painted, so this name is what a screen reader has to go by.
        setAccessibleName(done ? QStringLiteral("done") : QString::number(number));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half of the 1 px outline lies outside the ellipse's path; the inset of 0.6 keeps it
        // within the 26 px square.
        const QRectF r = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
        p.setPen(QPen(theme().accent, 1));
        p.setBrush(m_done ? QBrush(theme().accent) : QBrush(Qt::NoBrush));
        p.drawEllipse(r);
        if (m_done) {
            // Centres the 16 px tick: (26 - 16) / 2 = 5.
            p.drawPixmap(QRectF(5, 5, 16, 16).toRect(),
                         Icons::pixmap(QStringLiteral("check"), theme().surface, 16, devicePixelRatioF()));
            return;
        }
        p.setPen(theme().accent);
        p.setFont(uiFont(12.5, 600));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
    bool m_done;
};

} // namespace

// The card does not own the model, which must outlive it. The widgets are made without texts, and
// the sync() at the end fills them, so it has to stay after their creation.
SetupAgentCard::SetupAgentCard(SetupModel *model, const QString &id, QWidget *parent)
    : QWidget(parent), m_model(model), m_id(id)
{
    auto *outer = new QVBoxLayout(this);
    // Leaves a pixel on each side for the outline that paintEvent() draws.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    auto *headContent = new QWidget;
    auto *head = new QHBoxLayout(headContent);
    head->setContentsMargins(14, 12, 12, 12);
    head->setSpacing(10);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    m_name = plainLabel(headContent);
    m_vendor = plainLabel(headContent);
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_vendor);
    nameRow->addStretch(1);
    names->addLayout(nameRow);
    m_role = new ElidedText(headContent);
    names->addWidget(m_role);
    head->addLayout(names, 1);
    m_seal = new StatusSeal(headContent);
    head->addWidget(m_seal, 0, Qt::AlignVCenter);
    m_test = new AppButton(QString(), &SetupStyle::smallOutlined, headContent);
    head->addWidget(m_test, 0, Qt::AlignVCenter);
    auto *chevron = new Chevron(headContent);
    m_chevron = chevron;
    head->addWidget(chevron, 0, Qt::AlignVCenter);
    m_header = new HoverInk(headContent, [this] { toggle(); }, 10, this);
    outer->addWidget(m_header);
    connect(m_test, &QAbstractButton::clicked, this, [this] { m_model->test(m_id); });

    // Holds the result while the card is collapsed. Its bottom margin is 0 as long as it is empty,
    // so it adds no height; sync() sets 12 when a result goes in.
    m_headerResultSlot = new QVBoxLayout;
    m_headerResultSlot->setContentsMargins(14, 0, 14, 0);
    outer->addLayout(m_headerResultSlot);

    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(14, 0, 14, 14);
    body->setSpacing(14);
    body->addWidget(new Divider(m_body));
    m_waiting = plainLabel(m_body);
    m_waiting->setWordWrap(true);
    body->addWidget(m_waiting);
    auto *steps = new QWidget(m_body);
    m_stepsLayout = new QVBoxLayout(steps);
    m_stepsLayout->setContentsMargins(0, 0, 0, 0);
    m_stepsLayout->setSpacing(16);
    body->addWidget(steps);
    auto *guideRow = new QHBoxLayout;
    m_guide = new AppButton(QString(), [] { return AppButtons::themeText(); }, m_body);
    m_guide->setIconName(QStringLiteral("open_in_new"));
    guideRow->addWidget(m_guide);
    guideRow->addStretch(1);
    body->addLayout(guideRow);
    outer->addWidget(m_body);
    connect(m_guide, &QAbstractButton::clicked, this, [this] {
        // The tool is looked up at the click, not captured, so the link is the one the model holds
        // at that time. Without a tool nothing happens.
        if (const auto tool = m_model->tool(m_id))
            SetupLinks::openDocs(tool->docs);
    });
    m_body->hide();

    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &SetupAgentCard::sync);
    sync();
}

void SetupAgentCard::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    // Has to come before sync() hides the body, because Qt takes the focus away from a widget that
    // gets hidden and would pick the next place for it.
    if (!expanded)
        parkFocus(m_body, m_header);
    m_expanded = expanded;
    sync();
}

// Works in place and can be repeated at any time. Without a tool, name, maker and role keep their
// last texts while seal, test button and guide are hidden; the body then tells the reason through
// syncSteps().
void SetupAgentCard::sync()
{
    const auto tool = m_model->tool(m_id);
    const auto test = m_model->testOf(m_id);
    if (tool) {
        // Fonts and tints are set on each run and not just once, since a theme change also arrives
        // here.
        m_name->setFont(uiFont(14, 600));
        m_name->setText(tool->name);
        m_vendor->setFont(uiFont(12));
        tint(m_vendor, theme().hint);
        // The maker is optional and read only when set. The two spaces part it from the name,
        // because the row has no spacing of its own.
        m_vendor->setText(tool->vendor ? QStringLiteral("  ") + *tool->vendor : QString());
        m_vendor->setVisible(bool(tool->vendor));
        m_role->setFont(uiFont(12));
        m_role->setColor(theme().hint);
        m_role->setText(::tr(tool->role));
        m_seal->setState(*tool, test);
        m_seal->show();
        const bool testing = m_model->testing(m_id);
        // Unlike the settings' list, the card offers a test also to a signed-out agent.
        m_test->setVisible(tool->installed && tool->agent());
        m_test->setText(testing ? ::tr(QStringLiteral("Testing…")) : ::tr(QStringLiteral("Test")));
        // Qt also takes the focus from a button that gets disabled; the header is named as the
        // place for it.
        setEnabledKeepingFocus(m_test, !testing, m_header);
        m_guide->setVisible(!tool->docs.isEmpty());
        m_guide->setText(::tr(QStringLiteral("Official guide")));
    } else {
        m_seal->hide();
        m_test->hide();
        m_guide->hide();
    }
    static_cast<Chevron *>(m_chevron)->setUp(m_expanded);
    m_header->setAccessibleName(m_name->text());

    // While expanded, the test step shows the result in its own row, so the box here is removed. A
    // box that already exists gets the new result instead of being replaced.
    const bool resultUnderHeader = !m_expanded && test;
    if (resultUnderHeader) {
        if (!m_headerResult) {
            m_headerResult = new TestResultBox(*test, this);
            m_headerResultSlot->addWidget(m_headerResult);
            m_headerResult->show();
            m_headerResultSlot->setContentsMargins(14, 0, 14, 12);
        } else {
            m_headerResult->setTest(*test);
        }
    } else if (m_headerResult) {
        // The focus moves off before the box is deleted. The pointer must be cleared as well, or
        // the next sync() would use a dead widget.
        parkFocus(m_headerResult, m_header);
        delete m_headerResult;
        m_headerResult = nullptr;
        m_headerResultSlot->setContentsMargins(14, 0, 14, 0);
    }
    m_body->setVisible(m_expanded);
    // A collapsed card leaves its rows as they are; they catch up on expanding, since
    // setExpanded() runs sync().
    if (m_expanded)
        syncSteps();
    // The outline's width and colour depend on m_expanded and the theme, and only a repaint shows
    // a change in them.
    update();
}

// With no tool the list of steps is empty, so old rows go away and the waiting line stands alone,
// with the model's error if it has one.
void SetupAgentCard::syncSteps()
{
    const auto tool = m_model->tool(m_id);
    m_waiting->setVisible(!tool);
    tint(m_waiting, theme().hint);
    if (!tool) {
        m_waiting->setText(m_model->error()
                               ? ::tr(QStringLiteral("Cannot reach the local backend yet: {e}"),
                                      {{QStringLiteral("e"), *m_model->error()}})
                               : ::tr(QStringLiteral("Checking…")));
    }
    const QList<ToolStep> steps = tool ? toolSteps(*tool, m_model->testOf(m_id)) : QList<ToolStep>();
    // One differing step is enough to rebuild all rows, for example when a step becomes done. The
    // last test is an input of toolSteps() too, so a new result can also lead here.
    if (steps != m_steps || m_stepRows.size() != steps.size()) {
        // The steps changed (installed, signed in, language): the rows are made anew. Steps
        // that stayed the same are not touched on a refresh, so a selection in them survives.
        parkFocus(m_body, m_header);
        // Deleting a row takes it out of the layout and destroys its command blocks; their pending
        // "Copied" callbacks check for that.
        for (ToolStepRow *r : m_stepRows)
            delete r;
        m_stepRows.clear();
        m_steps = steps;
        for (int i = 0; i < steps.size(); ++i) {
            auto *row = new ToolStepRow(m_model, m_id, steps.at(i), i + 1, m_body);
            m_stepsLayout->addWidget(row);
            // Shown explicitly, because the body may already be visible when the rows are made.
            row->show();
            m_stepRows.append(row);
        }
        ++m_stepBuilds;
    }
    // Runs for kept and new rows alike: a new row's button has no text until this call.
    for (ToolStepRow *r : m_stepRows)
        r->syncAction();
}

void SetupAgentCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset is half the pen's width, 0.55 when expanded and 0.4 when collapsed, so the whole
    // outline lies inside the card.
    const double w = m_expanded ? 1.1 : 0.8;
    p.setPen(QPen(m_expanded ? withAlpha(theme().accent, 0.7) : theme().border, w));
    p.setBrush(theme().surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 10, 10);
}

// Circle, title, body and commands stay fixed for the life of the row; a changed step gets a new
// row from syncSteps(). Only the run button and the result follow the model, through syncAction().
ToolStepRow::ToolStepRow(SetupModel *model, const QString &id, const ToolStep &step, int number, QWidget *parent)
    : QWidget(parent), m_model(model), m_id(id), m_step(step), m_number(number)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new StepCircle(number, step.done, this), 0, Qt::AlignTop);
    m_col = new QVBoxLayout;
    m_col->setSpacing(6);
    auto *title = plainLabel(this);
    title->setFont(uiFont(14, 600));
    title->setText(step.title);
    title->setWordWrap(true);
    m_col->addWidget(title);
    if (!step.body.isEmpty()) {
        auto *body = new SpacedLabel(step.body, 1.6, this);
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setFont(uiFont(12.5));
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        tint(body, withAlpha(theme().text, 0.78));
        m_col->addWidget(body);
    }
    for (const QString &command : step.commands)
        m_col->addWidget(new CommandBlock(command, this));
    // For other kinds of step m_run stays null, which makes syncAction() return at once.
    if (step.kind == ToolStep::Kind::Test) {
        auto *actionRow = new QHBoxLayout;
        m_run = new AppButton(QString(), [] { return AppButtons::themeFilled(); }, this);
        m_run->setIconName(QStringLiteral("bolt"));
        actionRow->addWidget(m_run);
        actionRow->addStretch(1);
        m_col->addLayout(actionRow);
        connect(m_run, &QAbstractButton::clicked, this, [this] { m_model->test(m_id); });
    }
    row->addLayout(m_col, 1);
}

void ToolStepRow::syncAction()
{
    if (!m_run)
        return;
    const bool testing = m_model->testing(m_id);
    m_run->setText(testing ? ::tr(QStringLiteral("Testing…")) : ::tr(QStringLiteral("Run the test")));
    m_run->setBusy(testing);
    // Rows are created with the card's body as parent, so the focus is offered to that and not to
    // the card's header.
    setEnabledKeepingFocus(m_run, !testing, parentWidget());
    const auto test = m_model->testOf(m_id);
    if (test) {
        if (!m_result) {
            m_result = new TestResultBox(*test, this);
            // The box is added only when there is a result, so it lands below the button, at the
            // end of the column.
            m_col->addWidget(m_result);
            m_result->show();
        } else {
            m_result->setTest(*test);
        }
    } else if (m_result) {
        // Same order as in the card's sync(): move the focus, delete, then clear the pointer, so
        // that a later result makes a new box.
        parkFocus(m_result, parentWidget());
        delete m_result;
        m_result = nullptr;
    }
}
