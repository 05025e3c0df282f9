#pragma once

// The session's "changes" tab: the uncommitted changes of the project folder or of one agent's
// workspace, with their diffs, commit and discard, the branch menu and the pull request.
//
// The view is built once per opening of the tab and updates in place on git polls and state
// pushes. Every action captures the folder it was chosen for (see git_action.h), and a list
// that was loaded for another folder than the one shown cannot be acted on.

#include "core/model/app_types.h"
#include "ui/work/changes/changes_logic.h"
#include "ui/work/changes/git_action.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppButton;
class AppController;
class BranchMenu;
class ConfirmDialog;
class EmptyNote;
class FileListModel;
class FileListView;
class Pick;
class PrButton;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class DiffSheet;

class ChangesPanel : public QWidget
{
    Q_OBJECT
public:
    enum class Page { Loading, Error, NotRepo, NoChanges, Files };

    explicit ChangesPanel(AppController *app, QWidget *parent = nullptr);
    ~ChangesPanel() override;

    // ---- what is on screen (tests, tours)
    Page page() const;
    bool scopeRowShown() const;
    Pick *scopePick() const { return m_pick; }
    QString errorText() const;
    QString countText() const;
    QString commitText() const;
    QString discardText() const;
    Qt::CheckState selectAllState() const;
    const PathSelection &selection() const { return m_selection; }
    FileListModel *model() const { return m_model; }
    FileListView *list() const { return m_list; }
    QPlainTextEdit *messageField() const { return m_message; }
    AppButton *commitButton() const { return m_commit; }
    AppButton *discardButton() const { return m_discard; }
    AppButton *initButton() const { return m_init; }
    // "Merge into main folder": shown while an agent's workspace is the folder shown.
    AppButton *mergeButton() const { return m_merge; }
    BranchMenu *branchMenu() const { return m_branch; }
    PrButton *prButton() const { return m_pr; }
    bool busy() const { return m_busy; }
    // Whether the rows shown belong to the folder shown (false while another folder's list
    // is still on screen).
    bool actionable() const;
    ConfirmDialog *discardDialog() const;
    DiffSheet *diffSheet() const;
    // Status applications so far (render-work counter for tests and the benchmark).
    int statusApplied() const { return m_statusApplied; }

    // ---- what the person does
    void setChecked(const QString &path, bool on);
    void clickSelectAll();
    void openFile(const QString &path);
    void commit();
    void discard();
    void initGit();
    void refresh();
    void chooseScope(std::optional<qint64> slotId);
    // Merges the shown workspace into the main project folder, after a confirmation; the
    // session and the agent are the ones shown when the person pressed the button.
    void mergeWorkspace();

    // Width below which the diff opens in a bottom sheet instead of the right pane.
    static constexpr int narrowWidth = 900;
    static constexpr int compactPrWidth = 700;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onChanged(Changes what);
    void syncSession();
    void syncScopeRow();
    void syncStatus();
    void syncSelectionViews();
    void syncHighlight();
    void syncWidth();
    void retranslate();
    void restyle();
    void setBusy(bool on);
    int windowWidth() const;
    QWidget *buildRepoPage();
    QWidget *buildCommitBox();

    QPointer<AppController> m_app;
    PathSelection m_selection;
    std::optional<QString> m_sessionId;
    std::optional<GitScope> m_listScope;
    bool m_scopeFallbackPending = false;
    bool m_busy = false;
    int m_statusApplied = 0;
    quint64 m_builtGit = ~0ULL;
    std::optional<GitScope> m_builtScope;
    QString m_scopeSignature;
    QString m_lang;

    QWidget *m_scopeRow = nullptr;
    QLabel *m_showing = nullptr;
    QWidget *m_pickHost = nullptr;
    Pick *m_pick = nullptr;
    AppButton *m_merge = nullptr;
    bool m_merging = false;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_loading = nullptr;
    EmptyNote *m_error = nullptr;
    EmptyNote *m_notRepo = nullptr;
    AppButton *m_init = nullptr;
    QWidget *m_repoPage = nullptr;
    QStackedWidget *m_repoStack = nullptr;
    EmptyNote *m_noChanges = nullptr;
    QWidget *m_filesPage = nullptr;
    BranchMenu *m_branch = nullptr;
    QLabel *m_count = nullptr;
    PrButton *m_pr = nullptr;
    AppButton *m_refresh = nullptr;
    QCheckBox *m_selectAll = nullptr;
    FileListModel *m_model = nullptr;
    FileListView *m_list = nullptr;
    QPlainTextEdit *m_message = nullptr;
    AppButton *m_discard = nullptr;
    AppButton *m_commit = nullptr;
    QPointer<ConfirmDialog> m_discardDialog;
    QPointer<DiffSheet> m_sheet;
};
