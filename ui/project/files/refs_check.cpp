/*
 * Turns the backend's reference-check answer into a Markdown report and a result dialog, and runs
 * the steps that lead to them. checkReferencesDialog gets a session, then takes either a
 * confirmation for a project file or pasted text from a form, and opens a RefsResultDialog. That
 * dialog posts one request from its constructor, shows a waiting body, and swaps it for the
 * verdicts or a failure note when the reply comes. The status table is shared by report, badges
 * and rows, so symbols, labels and order agree between them. Answer fields are read leniently: a
 * missing or mistyped one becomes an empty string, a zero or the fallback status.
 */
#include "ui/project/files/refs_check.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/project/files/busy_circle.h"
#include "ui/project/files/file_actions.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

QLabel *hintLabel(const QString &text, double size, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Plain text keeps any markup characters in the text visible as typed; QLabel's default would
    // guess and might render them.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(uiFont(size));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, theme().hint);
    l->setPalette(pal);
    return l;
}

// Flattens any JSON value to display text, so callers need not check the type first. The number
// 2021 gives "2021", true gives "true", and null or an absent key gives an empty string.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNull() || v.isUndefined())
        return QString();
    // What is left is an array or an object. It is shown as compact JSON rather than dropped, so
    // ["a",1] reads as ["a",1].
    return QString::fromUtf8(QJsonDocument(v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()))
                                 .toJson(QJsonDocument::Compact));
}

// Reads one tally from the answer's "count" object. A missing object, a missing key or a value
// that is not a number all end as 0, which the callers treat as nothing to show.
int countOf(const QJsonObject &answer, const QString &key)
{
    return int(answer.value(QStringLiteral("count")).toObject().value(key).toDouble(0));
}

} // namespace

const QList<RefStatus> &refStatuses()
{
    // Built on the first call and kept for the whole run, so references to its rows stay valid.
    // The row order is the order of the counts in the report and of the badges, and "error" has to
    // stay last because refStatusOf falls back to the last row. Labels are translated at each use,
    // not here.
    static const QList<RefStatus> table = {
        {QStringLiteral("verified"), QStringLiteral("✅"), QStringLiteral("Verified"), StatusColor::green()},
        {QStringLiteral("mismatch"), QStringLiteral("⚠️"), QStringLiteral("Mismatch"), StatusColor::amber()},
        {QStringLiteral("unconfirmed"), QStringLiteral("❓"), QStringLiteral("Unconfirmed"), StatusColor::amber()},
        {QStringLiteral("not_found"), QStringLiteral("❌"), QStringLiteral("Not found"), StatusColor::red()},
        {QStringLiteral("retracted"), QStringLiteral("🚫"), QStringLiteral("Retracted"), StatusColor::red()},
        {QStringLiteral("error"), QStringLiteral("⚠️"), QStringLiteral("Check failed"), StatusColor::grey()},
    };
    return table;
}

const RefStatus &refStatusOf(const QString &key)
{
    for (const RefStatus &s : refStatuses())
        if (s.key == key)
            return s;
    return refStatuses().last();
}

// Builds the report in three parts: a title, a line of counts, and a numbered list with one item
// per result. Issues and the record's address become nested bullets; the closest candidates appear
// in the dialog but not here.
QString refsReport(const QJsonObject &answer, const std::optional<QString> &path)
{
    QString out = QStringLiteral("# ") + ::tr(QStringLiteral("Reference check"));
    if (path)
        out += QStringLiteral(" — ") + *path;
    out += QStringLiteral("\n\n");
    QStringList counts;
    for (const RefStatus &s : refStatuses()) {
        const int n = countOf(answer, s.key);
        // Zero counts are left out. With 3 verified, 1 mismatch and nothing else, the joined line
        // reads "✅ Verified: 3 · ⚠️ Mismatch: 1".
        if (n > 0)
            counts.append(s.symbol + QLatin1Char(' ') + ::tr(s.label) + QStringLiteral(": ") + QString::number(n));
    }
    out += counts.join(QStringLiteral(" · ")) + QStringLiteral("\n\n");
    int n = 0;
    for (const QJsonValue &v : answer.value(QStringLiteral("results")).toArray()) {
        const QJsonObject entry = v.toObject();
        const QJsonObject result = entry.value(QStringLiteral("result")).toObject();
        const RefStatus &s = refStatusOf(result.value(QStringLiteral("status")).toString());
        // The number goes up once per entry, whatever the entry holds, so item 4 here is also row
        // 4 in the dialog, which counts the same way.
        out += QString::number(++n) + QStringLiteral(". ") + s.symbol + QStringLiteral(" **") + ::tr(s.label) +
               QStringLiteral("** — ") + textOf(entry.value(QStringLiteral("ref"))) + QLatin1Char('\n');
        // The three leading spaces line up with the text after "1. ", which makes Markdown nest
        // the bullet under its numbered item.
        for (const QJsonValue &issue : result.value(QStringLiteral("issues")).toArray())
            out += QStringLiteral("   - ") + ::tr(textOf(issue)) + QLatin1Char('\n');
        const QJsonValue record = result.value(QStringLiteral("record"));
        if (record.isObject() && record.toObject().contains(QStringLiteral("url")))
            out += QStringLiteral("   - ") + textOf(record.toObject().value(QStringLiteral("url"))) + QLatin1Char('\n');
    }
    return out;
}

void checkReferencesDialog(QWidget *context, AppController *app, const std::optional<QString> &path)
{
    if (!app)
        return;
    // Without a session there is nothing to send the request for, so no dialog is opened.
    const std::optional<QString> sid = app->requireSid();
    if (!sid)
        return;
    // The callbacks below run once the person has answered, when the parent widget or the
    // controller may already be destroyed. The guarded pointers turn null in that case and the
    // callbacks then do nothing. The session id is copied, so the check stays with the session it
    // was started in.
    QPointer<QWidget> ctx(context);
    QPointer<AppController> appGuard(app);
    const QString session = *sid;
    if (path) {
        // The file's text leaves the project only after the person has read where it goes.
        ConfirmOptions opts;
        opts.sid = session;
        confirmDialog(context, QStringLiteral("Check"),
                      ::tr(QStringLiteral("The references of {path} are looked up in Crossref and PubMed (about a "
                                          "second per reference): the document's reference list is sent to these "
                                          "services."),
                           {{QStringLiteral("path"), inlineName(*path)}}),
                      ::tr(QStringLiteral("Check references")), opts,
                      [ctx, appGuard, session, path](bool ok) {
                          if (!ok || !ctx || !appGuard)
                              return;
                          (new RefsResultDialog(ctx, appGuard, session, *path, QString()))->show();
                      });
        // Without this return the paste form would open as well as the confirmation.
        return;
    }
    // The editor does not exist until the form's builder runs, so the lambdas share a holder that
    // is filled in later. The inner QPointer turns null if the editor is destroyed first. The text
    // has a shared holder of its own, so the last callback does not need the editor any more.
    auto field = std::make_shared<QPointer<QPlainTextEdit>>();
    auto text = std::make_shared<QString>();
    FormOptions opts;
    opts.sub = session;
    opts.wide = true;
    formDialog(
        context,
        [field](FormDialog *d) {
            auto *w = new QWidget(d);
            auto *col = new QVBoxLayout(w);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(0);
            col->addWidget(hintLabel(::tr(QStringLiteral("Paste a reference list (one per line or numbered), or a whole "
                                                         "manuscript with a References / 参考文献 section.")),
                                     12.5, w));
            col->addSpacing(4);
            col->addWidget(hintLabel(::tr(QStringLiteral("Check sends the text to Crossref and PubMed to look every "
                                                         "reference up.")),
                                     12.5, w));
            col->addSpacing(8);
            auto *edit = new QPlainTextEdit(w);
            edit->setObjectName(QStringLiteral("refsPaste"));
            const int line = edit->fontMetrics().lineSpacing();
            // Between 10 and 18 lines of text, plus 16 pixels. With a line spacing of 16 that is
            // 176 to 304 pixels, so the box follows the font size.
            edit->setMinimumHeight(line * 10 + 16);
            edit->setMaximumHeight(line * 18 + 16);
            col->addWidget(edit);
            *field = edit;
            edit->setFocus();
            return w;
        },
        [field, text](FormReply reply) {
            // A vanished editor counts as empty input and is rejected like blank text. Trimming is
            // just for this test; the text is passed on exactly as it was pasted.
            const QString t = *field ? (*field)->toPlainText() : QString();
            if (t.trimmed().isEmpty()) {
                reply.reject(QStringLiteral("Paste the references first"));
                return;
            }
            *text = t;
            reply.accept();
        },
        QStringLiteral("Check"), QStringLiteral("Check references"), opts,
        [ctx, appGuard, session, text](bool ok) {
            if (!ok || !ctx || !appGuard)
                return;
            (new RefsResultDialog(ctx, appGuard, session, QString(), *text))->show();
        });
}

RefsResultDialog::RefsResultDialog(QWidget *context, AppController *app, const QString &sessionId,
                                   const QString &path, const QString &text)
    : ModalDialog(context, ::tr(QStringLiteral("Reference check")), std::nullopt, 860, false), m_app(app)
{
    // m_path stays unset for pasted text, which makes the copied report leave the path out of its
    // title.
    if (!path.isEmpty())
        m_path = path;
    setObjectName(QStringLiteral("refsResult"));
    // Callers create the dialog with new and keep no pointer to it, so it has to delete itself on
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    onOutsideClick = [this] { finish(QDialog::Rejected); };
    // The cast is unchecked: it relies on the button row being laid out by a QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(buttonRow()->layout());
    m_copy = new AppButton(::tr(QStringLiteral("Copy report")), [] { return AppButtons::themeText(); }, buttonRow());
    // There is no report to copy until showAnswer enables the button; after a failure it stays
    // disabled.
    m_copy->setEnabled(false);
    auto *close = new AppButton(::tr(QStringLiteral("Close")), [] { return AppButtons::themeFilled(); }, buttonRow());
    row->addWidget(m_copy);
    row->addWidget(close);
    connect(close, &QAbstractButton::clicked, this, [this] { finish(QDialog::Rejected); });
    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        if (m_phase != QLatin1String("done"))
            return;
        QApplication::clipboard()->setText(refsReport(m_answer, m_path));
        if (m_app)
            m_app->toast(::tr(QStringLiteral("Copied")), ToastKind::Ok);
    });

    auto *pending = new QWidget(this);
    auto *col = new QVBoxLayout(pending);
    // The stretch here and the one at the end share the spare height, which centres the waiting
    // notice vertically.
    col->addStretch(1);
    col->addWidget(new BusyCircle(26, 2.5, pending), 0, Qt::AlignCenter);
    col->addSpacing(14);
    auto *l1 = new QLabel(::tr(QStringLiteral("Looking every reference up in Crossref and PubMed…")), pending);
    l1->setAlignment(Qt::AlignCenter);
    col->addWidget(l1);
    auto *l2 = hintLabel(::tr(QStringLiteral("About a second per reference.")), 12, pending);
    l2->setAlignment(Qt::AlignCenter);
    col->addWidget(l2);
    col->addStretch(1);
    setBody(pending);

    // The request carries either "path" or "text" beside the session id, never both; a path wins
    // if the caller passes the two.
    QJsonObject body{{QStringLiteral("session_id"), sessionId}};
    if (!path.isEmpty())
        body.insert(QStringLiteral("path"), path);
    else
        body.insert(QStringLiteral("text"), text);
    QPointer<RefsResultDialog> self(this);
    if (!app)
        return;
    app->post(QStringLiteral("refs/check"), body, [self](const ActionResult &r) {
        // The request is not cancelled when the dialog closes; its answer dies with it.
        if (!self)
            return;
        // Success takes both a good reply and a JSON object. A good reply of another shape, such
        // as an array, falls through to the failure branch with its own message, while a failed
        // one shows the error it came with.
        if (r.ok && r.value.isObject()) {
            self->showAnswer(r.value.toObject());
            return;
        }
        self->m_phase = QStringLiteral("failed");
        self->m_failure = r.ok ? ::tr(QStringLiteral("The answer could not be read")) : ::tr(r.error);
        auto *note = new EmptyNote(self->m_failure, nullptr, self);
        // The message may contain text from outside the program, so it is shown literally and not
        // read as markup.
        note->label()->setTextFormat(Qt::PlainText);
        self->setBody(note);
    });
}

void RefsResultDialog::setBody(QWidget *w)
{
    // The old body leaves the layout before the new one enters, so the two never share the space.
    // On the first call there is none to remove.
    if (m_body) {
        bodyLayout()->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = w;
    // Every body gets the same fixed size, so the dialog does not jump when the waiting notice
    // gives way to the results.
    w->setFixedSize(860, 560);
    bodyLayout()->addWidget(w);
}

// Empty until an answer has been shown. The note about a missing heading is a badge too, so its
// text is included.
QStringList RefsResultDialog::badgeTexts() const
{
    QStringList out;
    if (m_badges)
        for (PillBadge *b : m_badges->findChildren<PillBadge *>())
            out.append(b->text());
    return out;
}

void RefsResultDialog::showAnswer(const QJsonObject &answer)
{
    m_answer = answer;
    m_phase = QStringLiteral("done");
    m_copy->setEnabled(true);
    auto *w = new QWidget(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_badges = new QWidget(w);
    auto *flow = new FlowLayout(m_badges, 8, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const RefStatus &s : refStatuses()) {
        const int n = countOf(answer, s.key);
        if (n > 0)
            flow->addWidget(new PillBadge(s.symbol + QLatin1Char(' ') + ::tr(s.label) + QLatin1Char(' ') + QString::number(n),
                                       s.color, {}, {}, m_badges));
    }
    const QJsonValue section = answer.value(QStringLiteral("section"));
    // The note needs an explicit false. An answer with no "section", or with one of another type,
    // does not claim that the heading was missing.
    if (section.isBool() && !section.toBool())
        flow->addWidget(new PillBadge(::tr(QStringLiteral("no References heading found — every line was taken as a reference")),
                                   StatusColor::grey(), {}, {}, m_badges));
    col->addWidget(m_badges);
    col->addSpacing(10);

    // One text view for every row, however many references the document has: the rows are
    // selectable and their record links open in the browser (http and https only).
    m_results = new QTextBrowser(w);
    m_results->setObjectName(QStringLiteral("refsResults"));
    // With link opening off, a click just emits anchorClicked and openLink decides; otherwise the
    // text view would try to load the address in place of the results.
    m_results->setOpenLinks(false);
    m_results->setOpenExternalLinks(false);
    m_results->setFrameShape(QFrame::NoFrame);
    connect(m_results, &QTextBrowser::anchorClicked, this, &RefsResultDialog::openLink);
    const Theme &t = theme();
    // Colours are written into the HTML by name, so they are those of the theme in force when the
    // answer arrives.
    const QString hint = t.hint.name(), primary = t.primary.name(), border = t.border.name();
    QString html = QStringLiteral("<table width='100%' cellspacing='0' cellpadding='0'>");
    int n = 0;
    for (const QJsonValue &v : answer.value(QStringLiteral("results")).toArray()) {
        const QJsonObject entry = v.toObject();
        const QJsonObject result = entry.value(QStringLiteral("result")).toObject();
        const RefStatus &s = refStatusOf(result.value(QStringLiteral("status")).toString());
        // Issues of a verified reference are side notes and take the muted colour; under any other
        // verdict they take the colour of that verdict.
        const QString issueColour = s.key == QLatin1String("verified") ? hint : s.color.name();
        // The view parses this string as HTML, so outside text is escaped before it is joined:
        // "p<0.05" goes in as "p&lt;0.05" and shows as typed.
        QString right = QStringLiteral("<div style='font-size:12.5px'>") +
                        textOf(entry.value(QStringLiteral("ref"))).toHtmlEscaped() + QStringLiteral("</div>");
        for (const QJsonValue &issue : result.value(QStringLiteral("issues")).toArray())
            right += QStringLiteral("<div style='font-size:12px;color:") + issueColour + QStringLiteral("'>• ") +
                     ::tr(textOf(issue)).toHtmlEscaped() + QStringLiteral("</div>");
        const QJsonValue recordV = result.value(QStringLiteral("record"));
        if (recordV.isObject() && recordV.toObject().contains(QStringLiteral("url"))) {
            const QJsonObject record = recordV.toObject();
            // A title "T", journal "J" and year 2021 give "T (J 2021) ↗".
            const QString label = textOf(record.value(QStringLiteral("title"))) + QStringLiteral(" (") +
                                  textOf(record.value(QStringLiteral("journal"))) + QLatin1Char(' ') +
                                  textOf(record.value(QStringLiteral("year"))) + QStringLiteral(") ↗");
            const QUrl url(textOf(record.value(QStringLiteral("url"))));
            right += QStringLiteral("<div style='font-size:12px'><a style='color:") + primary + QStringLiteral("' href='") +
                     url.toString(QUrl::FullyEncoded).toHtmlEscaped() + QStringLiteral("'>") + label.toHtmlEscaped() +
                     QStringLiteral("</a></div>");
        }
        const QJsonArray candidates = result.value(QStringLiteral("candidates")).toArray();
        // At most two candidates are listed per reference; the rest of the array is ignored.
        for (int i = 0; i < candidates.size() && i < 2; ++i) {
            const QJsonObject c = candidates.at(i).toObject();
            right += QStringLiteral("<div style='font-size:11.5px;color:") + hint + QStringLiteral("'>") +
                     QString(::tr(QStringLiteral("Closest real work")) + QStringLiteral(": ") +
                             textOf(c.value(QStringLiteral("title"))) + QStringLiteral(" (") +
                             textOf(c.value(QStringLiteral("year"))) + QStringLiteral(")"))
                         .toHtmlEscaped() +
                     QStringLiteral("</div>");
        }
        // Read before the counter goes up below, so n is still 0 for the first row, which gets no
        // line above it. The trailing semicolon lets further style rules follow directly.
        const QString top = n > 0 ? QStringLiteral("border-top:1px solid ") + border + QLatin1Char(';') : QString();
        html += QStringLiteral("<tr><td width='28' valign='top' style='padding:8px 0;") + top + QStringLiteral("color:") +
                hint + QStringLiteral("'>") + QString::number(++n) + QStringLiteral(".</td><td width='118' valign='top' style='padding:8px 8px 8px 0;") +
                top + QStringLiteral("'><span style='color:") + s.color.name() + QStringLiteral(";font-size:12px'>") +
                QString(s.symbol + QLatin1Char(' ') + ::tr(s.label)).toHtmlEscaped() +
                QStringLiteral("</span></td><td valign='top' style='padding:8px 0;") + top + QStringLiteral("'>") + right +
                QStringLiteral("</td></tr>");
    }
    html += QStringLiteral("</table>");
    m_results->setHtml(html);
    col->addWidget(m_results, 1);
    setBody(w);
}

void RefsResultDialog::openLink(const QUrl &url)
{
    // The link is tried even when the controller is gone; the controller is needed just for the
    // warning about a refused address.
    if (!FileActions::openWebLink(url) && m_app)
        m_app->toast(::tr(QStringLiteral("Only web addresses open in the browser")), ToastKind::Warn);
}
