/*
 * Shows the git changes of one folder, the main one or an agent's workspace, and lets the person
 * commit, discard, merge or open a diff. Controller changes arrive in onChanged, which updates
 * session, scope row, status page and highlight in that order. m_listScope records which folder
 * the list belongs to, and actionable() compares it with the folder shown now, so a stale list is
 * never acted on. Actions capture scope and paths first, set the panel busy, and lift that in the
 * answer's callback, which guards against a destroyed panel with QPointer.
 */
#include "ui/work/changes/changes_panel.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/text/i18n.h"
#include "ui/kit/beside_layout.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"
#include "ui/kit/spinner.h"
#include "ui/work/changes/branch_menu.h"
#include "ui/work/changes/diff_sheet.h"
#include "ui/work/changes/file_list.h"
#include "ui/work/changes/pr_button.h"
#include "ui/work/team/agent_actions.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A one-pixel line in the border colour.
class Divider : public QWidget
{
public:
    // Only the height is fixed; the layout stretches the line across the width.
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), theme().border);
    }
};

// The palette keeps a copy of the hint colour, so this has to run again after a theme change;
// restyle() does that.
void hintColour(QLabel *label, double px)
{
    label->setFont(uiFont(px));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, theme().hint);
    label->setPalette(p);
}

// The message field grows from one to four lines with its text.
void fitMessageHeight(QPlainTextEdit *edit)
{
    fitLines(edit, 1, 4);
}

// Gives one "id:name" entry for each slot that has a workspace, such as "3:Ann". syncScopeRow
// compares the entries to notice a new, renamed or vanished workspace, and hides the row when
// there are none.
QStringList workspaceSignatureParts(const AppController *app)
{
    QStringList parts;
    if (!app->state())
        return parts;
    for (const Slot &s : app->state()->slots())
        if (s.workspace())
            parts.append(QString::number(s.id()) + QLatin1Char(':') + s.name());
    return parts;
}

} // namespace

ChangesPanel::ChangesPanel(AppController *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // Scope row: the merge button stands at its right, or under the picker when the centre is
    // too narrow for both; the picker gives way down to a readable width and elides its name.
    m_scopeRow = new QWidget(this);
    auto *sr = new BesideLayout(m_scopeRow, BesideLayout::LeadRoom::Natural, 10, 6);
    sr->setContentsMargins(14, 10, 14, 6);
    auto *lead = new QHBoxLayout;
    lead->setSpacing(10);
    m_showing = new QLabel(m_scopeRow);
    m_showing->setTextFormat(Qt::PlainText);
    m_pickHost = new QWidget(m_scopeRow);
    // The picker shrinks to 120 pixels and grows to 280; the stretch after it takes the rest of
    // the row.
    m_pickHost->setMinimumWidth(120);
    m_pickHost->setMaximumWidth(280);
    m_pickHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *ph = new QHBoxLayout(m_pickHost);
    ph->setContentsMargins(0, 0, 0, 0);
    lead->addWidget(m_showing);
    lead->addWidget(m_pickHost);
    lead->addStretch(1);
    sr->addLead(lead);
    m_merge = new AppButton(QString(), [] {
        ButtonStyle s = AppButtons::themeOutlined();
        s.fontSize = 13;
        s.padding = {12, 6, 12, 6};
        return s;
    }, m_scopeRow);
    m_merge->setIconName(QStringLiteral("merge"));
    connect(m_merge, &QAbstractButton::clicked, this, &ChangesPanel::mergeWorkspace);
    sr->addWidget(m_merge);
    // Stays hidden until syncScopeRow finds a known workspace on show, since the main folder has
    // nothing to merge into itself.
    m_merge->hide();
    // A merge of the same agent started elsewhere (the roster) keeps this button busy too.
    connect(&AgentActionTracker::instance(), &AgentActionTracker::changed, this, [this] { syncSelectionViews(); });
    TourKeys::chgShowing.attach(m_scopeRow);
    v->addWidget(m_scopeRow);
    m_scopeRow->hide();

    m_pages = new QStackedWidget(this);
    v->addWidget(m_pages, 1);

    // Loading
    m_loading = new QWidget(m_pages);
    auto *lv = new QVBoxLayout(m_loading);
    lv->addStretch(1);
    lv->addWidget(new Spinner(28, 2.5, m_loading), 0, Qt::AlignHCenter);
    lv->addStretch(1);
    m_pages->addWidget(m_loading);

    // Error
    m_error = new EmptyNote(QString(), nullptr, m_pages);
    // Plain text keeps angle brackets in an error message from being read as markup.
    m_error->label()->setTextFormat(Qt::PlainText);
    m_pages->addWidget(m_error);

    // Not a repository
    m_init = new AppButton(QString(), [] { return AppButtons::themeFilled(); });
    connect(m_init, &QAbstractButton::clicked, this, &ChangesPanel::initGit);
    m_notRepo = new EmptyNote(QString(), m_init, m_pages);
    m_notRepo->label()->setTextFormat(Qt::PlainText);
    m_pages->addWidget(m_notRepo);

    // Built before retranslate(), which writes to the widgets of this page and refreshes the
    // commit box through syncSelectionViews().
    m_repoPage = buildRepoPage();
    m_pages->addWidget(m_repoPage);

    restyle();
    retranslate();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &ChangesPanel::restyle);
    if (app) {
        connect(app, &AppController::changed, this, &ChangesPanel::onChanged);
        app->loadGit();
    }
    // The signal reports only later changes, so the first pass is made by hand to show what the
    // controller already holds. It comes after loadGit() so that it sees the state that call
    // leaves.
    onChanged(Change::State | Change::Git | Change::Ui | Change::Session);
}

ChangesPanel::~ChangesPanel() = default;

QWidget *ChangesPanel::buildRepoPage()
{
    auto *page = new QWidget(m_pages);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *bar = new QWidget(page);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(10, 6, 10, 6);
    h->setSpacing(10);
    m_branch = new BranchMenu(m_app, QString(), bar);
    m_count = new QLabel(bar);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setMinimumWidth(10);
    // Ignored takes the text's own width out of the layout: the count gets whatever room the
    // branch control and buttons leave, and its length never widens the panel.
    m_count->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_pr = new PrButton(m_app, false, bar);
    m_refresh = new AppButton(QString(), [] { return AppButtons::themeText(); }, bar);
    m_refresh->setIconName(QStringLiteral("refresh"));
    connect(m_refresh, &QAbstractButton::clicked, this, &ChangesPanel::refresh);
    h->addWidget(m_branch, 0);
    h->addWidget(m_count, 1);
    h->addWidget(m_pr);
    h->addWidget(m_refresh);
    v->addWidget(bar);
    v->addWidget(new Divider(page));

    // A second stack below the toolbar lets the branch, pull-request and refresh controls stay in
    // place whether or not there are files to list.
    m_repoStack = new QStackedWidget(page);
    m_noChanges = new EmptyNote(QString(), nullptr, m_repoStack);
    m_repoStack->addWidget(m_noChanges);

    m_filesPage = new QWidget(m_repoStack);
    auto *fv = new QVBoxLayout(m_filesPage);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(0);
    auto *listBox = new QWidget(m_filesPage);
    auto *lb = new QVBoxLayout(listBox);
    lb->setContentsMargins(0, 4, 0, 0);
    lb->setSpacing(0);
    m_selectAll = new QCheckBox(listBox);
    // Needed for the partly checked look when only some of the files are selected.
    m_selectAll->setTristate(true);
    m_selectAll->setContentsMargins(0, 0, 0, 0);
    m_selectAll->setFont(uiFont(13, 500));
    // The click's own state change is replaced by the selection's.
    connect(m_selectAll, &QCheckBox::clicked, this, [this] { clickSelectAll(); });
    auto *sa = new QHBoxLayout;
    sa->setContentsMargins(10, 2, 10, 2);
    sa->addWidget(m_selectAll);
    lb->addLayout(sa);
    // The model reads m_selection through this pointer and cannot notice a change by itself. Code
    // that changes the selection has to tell it, through selectionChanged() or dataChanged.
    m_model = new FileListModel(&m_selection, this);
    m_list = new FileListView(m_model, listBox);
    // The view reports just the path; the new state is the opposite of what the selection holds,
    // and setChecked() decides whether the click counts.
    connect(m_list, &FileListView::toggled, this, [this](const QString &path) { setChecked(path, !m_selection.contains(path)); });
    connect(m_list, &FileListView::opened, this, &ChangesPanel::openFile);
    lb->addWidget(m_list, 1);
    TourKeys::chgList.attach(listBox);
    fv->addWidget(listBox, 1);
    fv->addWidget(new Divider(m_filesPage));
    fv->addWidget(buildCommitBox());
    m_repoStack->addWidget(m_filesPage);
    v->addWidget(m_repoStack, 1);
    return page;
}

QWidget *ChangesPanel::buildCommitBox()
{
    // Uses m_filesPage as parent, so buildRepoPage() has to create that page before calling this.
    auto *box = new QWidget(m_filesPage);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(12, 10, 12, 12);
    v->setSpacing(8);
    m_message = dec(new QPlainTextEdit(box), QString());
    // Tab moves on to the buttons instead of typing a tab character into the message.
    m_message->setTabChangesFocus(true);
    m_message->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The empty field has sent no textChanged yet, so its first height is set here.
    fitMessageHeight(m_message);
    connect(m_message, &QPlainTextEdit::textChanged, this, [this] { fitMessageHeight(m_message); });
    m_message->installEventFilter(this);   // another width wraps the message anew
    v->addWidget(m_message);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_discard = new AppButton(QString(), [] {
        ButtonStyle s = AppButtons::outlinedColored(StatusColor::red()).value_or(AppButtons::themeOutlined());
        s.fontSize = 13;
        s.padding = {12, 7, 12, 7};
        return s;
    }, box);
    connect(m_discard, &QAbstractButton::clicked, this, &ChangesPanel::discard);
    m_commit = new AppButton(QString(), [] {
        ButtonStyle s = AppButtons::themeFilled();
        s.fontSize = 13;
        s.padding = {12, 7, 12, 7};
        return s;
    }, box);
    m_commit->setIconName(QStringLiteral("check"));
    connect(m_commit, &QAbstractButton::clicked, this, &ChangesPanel::commit);
    row->addWidget(m_discard);
    row->addStretch(1);
    row->addWidget(m_commit);
    v->addLayout(row);
    TourKeys::chgCommit.attach(box);
    return box;
}

// ---------------------------------------------------------------- reading

ChangesPanel::Page ChangesPanel::page() const
{
    // The page is read back from the two stacks, so no separate record can disagree with the
    // screen. The inner stack matters only once none of the three outer pages is current.
    QWidget *w = m_pages->currentWidget();
    if (w == m_loading)
        return Page::Loading;
    if (w == m_error)
        return Page::Error;
    if (w == m_notRepo)
        return Page::NotRepo;
    return m_repoStack->currentWidget() == m_noChanges ? Page::NoChanges : Page::Files;
}

ConfirmDialog *ChangesPanel::discardDialog() const { return m_discardDialog; }
DiffSheet *ChangesPanel::diffSheet() const { return m_sheet; }
// Asks for the row's own hidden flag, so the answer holds even while the panel itself is not on
// screen.
bool ChangesPanel::scopeRowShown() const { return !m_scopeRow->isHidden(); }
QString ChangesPanel::errorText() const { return m_error->label()->text(); }
QString ChangesPanel::countText() const { return m_count->text(); }
QString ChangesPanel::commitText() const { return m_commit->text(); }
QString ChangesPanel::discardText() const { return m_discard->text(); }
Qt::CheckState ChangesPanel::selectAllState() const { return m_selectAll->checkState(); }

// True only when a list has been applied, its folder is still the one shown, and no fallback to
// the main folder is waiting. Checking, opening, committing and discarding all depend on it.
bool ChangesPanel::actionable() const
{
    return m_app && m_listScope && !m_scopeFallbackPending && GitScope::current(m_app) == *m_listScope;
}

int ChangesPanel::windowWidth() const
{
    // Narrowness is judged by the whole window rather than by this panel, which may be one pane of
    // a wide window.
    return window() ? window()->width() : width();
}

// ---------------------------------------------------------------- syncing

void ChangesPanel::onChanged(Changes what)
{
    if (!m_app)
        return;
    // Runs first because a new session empties the selection that the later steps count and draw.
    if (what & (Change::State | Change::Session))
        syncSession();
    // A diff of another session's file has nothing to say about this one.
    if (what & Change::Session && m_sheet)
        m_sheet->dismiss();
    if (what & (Change::State | Change::Git | Change::Session | Change::Settings))
        syncScopeRow();
    if (what & (Change::State | Change::Git | Change::Session | Change::Settings | Change::Ui))
        syncStatus();
    // Has to follow syncStatus(), which compares m_lang with the current language to spot a
    // switch; retranslate() updates m_lang and would hide it.
    if (what & Change::Settings && m_lang != appLang())
        retranslate();
    syncHighlight();
}

void ChangesPanel::syncSession()
{
    const auto sid = m_app->sid();
    // State changes arrive far more often than new sessions, so the selection is dropped only when
    // the id differs.
    if (sid != m_sessionId) {
        m_sessionId = sid;
        m_selection.clear();
        m_model->selectionChanged();
    }
}

void ChangesPanel::syncScopeRow()
{
    const QStringList parts = workspaceSignatureParts(m_app);
    const auto slot = m_app->gitSlotId();

    // A workspace that went (or whose agent left) falls back to the main folder. Its list is
    // not acted on meanwhile; showChanges forgets it and loads the main folder.
    bool known = !slot;
    // The slot counts as known only if the state lists it and it still has a workspace. A missing
    // state leaves it unknown.
    if (slot && m_app->state())
        if (const auto s = m_app->state()->slotById(slot))
            known = s->workspace().has_value();
    // The flag allows one pending timer at a time and makes actionable() false until that timer
    // has run.
    if (!known && !m_scopeFallbackPending) {
        m_scopeFallbackPending = true;
        QPointer<ChangesPanel> self(this);
        // Waits for the event loop rather than switching folders in the middle of handling a
        // change. The slot is looked up again then, because the person may have picked another
        // folder or the workspace may have come back.
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->m_app)
                return;
            self->m_scopeFallbackPending = false;
            const auto now = self->m_app->gitSlotId();
            bool stillUnknown = bool(now);
            if (now && self->m_app->state())
                if (const auto s = self->m_app->state()->slotById(now))
                    stillUnknown = !s->workspace().has_value();
            if (stillUnknown)
                self->m_app->showChanges(std::nullopt);
        });
    }

    // Holds everything the row depends on, so the picker is rebuilt only when one of them differs.
    // Workspaces 3 "Ann" and 5 "Bo" with 5 shown and language "en" give "3:Ann\n5:Bo|5|en"; with
    // the main folder shown the middle part is empty.
    const QString signature = parts.join(QLatin1Char('\n')) + QStringLiteral("|") +
                              (slot && known ? QString::number(*slot) : QString()) + QStringLiteral("|") + appLang();
    if (signature == m_scopeSignature)
        return;
    m_scopeSignature = signature;
    m_scopeRow->setHidden(parts.isEmpty());
    m_merge->setVisible(!parts.isEmpty() && slot && known);
    delete m_pick;
    m_pick = nullptr;
    if (parts.isEmpty())
        return;
    // An invalid QVariant stands for the main folder; the callback below turns it into no slot id.
    QList<PickItem> items{{QVariant(), ::tr(QStringLiteral("Main project folder"))}};
    for (const Slot &s : m_app->state()->slots())
        if (s.workspace())
            items.append({QVariant(s.id()), ::tr(QStringLiteral("Workspace of {name}"), {{QStringLiteral("name"), inlineName(s.name())}})});
    // A slot that is no longer known is shown as the main folder, which is where the pending
    // fallback leads.
    const QVariant value = slot && known ? QVariant(*slot) : QVariant();
    QPointer<ChangesPanel> self(this);
    m_pick = new Pick(value, items, [self](const QVariant &v) {
        if (self)
            self->chooseScope(v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt);
    });
    QWidget *box = boxed(m_pick, m_pickHost);
    m_pickHost->layout()->addWidget(box);
    // The pick lives in the box; deleting the pick alone would leave an empty box.
    connect(m_pick, &QObject::destroyed, box, &QObject::deleteLater);
    box->show();
}

void ChangesPanel::syncStatus()
{
    const Revisions &rev = m_app->revisions();
    const bool langChanged = m_lang != appLang();
    const auto scope = GitScope::current(m_app);
    // The status is applied again only for a new git revision, another folder or another language;
    // other changes, such as those of Change::Ui, mostly end here.
    if (rev.git == m_builtGit && !langChanged && scope == m_builtScope)
        return;
    m_builtGit = rev.git;
    m_builtScope = scope;
    ++m_statusApplied;

    const auto &status = m_app->gitStatus();
    if (!status) {
        // Nothing of another folder stays on screen while this one loads, and nothing checked
        // there stays checked.
        if (m_listScope && m_listScope != scope)
            m_selection.clear();
        // Without a list scope actionable() is false, so nothing can be checked or sent until a
        // status arrives. The comparison above needs the old value, so the reset comes after it.
        m_listScope.reset();
        m_model->setFiles({});
        if (const auto &err = m_app->gitError()) {
            m_error->label()->setText(::tr(*err));
            m_pages->setCurrentWidget(m_error);
        } else {
            m_pages->setCurrentWidget(m_loading);
        }
        syncSelectionViews();
        return;
    }
    // An answer without a repository is still a valid answer for this folder, so the scope is
    // recorded, but there is nothing to list or keep selected.
    if (!coerceBool(status->value(QLatin1String("repo")))) {
        m_selection.clear();
        m_model->setFiles({});
        m_listScope = scope;
        m_pages->setCurrentWidget(m_notRepo);
        syncSelectionViews();
        return;
    }
    const QList<ChangedFile> files = changedFiles(*status);
    // A selection belongs to the folder it was made in.
    if (m_listScope && m_listScope != scope)
        m_selection.clear();
    m_model->setFiles(files);
    m_listScope = scope;
    const QJsonValue branch = status->value(QLatin1String("branch"));
    // Any value that is not a string becomes an empty name, which leaves the branch control
    // without a fallback.
    m_branch->setFallbackBranch(branch.isString() ? branch.toString() : QString());
    // Looks paths up in the model, so setFiles() must have run with the new files. If b, a, c were
    // checked and only a and c are still listed, a, c remain in that order.
    m_selection.keepOnly([this](const QString &p) { return m_model->rowOf(p) >= 0; });
    m_count->setText(changedFilesText(int(files.size())));
    m_pages->setCurrentWidget(m_repoPage);
    m_repoStack->setCurrentWidget(files.isEmpty() ? static_cast<QWidget *>(m_noChanges) : m_filesPage);

    // A diff of a file that is no longer listed (committed or discarded) leaves the right pane.
    if (const auto &open = m_app->openDiffFile()) {
        const QString path = open->value(QLatin1String("path")).toString();
        if (m_model->rowOf(path) < 0) {
            QPointer<AppController> app = m_app;
            // Closing is put off until this pass is over. The path is compared again because
            // another diff may have been opened in the meantime, and that one must stay.
            QTimer::singleShot(0, this, [app, path] {
                if (app && app->openDiffFile() && app->openDiffFile()->value(QLatin1String("path")).toString() == path)
                    app->closeDiff();
            });
        }
    }
    syncSelectionViews();
}

void ChangesPanel::syncSelectionViews()
{
    // The selection only ever holds listed paths, so its size says it all.
    const int listed = int(m_model->paths().size());
    // The list can be empty while paths stay selected, as when the same folder loads again.
    // Without the test for 0, a selection of 2 would pass 2 >= 0 and show All.
    const SelectAllState s = m_selection.isEmpty() || listed == 0 ? SelectAllState::None
                             : m_selection.size() >= listed ? SelectAllState::All
                                                             : SelectAllState::Some;
    m_selectAll->setCheckState(s == SelectAllState::All ? Qt::Checked : s == SelectAllState::Some ? Qt::PartiallyChecked : Qt::Unchecked);
    m_commit->setText(commitLabel(m_selection.size()));
    m_discard->setText(discardLabel(m_selection.size()));
    // The labels change length with the count, so the layout is asked to measure both buttons
    // again.
    m_commit->updateGeometry();
    m_discard->updateGeometry();
    const bool act = actionable();
    m_list->setActionable(act);
    // The panel is handed along with each control so that keyboard focus is not lost when the
    // focused one is disabled.
    setEnabledKeepingFocus(m_selectAll, act, this);
    setEnabledKeepingFocus(m_commit, act && !m_busy, this);
    setEnabledKeepingFocus(m_discard, act && !m_busy, this);
    // Depends on the busy flag alone, since initializing needs no list of files.
    setEnabledKeepingFocus(m_init, !m_busy, this);
    // The merge button rests for a merge begun here as well as for one the tracker reports for the
    // same session and slot, so the same workspace is not merged twice at once.
    bool mergeRuns = m_merging;
    if (m_app && m_app->sid() && m_app->gitSlotId())
        mergeRuns = mergeRuns || AgentActionTracker::instance().running(*m_app->sid(), *m_app->gitSlotId(),
                                                                        QStringLiteral("merge"));
    setEnabledKeepingFocus(m_merge, !m_busy && !mergeRuns, this);
}

void ChangesPanel::syncHighlight()
{
    QString path;
    // The highlight marks the file whose diff stands beside the list. A narrow window shows diffs
    // in a sheet instead, so the path stays empty there and any highlight is removed.
    if (windowWidth() >= narrowWidth && m_app)
        if (const auto &open = m_app->openDiffFile())
            path = open->value(QLatin1String("path")).toString();
    m_model->setHighlight(path);
}

void ChangesPanel::syncWidth()
{
    // The two limits are separate: one shortens the pull-request button, while narrowWidth decides
    // on the highlight and on how a file opens.
    m_pr->setCompact(windowWidth() < compactPrWidth);
    syncHighlight();
}

void ChangesPanel::retranslate()
{
    m_lang = appLang();
    m_showing->setText(::tr(QStringLiteral("Showing")));
    m_init->setText(::tr(QStringLiteral("Initialize git")));
    m_merge->setText(::tr(QStringLiteral("Merge into main folder")));
    m_notRepo->label()->setText(::tr(QStringLiteral("This project is not a git repository, so changes cannot be tracked.")));
    m_noChanges->label()->setText(::tr(QStringLiteral("No changes since the last commit.")));
    m_refresh->setToolTip(::tr(QStringLiteral("Refresh")));
    m_refresh->setAccessibleName(::tr(QStringLiteral("Refresh")));
    m_selectAll->setText(::tr(QStringLiteral("Select all")));
    m_message->setPlaceholderText(::tr(QStringLiteral("Commit message")));
    m_count->setText(changedFilesText(int(m_model->paths().size())));
    // The error text was translated when it was set, so it is translated anew, but only while the
    // error page is the one on show.
    if (const auto &err = m_app ? m_app->gitError() : std::nullopt; err && m_pages->currentWidget() == m_error)
        m_error->label()->setText(::tr(*err));
    // The commit and discard labels depend on the selection as well as the language, so they are
    // written there.
    syncSelectionViews();
}

void ChangesPanel::restyle()
{
    // Both labels hold copied colours and need setting again, while the dividers read the theme
    // whenever they paint.
    hintColour(m_showing, 13);
    hintColour(m_count, 13);
    update();
}

bool ChangesPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_message && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        fitMessageHeight(m_message);
    // The base class returns false, so the field still receives the event after its height has
    // been adjusted.
    return QWidget::eventFilter(watched, event);
}

void ChangesPanel::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    syncWidth();
}

void ChangesPanel::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // A new parent can mean a window of another width even if the panel's own size stays the same
    // and no resize follows.
    if (e->type() == QEvent::ParentChange)
        syncWidth();
}

// Locks commit, discard, merge and initialize together while one of them runs. Whoever turns it on
// must turn it off on every way out, or the buttons stay disabled.
void ChangesPanel::setBusy(bool on)
{
    m_busy = on;
    syncSelectionViews();
}

// ---------------------------------------------------------------- actions

void ChangesPanel::setChecked(const QString &path, bool on)
{
    // A click can come from a list that has just been replaced, so a path that is no longer listed
    // is ignored. This keeps unlisted paths out of the selection.
    if (!actionable() || m_model->rowOf(path) < 0)
        return;
    if (on)
        m_selection.add(path);
    else
        m_selection.remove(path);
    const int row = m_model->rowOf(path);
    // One path changed, so just its row is redrawn; selectionChanged() is used where many may have
    // changed.
    Q_EMIT m_model->dataChanged(m_model->index(row), m_model->index(row), {FileListModel::CheckedRole});
    syncSelectionViews();
}

void ChangesPanel::clickSelectAll()
{
    if (actionable()) {
        toggleSelectAll(m_selection, m_model->paths());
        m_model->selectionChanged();
    }
    // Runs even when nothing was toggled: the click has already moved the box to its next state,
    // and this puts back the one that matches the selection.
    syncSelectionViews();
}

void ChangesPanel::openFile(const QString &path)
{
    if (!m_app || !actionable())
        return;
    // The file may have left the list since it was drawn; then there is nothing to open.
    const ChangedFile *file = m_model->file(path);
    if (!file)
        return;
    // A narrow window has no room for a diff beside the list, so it opens in a sheet, replacing
    // the one before it. Otherwise the controller receives the file's whole entry.
    if (windowWidth() < narrowWidth) {
        if (m_sheet)
            m_sheet->dismiss();
        m_sheet = DiffSheet::open(this, m_app, *file);
    } else {
        m_app->openDiff(file->json());
    }
}

void ChangesPanel::commit()
{
    if (!m_app || m_busy)
        return;
    // A message made of spaces and line breaks is empty after trimming and is refused before
    // anything is sent.
    const QString message = m_message->toPlainText().trimmed();
    if (message.isEmpty()) {
        m_app->toast(::tr(QStringLiteral("A commit message is required")), ToastKind::Warn);
        return;
    }
    const auto scope = GitScope::current(m_app);
    if (!scope || !actionable()) {
        m_app->toast(::tr(QStringLiteral("The list is still loading for the folder shown; nothing was sent.")), ToastKind::Warn);
        return;
    }
    // With nothing checked, every listed path is sent by name, so a file that changed after the
    // list was loaded is not swept into the commit.
    const QStringList paths = actionPaths(m_selection, m_model->paths());
    if (paths.isEmpty())
        return;
    setBusy(true);
    QPointer<ChangesPanel> self(this);
    QPointer<AppController> app = m_app;
    GitActions::run(m_app, *scope, QStringLiteral("Commit"), QStringLiteral("commit"),
                    {{QStringLiteral("message"), message}, {QStringLiteral("paths"), QJsonArray::fromStringList(paths)}},
                    [self, app](const std::optional<QJsonValue> &answer) {
                        // The reload belongs to the controller and goes ahead even if the panel
                        // has been destroyed; only the steps below need the panel.
                        if (answer && app)
                            GitActions::reloadAfter(app, false);
                        if (!self)
                            return;
                        // Without an answer the selection and the message stay as they were, so
                        // the person can try again.
                        if (answer) {
                            self->m_selection.clear();
                            self->m_model->selectionChanged();
                            // Only a commit that went through takes the message with it.
                            self->m_message->clear();
                        }
                        // Reached with or without an answer, as the buttons would otherwise stay
                        // disabled after a failure.
                        self->setBusy(false);
                    });
}

void ChangesPanel::discard()
{
    if (!m_app || m_busy)
        return;
    // The scope is taken before the dialog opens and copied into its callback, so switching
    // folders while the dialog is up does not redirect the discard.
    const auto scope = GitScope::current(m_app);
    if (!scope || !actionable()) {
        m_app->toast(::tr(QStringLiteral("The list is still loading for the folder shown; nothing was sent.")), ToastKind::Warn);
        return;
    }
    // What the dialog lists is exactly what is sent, for the folder named in it.
    const bool all = m_selection.isEmpty();
    const QStringList paths = actionPaths(m_selection, m_model->paths());
    if (paths.isEmpty())
        return;
    // The folder is named in the question because the same file name can exist in the main folder
    // and in a workspace.
    const QString where = scope->describe(m_app);
    const int n = int(paths.size());
    QString what;
    if (all)
        what = n == 1 ? ::tr(QStringLiteral("The one changed file in {scope}:"), {{QStringLiteral("scope"), where}})
                      : ::tr(QStringLiteral("All {n} changed files in {scope}:"), {{QStringLiteral("n"), n}, {QStringLiteral("scope"), where}});
    else
        what = n == 1 ? ::tr(QStringLiteral("1 selected file in {scope}:"), {{QStringLiteral("scope"), where}})
                      : ::tr(QStringLiteral("{n} selected files in {scope}:"), {{QStringLiteral("n"), n}, {QStringLiteral("scope"), where}});
    const QString body = ::tr(QStringLiteral("These files go back to the last commit; new files are deleted. This cannot be undone.")) +
                         QStringLiteral("\n\n") + what;
    ConfirmOptions opts;
    opts.danger = true;
    opts.sid = scope->sessionId;
    QPointer<ChangesPanel> self(this);
    QPointer<AppController> app = m_app;
    const GitScope captured = *scope;
    // Returns before the person has decided, which is why the file list can still be added below.
    // The callback holds its own copy of the paths, so later checks in the panel do not change
    // what is sent.
    m_discardDialog = confirmDialog(this, QStringLiteral("Discard"), body, ::tr(QStringLiteral("Discard changes?")), opts,
                                    [self, app, captured, paths](bool ok) {
        // Declining ends here: the panel was not made busy yet, so there is nothing to undo.
        if (!ok || !app)
            return;
        if (self)
            self->setBusy(true);
        GitActions::run(app, captured, QStringLiteral("Discard"), QStringLiteral("discard"),
                        {{QStringLiteral("paths"), QJsonArray::fromStringList(paths)}},
                        [self, app](const std::optional<QJsonValue> &answer) {
                            if (answer && app)
                                GitActions::reloadAfter(app, false);
                            if (!self)
                                return;
                            if (answer) {
                                self->m_selection.clear();
                                self->m_model->selectionChanged();
                            }
                            self->setBusy(false);
                        });
    });
    // Every path, in a list of its own that scrolls when it is long.
    auto *list = new QListWidget(m_discardDialog);
    list->setObjectName(QStringLiteral("discardPaths"));
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFont(AppFonts::mono(12));
    list->setFrameShape(QFrame::StyledPanel);
    for (const QString &p : paths)
        list->addItem(QStringLiteral("• ") + shownName(p));
    // The height of the first row serves for all, as the sizes are uniform; the floor of 1 covers
    // a hint of -1, which Qt gives when it has none.
    const int rowH = std::max(list->sizeHintForRow(0), 1);
    // Shows at most ten rows and scrolls beyond that: 25 files with rows of 20 pixels and a frame
    // of 1 give 10 * 20 + 2 + 2 = 204.
    list->setFixedHeight(std::min(n, 10) * rowH + 2 * list->frameWidth() + 2);
    m_discardDialog->bodyLayout()->addSpacing(6);
    m_discardDialog->bodyLayout()->addWidget(list);
    // Comes last, because the dialog has to be measured again with the list in it.
    m_discardDialog->fitToContent();
}

void ChangesPanel::initGit()
{
    if (!m_app || m_busy)
        return;
    const auto scope = GitScope::current(m_app);
    if (!scope)
        return;
    setBusy(true);
    QPointer<ChangesPanel> self(this);
    QPointer<AppController> app = m_app;
    // This request is not sent through GitActions::run, so the folder is checked here. A refusal
    // has to lift the busy state itself, since no callback will follow.
    if (!GitActions::stillShown(m_app, *scope, QStringLiteral("Initialize git"))) {
        setBusy(false);
        return;
    }
    m_app->run(QStringLiteral("Initialize git"),
               m_app->postAction(QStringLiteral("git/init"), {{QStringLiteral("session_id"), scope->sessionId}}),
               [self, app](const std::optional<QJsonValue> &answer) {
                   if (answer && app)
                       GitActions::reloadAfter(app, false);
                   if (self)
                       self->setBusy(false);
               });
}

void ChangesPanel::refresh()
{
    if (!m_app)
        return;
    // The file status and the pull request are loaded by separate calls, so a refresh asks for
    // both.
    m_app->loadGit();
    m_app->loadPr();
}

void ChangesPanel::mergeWorkspace()
{
    if (!m_app || m_busy || m_merging || !m_app->state())
        return;
    const auto slotId = m_app->gitSlotId();
    // The slot is looked up at the moment of the click, since the agent may have left or lost its
    // workspace after the button was drawn.
    const auto slot = slotId ? m_app->state()->slotById(*slotId) : std::nullopt;
    if (!slot || !slot->workspace())
        return;
    // Busy from the press until the merge has been declined or answered.
    m_merging = true;
    setBusy(true);
    QPointer<ChangesPanel> self(this);
    mergeWorkspaceAction(this, m_app, *slot, [self] {
        if (!self)
            return;
        // Cleared before setBusy(), which redraws the buttons at once and would still find the
        // merge running.
        self->m_merging = false;
        self->setBusy(false);
    });
}

void ChangesPanel::chooseScope(std::optional<qint64> slotId)
{
    // Choosing the folder already on show does nothing, which avoids a needless reload. No slot id
    // means the main folder on both sides of the comparison.
    if (!m_app || slotId == m_app->gitSlotId())
        return;
    m_app->showChanges(slotId);
}
