#pragma once

// The branch control of the changes toolbar: the current branch with its ahead/behind counts,
// and a menu that switches branches, creates one, pulls and pushes in the folder shown.

#include "core/model/app_types.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

class AppController;
class GlassDropdownButton;
struct GlassDropdownItem;
class QLabel;
class QHBoxLayout;

// What the branches answer says about the current branch.
struct BranchInfo {
    QString current;          // empty: no branch
    qint64 ahead = 0;
    qint64 behind = 0;
    bool hasRemote = false;
    QString remote;           // "origin" when the answer names none
    bool hasUpstream = false;
};
BranchInfo branchInfo(const std::optional<QJsonObject> &branches, const QString &fallbackBranch);

class BranchMenu : public QWidget
{
    Q_OBJECT
public:
    BranchMenu(AppController *app, const QString &fallbackBranch, QWidget *parent = nullptr);

    // The status answer's branch, used while the branches answer has no "current".
    void setFallbackBranch(const QString &branch);

    // The menu's entries as they stand (for the keyboard, tests and the tour).
    QList<GlassDropdownItem> items() const;
    GlassDropdownButton *button() const { return m_button; }
    QString nameText() const;
    QString countsText() const;
    bool busy() const { return m_busy; }

    // Runs an entry as if it had been chosen.
    void choose(const QVariant &value);

protected:
    // Enter, Space or Down opens the menu from the keyboard.
    void keyPressEvent(QKeyEvent *e) override;

private:
    void sync();
    void act(const QVariantMap &captured, const QString &label, const QString &path, const QJsonObject &extra);

    QPointer<AppController> m_app;
    QString m_fallback;
    GlassDropdownButton *m_button;
    QLabel *m_name;
    QString m_fullName;
    static constexpr int maxNameWidth = 240;
    QLabel *m_counts;
    QLabel *m_arrow;
    bool m_busy = false;
    quint64 m_builtGit = ~0ULL;
    quint64 m_builtSettings = ~0ULL;
};
