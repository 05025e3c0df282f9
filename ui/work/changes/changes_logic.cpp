/*
 * Turns git answers into typed values and settles what the changes panel lists, checks, labels and
 * sends. A string field of another JSON type becomes a default or no value, so callers need not
 * test it again. Checked paths live in a PathSelection, which pairs a list for the order with a
 * set for quick lookup; the select-all functions compare it with the listed paths, and actionPaths
 * turns both into what is sent. fitLines is the one function that changes a widget.
 */
#include "ui/work/changes/changes_logic.h"

#include "core/model/json_coerce.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>

QString ChangedFile::path() const
{
    const QJsonValue v = value(QLatin1String("path"));
    return v.isString() ? v.toString() : QString();
}

QString ChangedFile::status() const
{
    const QJsonValue v = value(QLatin1String("status"));
    return v.isString() ? v.toString() : QStringLiteral("modified");
}

bool ChangedFile::binary() const
{
    return value(QLatin1String("binary")).toBool(false);
}

// No value means the file was not moved; shownName() tests only that, so an empty string would
// still draw the arrow.
std::optional<QString> ChangedFile::from() const
{
    const QJsonValue v = value(QLatin1String("from"));
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

std::optional<qint64> ChangedFile::additions() const
{
    return coerceInt(value(QLatin1String("additions")));
}

std::optional<qint64> ChangedFile::deletions() const
{
    return coerceInt(value(QLatin1String("deletions")));
}

QString ChangedFile::shownName() const
{
    // The leading :: reaches the free function; the bare name would find this method instead.
    if (const auto f = from())
        return ::shownName(*f) + QStringLiteral(" → ") + ::shownName(path());
    return ::shownName(path());
}

QList<ChangedFile> changedFiles(const QJsonObject &status)
{
    return coerceList<ChangedFile>(status.value(QLatin1String("files")));
}

StatusLetter statusLetter(const QString &status)
{
    if (status == QLatin1String("added") || status == QLatin1String("untracked"))
        return {status == QLatin1String("added") ? QStringLiteral("A") : QStringLiteral("U"), StatusColor::green()};
    if (status == QLatin1String("deleted"))
        return {QStringLiteral("D"), StatusColor::red()};
    if (status == QLatin1String("renamed"))
        return {QStringLiteral("R"), StatusColor::blue()};
    if (status == QLatin1String("conflict"))
        return {QStringLiteral("!"), StatusColor::red()};
    if (status == QLatin1String("typechange"))
        return {QStringLiteral("T"), StatusColor::purple()};
    // An unknown status is drawn as modified, the same default status() gives when the field is
    // missing.
    return {QStringLiteral("M"), StatusColor::amber()};
}

void PathSelection::add(const QString &path)
{
    // A path added twice keeps its first place. A duplicate in the list would outlive remove(),
    // which takes out one entry only.
    if (m_set.contains(path))
        return;
    m_set.insert(path);
    m_order.append(path);
}

void PathSelection::remove(const QString &path)
{
    // QSet::remove says whether the path was held, so the list is searched only when there is
    // something to take out.
    if (m_set.remove(path))
        m_order.removeOne(path);
}

void PathSelection::clear()
{
    m_order.clear();
    m_set.clear();
}

bool PathSelection::keepOnly(const QSet<QString> &listed)
{
    return keepOnly([&listed](const QString &p) { return listed.contains(p); });
}

bool PathSelection::keepOnly(const std::function<bool(const QString &)> &listed)
{
    const qsizetype before = m_order.size();
    m_order.removeIf([&](const QString &p) { return !listed(p); });
    // The set still matches when nothing was dropped, so it is rebuilt only after a change. Both
    // containers must hold the same paths.
    if (m_order.size() == before)
        return false;
    m_set = QSet<QString>(m_order.cbegin(), m_order.cend());
    return true;
}

SelectAllState selectAllState(const PathSelection &selection, const QStringList &listed)
{
    int n = 0;
    for (const QString &p : listed)
        n += selection.contains(p) ? 1 : 0;
    // This test comes first so that an empty list gives None; otherwise 0 == 0 would count as All.
    if (n == 0)
        return SelectAllState::None;
    return n == listed.size() ? SelectAllState::All : SelectAllState::Some;
}

void toggleSelectAll(PathSelection &selection, const QStringList &listed)
{
    if (!listed.isEmpty() && selectAllState(selection, listed) == SelectAllState::All) {
        selection.clear();
        return;
    }
    // Paths already held keep their place: with b checked and a, b, c listed, the order becomes b,
    // a, c.
    for (const QString &p : listed)
        selection.add(p);
}

QStringList actionPaths(const PathSelection &selection, const QStringList &listed)
{
    return selection.isEmpty() ? listed : selection.paths();
}

std::optional<QString> optionLike(const QStringList &names)
{
    for (const QString &n : names)
        if (n.startsWith(QLatin1Char('-')))
            return n;
    return std::nullopt;
}

QString diffFromFirstHunk(const QString &diff)
{
    if (diff.startsWith(QLatin1String("@@")))
        return diff;
    // The newline in the search ties the match to the start of a line, and the + 1 drops it again:
    // in "ab\n@@ x" it is found at 2, so the result starts at 3 with "@@".
    const qsizetype at = diff.indexOf(QLatin1String("\n@@"));
    return at < 0 ? diff : diff.mid(at + 1);
}

bool isWebAddress(const QString &text)
{
    // Strict mode rejects malformed text instead of repairing it. Only the spaces around the
    // address are forgiven.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString changedFilesText(int n)
{
    return ::tr(n == 1 ? QStringLiteral("{n} changed file") : QStringLiteral("{n} changed files"),
                {{QStringLiteral("n"), n}});
}

QString commitLabel(int selected)
{
    return selected == 0 ? ::tr(QStringLiteral("Commit all"))
                         : ::tr(QStringLiteral("Commit {n} selected"), {{QStringLiteral("n"), selected}});
}

QString discardLabel(int selected)
{
    return selected == 0 ? ::tr(QStringLiteral("Discard all")) : ::tr(QStringLiteral("Discard selected"));
}

QString aheadBehindText(qint64 ahead, qint64 behind)
{
    QString out;
    if (ahead >= 1)
        out += QStringLiteral("↑") + QString::number(ahead);
    if (behind >= 1)
        out += QStringLiteral(" ↓") + QString::number(behind);
    return out;
}

PrTargets prTargets(const QJsonObject &branches)
{
    const QJsonValue cur = branches.value(QLatin1String("current"));
    const QString current = cur.isString() ? cur.toString() : QString();
    PrTargets out;
    bool removed = false;
    for (const QJsonValue &b : branches.value(QLatin1String("branches")).toArray()) {
        if (!b.isObject())
            continue;
        const QJsonValue n = b.toObject().value(QLatin1String("name"));
        const QString name = n.isString() ? n.toString() : n.isDouble() ? QString::number(n.toDouble()) : QString();
        // The current branch is left out once, as it cannot be its own target: with b current, a,
        // b, c becomes a, c.
        if (!removed && name == current) {
            removed = true;
            continue;
        }
        out.targets.append(name);
    }
    const QJsonValue base = branches.value(QLatin1String("base"));
    // The named base counts only if it is among the targets; otherwise the first target stands in,
    // and with no targets the base stays empty.
    if (base.isString() && base.toString() != current && out.targets.contains(base.toString()))
        out.base = base.toString();
    else if (!out.targets.isEmpty())
        out.base = out.targets.first();
    return out;
}

void fitLines(QPlainTextEdit *edit, int minLines, int maxLines)
{
    // Visual lines: a long line that wraps counts as the lines it takes, and an emptied field
    // counts one line again.
    int lines = 0;
    // A block that has not been laid out yet can report zero lines, so each block counts at least
    // one.
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
        lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    // With limits 1 and 4, a text of 6 lines is shown 4 lines high, and since 6 > 4 the scroll bar
    // below may appear.
    const int shown = std::clamp(lines, minLines, maxLines);
    // The frame, the padding of the style sheet and the document's own margin surround the text.
    edit->ensurePolished();
    const QMargins m = edit->contentsMargins();
    const int chrome = m.top() + m.bottom() + int(std::ceil(edit->document()->documentMargin() * 2));
    const int h = shown * edit->fontMetrics().lineSpacing() + chrome + 2;
    // Skips the call when the height already fits, since callers may run this again on the resize
    // that a new height causes.
    if (edit->height() != h || edit->minimumHeight() != h)
        edit->setFixedHeight(h);
    edit->setVerticalScrollBarPolicy(lines > maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}
