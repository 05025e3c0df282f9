/*
 * Builds the tab's page, an editor form in one card with the entry list below it, and moves data
 * between them and the backend. State reaches the list through sync(), which turns the entries
 * into rows and hands them over together. Edit copies a row into the form; Save and Delete post
 * one request each, and their callbacks touch only busy marks and the form, so a saved entry shows
 * up with a later state. m_editing holds the key being edited and m_editBase its value at that
 * moment; the title and the stale note follow from these two.
 */
#include "ui/project/panels/knowledge_panel.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/page_scroll.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/link_host.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"
#include "ui/project/panels/knowledge_list.h"
#include "ui/project/panels/panel_card.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// Swaps the answer of a successful POST for our own message, while a failed result passes through
// unchanged. The returned action runs after this function has ended, so it holds copies of path,
// body and text; app is held as a bare pointer and must outlive it.
Action postWithText(AppController *app, const QString &path, const QJsonObject &body, const QString &successText)
{
    return [app, path, body, successText](ActionDone done) {
        app->post(path, body, [done, successText](const ActionResult &r) {
            done(r.ok ? ActionResult::success(QJsonObject{{QStringLiteral("message"), successText}}) : r);
        });
    };
}

// Flattens an entry into the four strings that the list compares and paints. The meta line holds
// an age, so a row can differ from its predecessor just because time has passed.
KnowledgeRow rowOf(const Knowledge &k)
{
    const QJsonObject &j = k.json();
    KnowledgeRow r;
    r.key = textOr(j, QLatin1String("key"));
    r.value = textOr(j, QLatin1String("value"));
    r.category = textOr(j, QLatin1String("category"), QStringLiteral("context"));
    QStringList meta;
    // An empty name counts as a missing one, otherwise the line could read "by " with nothing
    // after it. With one part left, join() adds no separator.
    if (const auto name = optText(j, QLatin1String("created_by_name")); name && !name->isEmpty())
        meta.append(::tr(QStringLiteral("by {name}"), {{QStringLiteral("name"), inlineName(*name)}}));
    const QString since = timeSince(coerceInt(j.value(QLatin1String("updated_at"))).value_or(0));
    if (!since.isEmpty())
        meta.append(since);
    r.meta = meta.join(QStringLiteral(" · "));
    return r;
}

// Grows a multi-line field with its text between a minimum and a maximum number of lines.
void fitLines(QPlainTextEdit *field, int minLines, int maxLines)
{
    const int line = field->fontMetrics().lineSpacing();
    const int frame = 2 * field->frameWidth() + int(field->document()->documentMargin() * 2) + 4;
    int lines = 0;
    // Counts lines as wrapped, so a paragraph that wraps onto three lines adds three. A block
    // without a layout, or with no lines laid out yet, still adds one.
    for (QTextBlock b = field->document()->begin(); b.isValid(); b = b.next())
        lines += qMax(1, b.layout() ? b.layout()->lineCount() : 1);
    // With limits of 3 and 10, an empty field is 3 lines high, 7 lines of text make it 7 high, and
    // 25 lines stop at 10.
    field->setFixedHeight(frame + line * qBound(minLines, lines, maxLines));
}

// The five categories; agents may file an entry under a word of their own, which is offered
// too, so the entry opens showing its category and keeps it unless the person picks another.
QList<PickItem> categoryItems(const QString &current)
{
    QList<PickItem> items;
    // The item's value stays the untranslated word, because that is what save() sends; the label
    // alone is translated.
    for (const QString &c : KnowledgePanel::categories())
        items.append({QVariant(c), ::tr(c)});
    // A foreign word goes in as the sixth item. setCategory() relies on it being the last one.
    if (!current.isEmpty() && !KnowledgePanel::categories().contains(current))
        items.append({QVariant(current), ::tr(current)});
    return items;
}

} // namespace

const QStringList &KnowledgePanel::categories()
{
    static const QStringList list{QStringLiteral("decision"), QStringLiteral("convention"), QStringLiteral("discovery"),
                                  QStringLiteral("blocker"), QStringLiteral("context")};
    return list;
}

// The order of construction matters. retitleEditor() frames a form whose key and value fields must
// already exist, and sync() comes last because it uses the list, the empty note and the stale
// label. Cards are placed by index in m_page: the editor at 0, the list at 1.
KnowledgePanel::KnowledgePanel(AppController *app, QWidget *parent)
    : QWidget(parent), m_app(app)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new PageScroll(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);
    m_page = new QVBoxLayout(page);
    m_page->setContentsMargins(16, 14, 16, 14);
    m_page->setSpacing(4);

    // The editor.
    m_editorBody = new QWidget(page);
    auto *form = new QVBoxLayout(m_editorBody);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    m_key = dec(new QLineEdit(m_editorBody), QStringLiteral("e.g. api-auth-scheme"));
    m_key->setObjectName(QStringLiteral("knowledgeKey"));
    form->addWidget(new FieldRow(QStringLiteral("Key"), m_key, {}, m_editorBody));
    // An invalid pick becomes an empty string, which setCategory() turns into "context".
    m_pick = new Pick(QVariant(m_category), categoryItems(m_category), [this](const QVariant &v) {
        setCategory(v.isValid() ? v.toString() : QString());
    });
    auto *pickRow = new QWidget(m_editorBody);
    auto *pickLayout = new QHBoxLayout(pickRow);
    pickLayout->setContentsMargins(0, 0, 0, 0);
    pickLayout->addWidget(boxed(m_pick, pickRow));
    pickLayout->addStretch(1);
    form->addWidget(new FieldRow(QStringLiteral("Category"), pickRow, {}, m_editorBody));
    m_value = dec(new QPlainTextEdit(m_editorBody));
    m_value->setObjectName(QStringLiteral("knowledgeValue"));
    m_value->setTabChangesFocus(true);
    form->addWidget(new FieldRow(QStringLiteral("Value"), m_value, {}, m_editorBody));
    connect(m_value, &QPlainTextEdit::textChanged, this, [this] { fitLines(m_value, 3, 10); });
    // textChanged fires on a change of text, so the still empty field gets its first height here.
    fitLines(m_value, 3, 10);
    m_stale = new QLabel(m_editorBody);
    m_stale->setTextFormat(Qt::PlainText);
    m_stale->setWordWrap(true);
    m_stale->setFont(uiFont(12));
    m_stale->hide();
    form->addWidget(m_stale);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_clear = new AppButton(::tr(QStringLiteral("Clear")), [] { return AppButtons::themeText(); }, m_editorBody);
    m_save = new AppButton(::tr(QStringLiteral("Save")), [] { return AppButtons::themeFilled(); }, m_editorBody);
    buttons->addWidget(m_clear);
    buttons->addWidget(m_save);
    form->addLayout(buttons);
    connect(m_clear, &QAbstractButton::clicked, this, &KnowledgePanel::reset);
    connect(m_save, &QAbstractButton::clicked, this, &KnowledgePanel::save);
    retitleEditor();

    // The list.
    m_listBody = new QWidget(page);
    auto *listLayout = new QVBoxLayout(m_listBody);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new KnowledgeList(ApiLinkHost::forController(app), m_listBody);
    m_list->setObjectName(QStringLiteral("knowledgeList"));
    listLayout->addWidget(m_list);
    m_list->onEdit = [this](const KnowledgeRow &r) { edit(r); };
    m_list->onDelete = [this](const KnowledgeRow &r) { askDelete(r); };
    m_empty = new EmptyNote(::tr(QStringLiteral("No knowledge entries. Agents store decisions and discoveries here.")),
                            nullptr, page);
    // The note follows the editor card for now. sync() later inserts the list card at index 1,
    // between the two, and shows either the card or the note.
    m_page->addWidget(m_empty);
    m_page->addStretch(1);

    connect(app, &AppController::changed, this, [this](Changes what) {
        // A tick brings no new entries, but the ages in the meta lines have to move on.
        if (what & (Change::State | Change::Session | Change::Tick))
            sync();
    });
    // The palette stores the colour as it was when set, so a theme change has to write it again.
    // The same lines below set it the first time.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        QPalette pal = m_stale->palette();
        pal.setColor(QPalette::WindowText, StatusColor::amber());
        m_stale->setPalette(pal);
    });
    QPalette pal = m_stale->palette();
    pal.setColor(QPalette::WindowText, StatusColor::amber());
    m_stale->setPalette(pal);
    sync();
}

QString KnowledgePanel::editorTitle() const
{
    return m_editorTitle;
}

QString KnowledgePanel::staleNote() const
{
    // sync() sets the label's text even while it is hidden, so the text alone does not tell
    // whether the note applies.
    return m_stale->isHidden() ? QString() : m_stale->text();
}

bool KnowledgePanel::emptyShown() const
{
    return !m_empty->isHidden();
}

void KnowledgePanel::retitleEditor()
{
    const QString title = m_editing ? ::tr(QStringLiteral("Edit \"{key}\""), {{QStringLiteral("key"), *m_editing}})
                                    : ::tr(QStringLiteral("Add knowledge"));
    // An unchanged title keeps its frame, for instance when the same entry is opened again. On the
    // first call there is no card yet, so the check lets it through.
    if (m_editorCard && title == m_editorTitle)
        return;
    m_editorTitle = title;
    // Read before the card is replaced, because moving the form into another frame can take the
    // focus from its fields.
    const bool keyFocus = m_key->hasFocus(), valueFocus = m_value->hasFocus();
    m_editorCard = replaceCard(m_editorCard, m_page, 0, title, nullptr, m_editorBody, &TourKeys::kbAdd, 14);
    // Remaking the frame must not cost the person their place.
    if (keyFocus)
        m_key->setFocus();
    else if (valueFocus)
        m_value->setFocus();
}

void KnowledgePanel::sync()
{
    const auto &state = m_app->state();
    QList<KnowledgeRow> rows;
    std::optional<QString> editedValue;
    if (state) {
        for (const Knowledge &k : state->knowledge()) {
            rows.append(rowOf(k));
            // If no row matches, editedValue stays empty, which is how a deleted entry is told
            // from an unchanged one.
            if (m_editing && rows.last().key == *m_editing)
                editedValue = rows.last().value;
        }
    }
    m_list->setRows(rows);
    m_empty->setVisible(rows.isEmpty());
    const QString title = ::tr(QStringLiteral("Shared Knowledge")) + QStringLiteral("  ") + QString::number(rows.size());
    if (rows.isEmpty()) {
        if (m_listCard)
            m_listCard->hide();
    } else {
        if (!m_listCard || title != m_listTitle)
            m_listCard = replaceCard(m_listCard, m_page, 1, title, nullptr, m_listBody, &TourKeys::kbList, 6);
        m_listCard->show();
    }
    // Stored for an empty list too. Going from 2 entries to 0 and back to 2 therefore finds the
    // title for 0 here, and the card is made again instead of reusing the hidden one.
    m_listTitle = title;
    // The editor is the person's: a push never refills it, it only says when what they are
    // about to save over has changed meanwhile.
    const bool stale = m_editing && (!editedValue || *editedValue != m_editBase);
    // An entry that has vanished counts as changed as well, since saving would then bring it back.
    m_stale->setText(::tr(QStringLiteral("Changed on the backend since you opened it — saving replaces it.")));
    m_stale->setVisible(stale);
}

void KnowledgePanel::setCategory(const QString &category)
{
    m_category = category.isEmpty() ? QStringLiteral("context") : category;
    const QList<PickItem> items = categoryItems(m_category);
    // The first five values are fixed, so comparing the count and the last value is enough. From
    // "lore" to "decision" the count drops from 6 to 5; from "lore" to "rule" it stays 6, but the
    // last value differs. Items are replaced before the value is set, so that the value is among
    // them.
    if (items.size() != m_pick->items().size() || items.last().value != m_pick->items().last().value)
        m_pick->setItems(items);
    m_pick->setValue(QVariant(m_category));
}

void KnowledgePanel::save()
{
    if (m_saving)
        return;
    const std::optional<QString> sid = m_app->requireSid();
    if (!sid)
        return;
    const QString key = m_key->text().trimmed();
    const QString value = m_value->toPlainText();
    // The key is trimmed, the value is not: a key of spaces stops here without a message, while a
    // value of spaces is sent as typed.
    if (key.isEmpty() || value.isEmpty())
        return;
    const QJsonObject body{{QStringLiteral("session_id"), *sid}, {QStringLiteral("key"), key},
                           {QStringLiteral("value"), value}, {QStringLiteral("category"), m_category}};
    m_saving = true;
    m_save->setBusy(true);
    setEnabledKeepingFocus(m_save, false, this);
    QPointer<KnowledgePanel> self(this);
    // The field's raw text, not the trimmed key. If " api " was typed, "api" is sent, and
    // comparing the field with "api" later would never match.
    const QString sentKey = m_key->text();
    m_app->run(QStringLiteral("Save knowledge"),
               postWithText(m_app, QStringLiteral("knowledge/put"), body,
                            ::tr(QStringLiteral("Saved \"{key}\""), {{QStringLiteral("key"), key}})),
               [self, sentKey, value](const std::optional<QJsonValue> &answer) {
                   if (!self)
                       return;
                   // Runs after a failure too, so that Save can be pressed again; the form then
                   // keeps its text. The guard above covers an answer that arrives after the panel
                   // is gone.
                   self->m_saving = false;
                   self->m_save->setBusy(false);
                   setEnabledKeepingFocus(self->m_save, true, self);
                   // Only what was saved is cleared: text typed meanwhile stays.
                   if (answer && self->m_key->text() == sentKey && self->m_value->toPlainText() == value)
                       self->reset();
               });
}

void KnowledgePanel::reset()
{
    // Has to be cleared before retitleEditor() runs, which picks "Add knowledge" by finding no key
    // here.
    m_editing.reset();
    m_editBase.clear();
    m_key->clear();
    m_key->setReadOnly(false);
    m_value->clear();
    setCategory(QStringLiteral("context"));
    m_stale->hide();
    retitleEditor();
}

void KnowledgePanel::edit(const KnowledgeRow &row)
{
    m_editing = row.key;
    m_editBase = row.value;
    m_key->setText(row.key);
    // The key names the entry in the request, so a changed key would no longer address the entry
    // that was opened.
    m_key->setReadOnly(true);
    m_value->setPlainText(row.value);
    setCategory(row.category);
    m_stale->hide();
    retitleEditor();
    // Comes last, so that a remade card cannot take the focus away again.
    m_value->setFocus();
}

void KnowledgePanel::askDelete(const KnowledgeRow &row)
{
    const auto &state = m_app->state();
    // The delete names the session shown now; without one nothing safe can be deleted.
    const std::optional<QString> sid = state ? state->sessionId() : std::nullopt;
    if (!sid) {
        // Called for its handling of a missing session; the returned value is not used.
        m_app->requireSid();
        return;
    }
    if (m_deleting.contains(row.key))
        return;
    ConfirmOptions opts;
    opts.danger = true;
    opts.sid = sid;
    QPointer<KnowledgePanel> self(this);
    QPointer<QWidget> back = m_list;
    const QString key = row.key;
    confirmDialog(this, QStringLiteral("Delete"), truncate(row.value, 300),
                  ::tr(QStringLiteral("Delete \"{key}\"?"), {{QStringLiteral("key"), key}}), opts,
                  [self, sid, key, back](bool yes) {
                      if (back)
                          back->setFocus();
                      // Checked a second time because a key enters m_deleting only after a yes, so
                      // two questions about the same key could both be answered that way.
                      if (!self || !yes || self->m_deleting.contains(key))
                          return;
                      self->m_deleting.insert(key);
                      self->m_list->setBusyKeys(self->m_deleting);
                      // Uses the session captured when the question was asked, so a switch while
                      // the dialog is open does not send the delete to another session.
                      const QJsonObject body{{QStringLiteral("session_id"), *sid}, {QStringLiteral("key"), key}};
                      self->m_app->run(
                          QStringLiteral("Delete knowledge"),
                          postWithText(self->m_app, QStringLiteral("knowledge/delete"), body,
                                       ::tr(QStringLiteral("Deleted \"{key}\""), {{QStringLiteral("key"), key}})),
                          [self, key](const std::optional<QJsonValue> &answer) {
                              if (!self)
                                  return;
                              self->m_deleting.remove(key);
                              self->m_list->setBusyKeys(self->m_deleting);
                              // A failed delete leaves the entry, so the editor keeps its unsaved text.
                              if (answer && self->m_editing == key)
                                  self->reset();
                          });
                  });
}
