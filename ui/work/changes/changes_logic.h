#pragma once

// The rules of the changes tab as plain functions: status letters, selection, labels, the
// parts of a diff that are shown, and the checks made before anything is sent.

#include "core/model/json_record.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One entry of a git status answer.
class ChangedFile : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;

    QString path() const;
    // "modified" when absent.
    QString status() const;
    bool binary() const;
    // The old path of a moved file.
    std::optional<QString> from() const;
    // Line counts; none when absent or not a whole number.
    std::optional<qint64> additions() const;
    std::optional<qint64> deletions() const;
    // "from → path" for a moved file, else the path; each path as a name is drawn (`::shownName`).
    QString shownName() const;
};

// The status entries of an answer that are objects, in order.
QList<ChangedFile> changedFiles(const QJsonObject &status);

struct StatusLetter {
    QString letter;
    QColor color;
};
StatusLetter statusLetter(const QString &status);

// An insertion-ordered set of paths: the order in which the person checked them is the order
// in which they are sent.
class PathSelection
{
public:
    bool contains(const QString &path) const { return m_set.contains(path); }
    int size() const { return int(m_order.size()); }
    bool isEmpty() const { return m_order.isEmpty(); }
    const QStringList &paths() const { return m_order; }
    void add(const QString &path);
    void remove(const QString &path);
    void clear();
    // Drops every path that is not listed; true when something went.
    bool keepOnly(const QSet<QString> &listed);
    bool keepOnly(const std::function<bool(const QString &)> &listed);

private:
    QStringList m_order;
    QSet<QString> m_set;
};

enum class SelectAllState { None, Some, All };
SelectAllState selectAllState(const PathSelection &selection, const QStringList &listed);
// What a click on "Select all" does: clears when every listed file is selected, else adds
// every listed path (after the ones already selected).
void toggleSelectAll(PathSelection &selection, const QStringList &listed);

// The paths an action works on: the selection when there is one, else every listed path.
QStringList actionPaths(const PathSelection &selection, const QStringList &listed);

// The first path (or branch name) that git could read as an option, or none.
std::optional<QString> optionLike(const QStringList &names);

// The diff text from its first hunk header on (all of it when it has none).
QString diffFromFirstHunk(const QString &diff);

// Whether a text is an address the browser may open: http or https with a host.
bool isWebAddress(const QString &text);

// Sizes a multi-line field to its text, between `minLines` and `maxLines` lines; beyond that
// it scrolls.
void fitLines(class QPlainTextEdit *edit, int minLines, int maxLines);

// Translated labels.
QString changedFilesText(int n);
QString commitLabel(int selected);
QString discardLabel(int selected);
// The ahead/behind text of the branch trigger ("↑2 ↓3"); empty when both are 0.
QString aheadBehindText(qint64 ahead, qint64 behind);

// The pull-request form's target branches and preferred target.
struct PrTargets {
    QStringList targets;
    QString base;
};
PrTargets prTargets(const QJsonObject &branches);
