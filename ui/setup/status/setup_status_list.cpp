/*
 * Builds the list once and from then on brings it up to date through sync(), which reads
 * everything from the model and keeps no copy of the tool data. A click starts a request in the
 * model, the model emits changed(), and sync() passes the new state down to each row's own sync().
 * Theme and settings changes take the same path, because texts, fonts and colours are fetched
 * there too. Rows are keyed by tool id and are replaced only when the sequence of agent ids
 * differs.
 */
#include "ui/setup/status/setup_status_list.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/setup/status/elided_text.h"
#include "ui/setup/status/setup_labels.h"
#include "ui/setup/status/setup_model.h"
#include "ui/setup/status/status_seal.h"
#include "ui/setup/status/style_setup.h"
#include "ui/setup/status/test_result_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
} // namespace

SetupStatusList::SetupStatusList(AppController *app, QWidget *parent)
    : QWidget(parent), m_model(new SetupModel(app, this))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    m_progress = new QProgressBar(this);
    // An empty range (0 to 0) turns the bar into a busy indicator with no percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    col->addWidget(m_progress);
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(m_error);
    m_rows = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    col->addWidget(m_rows);
    auto *foot = new QHBoxLayout;
    foot->addStretch(1);
    m_checkAgain = new AppButton(QString(), [] { return AppButtons::themeText(); }, this);
    m_checkAgain->setIconName(QStringLiteral("refresh"));
    foot->addWidget(m_checkAgain);
    col->addLayout(foot);
    col->addStretch(1);   // rows keep their own height in a taller place
    connect(m_checkAgain, &QAbstractButton::clicked, m_model, &SetupModel::refresh);
    connect(m_model, &SetupModel::changed, this, &SetupStatusList::sync);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &SetupStatusList::sync);
    if (app)
        connect(app, &AppController::changed, this, [this](Changes what) {
            if (what & Change::Settings)
                sync();
        });
    // Sets the first visible state even when refresh() returns early for want of an API client and
    // so emits nothing. The connections above must exist before refresh(), whose first changed()
    // comes while it is still running.
    sync();
    m_model->refresh();
}

SetupStatusList::~SetupStatusList() = default;

ToolStatusRow *SetupStatusList::row(const QString &id) const
{
    for (ToolStatusRow *r : m_rowList)
        if (r->id() == id)
            return r;
    return nullptr;
}

// Gives the ids in display order, which sync() compares with the order of the loaded list.
QStringList SetupStatusList::rowIds() const
{
    QStringList ids;
    for (ToolStatusRow *r : m_rowList)
        ids.append(r->id());
    return ids;
}

void SetupStatusList::sync()
{
    const auto &tools = m_model->tools();
    // The bar stands for "nothing known yet": a list or an error hides it, so a reload over an
    // existing list shows only the disabled button.
    m_progress->setVisible(!tools && !m_model->error());
    m_error->setVisible(!tools && m_model->error());
    tint(m_error, theme().error);
    m_error->setText(tools ? QString() : m_model->error().value_or(QString()));
    m_rows->setVisible(bool(tools));
    QStringList ids;
    if (tools)
        for (const SetupTool &t : *tools)
            if (t.agent())
                ids.append(t.id);
    // Order counts as well as content: a, b against b, a makes new rows, while a new version or
    // account of the same tools does not.
    if (ids != rowIds()) {
        // The tools themselves changed: make the rows anew, keeping the focus inside the list.
        parkFocus(m_rows, this);
        for (ToolStatusRow *r : m_rowList)
            delete r;
        m_rowList.clear();
        for (const QString &id : ids) {
            auto *r = new ToolStatusRow(m_model, id, m_rows);
            m_rowsLayout->addWidget(r);
            // A child created under a parent that is already visible starts hidden, so it is shown
            // explicitly.
            r->show();
            m_rowList.append(r);
        }
        ++m_rowsMade;
    }
    for (ToolStatusRow *r : m_rowList)
        r->sync();
    m_checkAgain->setText(::tr(QStringLiteral("Check again")));
    setEnabledKeepingFocus(m_checkAgain, !m_model->loading(), this);
}

// Only lays out empty widgets; texts, fonts and the seal's state arrive with the first sync(),
// which the list calls right after making its rows.
ToolStatusRow::ToolStatusRow(SetupModel *model, const QString &id, QWidget *parent)
    : QWidget(parent), m_model(model), m_id(id)
{
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(14, 10, 12, 10);
    m_col->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_sub = new ElidedText(this);
    names->addWidget(m_name);
    names->addWidget(m_sub);
    row->addLayout(names, 1);
    m_seal = new StatusSeal(this);
    row->addWidget(m_seal, 0, Qt::AlignVCenter);
    m_test = new AppButton(QString(), &SetupStyle::smallOutlined, this);
    row->addWidget(m_test, 0, Qt::AlignVCenter);
    m_col->addLayout(row);
    connect(m_test, &QAbstractButton::clicked, this, [this] { m_model->test(m_id); });
}

void ToolStatusRow::sync()
{
    const auto tool = m_model->tool(m_id);
    // With no such tool in the model, the row keeps what it last showed.
    if (!tool)
        return;
    const auto test = m_model->testOf(m_id);
    m_name->setFont(uiFont(14, 600));
    m_name->setText(tool->name);
    m_sub->setFont(uiFont(12));
    m_sub->setColor(theme().hint);
    m_sub->setText(toolSubline(*tool));
    m_seal->setState(*tool, test);
    const bool testing = m_model->testing(m_id);
    m_test->setVisible(tool->ready());
    m_test->setText(testing ? ::tr(QStringLiteral("Testing…")) : ::tr(QStringLiteral("Test")));
    setEnabledKeepingFocus(m_test, !testing, this);
    // The model drops the old result when a test starts, so the box goes away during the run and a
    // new one is made for the answer. While a result exists, the same box is reused.
    if (test) {
        if (!m_result) {
            m_result = new TestResultBox(*test, this);
            m_col->addWidget(m_result);
            m_result->show();
        } else {
            m_result->setTest(*test);
        }
    } else if (m_result) {
        parkFocus(m_result, this);
        delete m_result;
        // The null marks the box as gone, so the next result creates one instead of writing to a
        // deleted widget.
        m_result = nullptr;
    }
}

void ToolStatusRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme().border, 1));
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole line inside
    // the widget: at width 200 the path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
