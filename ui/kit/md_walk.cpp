/*
 * Holds the parser flags, entity decoding and list bookkeeping that Markdown walkers share. Open
 * lists form a stack: entering a list pushes it, leaving pops it, and an item takes its marker
 * from the innermost one.
 */
#include "ui/kit/md_walk.h"

#include <QHash>

unsigned mdDialectFlags()
{
    // GitHub's dialect without www and e-mail autolinks (neither is a link the views open);
    // raw HTML stays text.
    return MD_FLAG_PERMISSIVEURLAUTOLINKS | MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_NOHTML;
}

QString decodeMdEntity(const QString &e)
{
    static const QHash<QString, QString> named = {
        {QStringLiteral("&amp;"), QStringLiteral("&")},    {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},     {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&apos;"), QStringLiteral("'")},   {QStringLiteral("&nbsp;"), QString(QChar(0xA0))},
        {QStringLiteral("&copy;"), QStringLiteral("©")},   {QStringLiteral("&reg;"), QStringLiteral("®")},
        {QStringLiteral("&mdash;"), QStringLiteral("—")},  {QStringLiteral("&ndash;"), QStringLiteral("–")},
        {QStringLiteral("&hellip;"), QStringLiteral("…")}, {QStringLiteral("&middot;"), QStringLiteral("·")},
    };
    // A numeric entity loses its prefix and closing semicolon: "&#x41;" has 6 characters, so 2 are
    // taken from position 3, and hex 41 gives "A".
    if (e.startsWith(QLatin1String("&#"))) {
        bool ok = false;
        const bool hex = e.size() > 3 && (e.at(2) == QLatin1Char('x') || e.at(2) == QLatin1Char('X'));
        const uint cp = hex ? e.mid(3, e.size() - 4).toUInt(&ok, 16) : e.mid(2, e.size() - 3).toUInt(&ok, 10);
        // Zero, surrogates, values past the Unicode range and unreadable digits become the
        // replacement character.
        if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return QString(QChar(QChar::ReplacementCharacter));
        const char32_t c = cp;
        return QString::fromUcs4(&c, 1);
    }
    // An unlisted name comes back as it was written.
    return named.value(e, e);
}

void MdLists::enterList(MD_BLOCKTYPE type, void *detail)
{
    if (type == MD_BLOCK_UL) {
        lists.append(List{false, 0, QChar(), static_cast<MD_BLOCK_UL_DETAIL *>(detail)->is_tight != 0});
    } else if (type == MD_BLOCK_OL) {
        auto *d = static_cast<MD_BLOCK_OL_DETAIL *>(detail);
        // The list's own start and delimiter are kept, so one opening with "3)" counts on from 3.
        lists.append(List{true, d->start, QChar::fromLatin1(d->mark_delimiter), d->is_tight != 0});
    }
}

void MdLists::leaveList(MD_BLOCKTYPE type)
{
    // removeLast() must not be called on an empty list.
    if ((type == MD_BLOCK_UL || type == MD_BLOCK_OL) && !lists.isEmpty())
        lists.removeLast();
}

std::optional<QString> MdLists::itemMarker(const MD_BLOCK_LI_DETAIL *item)
{
    if (lists.isEmpty())
        return std::nullopt;
    List &l = lists.last();
    const qsizetype depth = lists.size();
    // Taking a marker advances the count, so call this once per item: next at 3 gives "3." and
    // leaves 4.
    QString marker = l.ordered ? QString::number(l.next++) + l.delim
                               : depth == 1 ? QStringLiteral("•") : depth == 2 ? QStringLiteral("◦") : QStringLiteral("▪");
    if (item->is_task)
        marker += item->task_mark == ' ' ? QStringLiteral(" ☐") : QStringLiteral(" ☑");
    return marker;
}
