/*
 * Turns the git answer for one file into one page of a stacked widget. The constructor builds the
 * header and the waiting, note and blank pages, then sends the request. present() sorts the answer
 * into a State and builds the diff page only when there is text to show, and retranslate() brings
 * up the page that belongs to the state. Because the state and the raw error are kept, a language
 * change can run retranslate() again at any moment, before or after the answer.
 */
#include "ui/work/changes/diff_pane.h"

#include "core/app_controller.h"
#include "core/model/json_coerce.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/kit/spinner.h"
#include "ui/work/activity/diff_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

DiffPane::DiffPane(AppController *app, const ChangedFile &file, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_app(app), m_file(file), m_onClose(std::move(onClose))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *header = new QWidget(this);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(12, 6, 8, 6);
    h->setSpacing(6);
    m_title = new QLabel(m_file.shownName(), header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(uiFont(13, 600));
    // The Ignored policy keeps a long path from forcing a minimum width on the pane: the label
    // takes what the buttons leave, and the tooltip has the full name.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setToolTip(plainToolTip(m_file.shownName()));
    h->addWidget(m_title, 1);
    // A deleted file has nothing left in the folder to preview, so m_preview stays null and
    // retranslate() has to test for it.
    if (m_file.status() != QLatin1String("deleted")) {
        m_preview = new AppButton(QString(), [] {
            ButtonStyle s = AppButtons::themeText();
            s.fontSize = 13;
            s.padding = {8, 4, 8, 4};
            return s;
        }, header);
        m_preview->setIconName(QStringLiteral("visibility"));
        connect(m_preview, &QAbstractButton::clicked, this, [this] {
            if (m_app)
                m_app->openPreview(m_file.path());
        });
        h->addWidget(m_preview);
    }
    // DiffSheet passes an empty callback, because the sheet does its own closing; m_close is null
    // then.
    if (m_onClose) {
        m_close = new AppButton(QString(), [] { return AppButtons::themeText(); }, header);
        m_close->setIconName(QStringLiteral("close"));
        connect(m_close, &QAbstractButton::clicked, this, [this] {
            if (m_onClose)
                m_onClose();
        });
        h->addWidget(m_close);
    }
    v->addWidget(header);

    m_body = new QStackedWidget(this);
    m_waiting = new QWidget(m_body);
    auto *wv = new QVBoxLayout(m_waiting);
    wv->addStretch(1);
    wv->addWidget(new Spinner(24, 2.5, m_waiting), 0, Qt::AlignHCenter);
    wv->addStretch(1);
    m_body->addWidget(m_waiting);
    m_note = new EmptyNote(QString(), nullptr, m_body);
    m_note->label()->setTextFormat(Qt::PlainText);
    m_body->addWidget(m_note);
    m_nothing = new QWidget(m_body);
    m_body->addWidget(m_nothing);
    v->addWidget(m_body, 1);

    retranslate();
    // The label's colour is set by hand in its palette, so it must be set again when the theme
    // changes. The label exists only once a diff has arrived.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        if (m_truncated) {
            QPalette p = m_truncated->palette();
            p.setColor(QPalette::WindowText, theme().hint);
            m_truncated->setPalette(p);
        }
    });
    if (app) {
        connect(app, &AppController::changed, this, [this](Changes what) {
            if (what & Change::Settings)
                retranslate();
        });
        // The pane may be gone when the answer comes, so the callback holds a QPointer and not a
        // bare this. The request comes last so that present() finds its pages built, however early
        // the answer is.
        QPointer<DiffPane> self(this);
        app->gitDiff(m_file.path(), [self](const std::optional<QJsonObject> &answer, const QString &error) {
            if (self)
                self->present(answer, error);
        });
    } else {
        // Without a controller no answer will ever come; this ends in State::Nothing, a blank
        // page, and not in an endless spinner.
        present(std::nullopt, QString());
    }
}

QString DiffPane::title() const { return m_title->text(); }
QString DiffPane::noteText() const { return m_body->currentWidget() == m_note ? m_note->label()->text() : QString(); }
// isHidden() tells whether the label itself was hidden, so the result does not depend on the pane
// being on screen, as isVisible() would.
bool DiffPane::truncatedShown() const { return m_truncated && !m_truncated->isHidden(); }

void DiffPane::present(const std::optional<QJsonObject> &answer, const QString &error)
{
    if (!answer) {
        m_error = error;
        // No answer and no error text leaves the page blank; only a real message leads to the
        // note.
        m_state = error.isEmpty() ? State::Nothing : State::Failed;
    } else if (coerceBool(answer->value(QLatin1String("binary"))) || m_file.binary()) {
        m_state = State::Binary;
    } else {
        const QJsonValue d = answer->value(QLatin1String("diff"));
        // A diff that is missing or not a string counts as empty and ends in State::NoText.
        const QString text = d.isString() ? d.toString() : QString();
        if (text.isEmpty()) {
            m_state = State::NoText;
        } else {
            m_state = State::Diff;
            m_diffPage = new QWidget(m_body);
            auto *v = new QVBoxLayout(m_diffPage);
            v->setContentsMargins(10, 4, 10, 10);
            v->setSpacing(6);
            m_view = new DiffView(unifiedDiff(diffFromFirstHunk(text)), maxRows, m_diffPage);
            m_view->setVerticalScrolling(true);
            v->addWidget(m_view, 1);
            m_truncated = new QLabel(m_diffPage);
            m_truncated->setTextFormat(Qt::PlainText);
            m_truncated->setWordWrap(true);
            m_truncated->setFont(uiFont(12));
            QPalette p = m_truncated->palette();
            p.setColor(QPalette::WindowText, theme().hint);
            m_truncated->setPalette(p);
            m_truncated->setHidden(!coerceBool(answer->value(QLatin1String("truncated"))));
            v->addWidget(m_truncated);
            m_body->addWidget(m_diffPage);
        }
    }
    retranslate();
}

void DiffPane::retranslate()
{
    if (m_preview) {
        m_preview->setText(::tr(QStringLiteral("Preview")));
        // The new text may have another width, so the header's layout has to ask for the size
        // again.
        m_preview->updateGeometry();
    }
    if (m_close)
        m_close->setToolTip(::tr(QStringLiteral("Close")));
    if (m_truncated)
        m_truncated->setText(::tr(QStringLiteral("The diff is too large to show in full.")));
    switch (m_state) {
    case State::Waiting:
        m_body->setCurrentWidget(m_waiting);
        break;
    case State::Failed:
        // Translated here and not when the error arrives, so that the message follows a later
        // change of language.
        m_note->label()->setText(::tr(m_error));
        m_body->setCurrentWidget(m_note);
        break;
    case State::Nothing:
        m_body->setCurrentWidget(m_nothing);
        break;
    case State::Binary:
        m_note->label()->setText(::tr(QStringLiteral("Binary file — no text diff.")));
        m_body->setCurrentWidget(m_note);
        break;
    case State::NoText:
        m_note->label()->setText(::tr(QStringLiteral("No text changes.")));
        m_body->setCurrentWidget(m_note);
        break;
    case State::Diff:
        m_body->setCurrentWidget(m_diffPage);
        break;
    }
}
