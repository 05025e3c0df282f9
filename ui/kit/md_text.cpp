#include "ui/kit/md_text.h"

#include "ui/kit/rich_md.h"
#include "ui/kit/text_bounds.h"

#include <QHash>
#include <QList>

#include <md4c.h>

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
    if (e.startsWith(QLatin1String("&#"))) {
        bool ok = false;
        const bool hex = e.size() > 3 && (e.at(2) == QLatin1Char('x') || e.at(2) == QLatin1Char('X'));
        const uint cp = hex ? e.mid(3, e.size() - 4).toUInt(&ok, 16) : e.mid(2, e.size() - 3).toUInt(&ok, 10);
        if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return QString(QChar(QChar::ReplacementCharacter));
        const char32_t c = cp;
        return QString::fromUcs4(&c, 1);
    }
    return named.value(e, e);
}

namespace {

// Walks the parse as the document builder does, writing only its text: one line per block,
// list markers with the tab that follows them, code lines, cells one per line.
struct TextWalk {
    QString out;
    MdLineBreaks breaks = MdLineBreaks::Kept;
    struct List {
        bool ordered;
        unsigned next;
        QChar delim;
    };
    QList<List> lists;
    bool first = true;   // nothing written yet: the first block takes the document's first line
    bool liFresh = false;
    bool inCode = false;
    int tableDepth = 0;
    QString code;

    void newBlock()
    {
        if (first)
            first = false;
        else
            out += QLatin1Char('\n');
    }

    void enter(MD_BLOCKTYPE type, void *detail)
    {
        switch (type) {
        case MD_BLOCK_UL:
            lists.append(List{false, 0, QChar()});
            break;
        case MD_BLOCK_OL: {
            auto *d = static_cast<MD_BLOCK_OL_DETAIL *>(detail);
            lists.append(List{true, d->start, QChar::fromLatin1(d->mark_delimiter)});
            break;
        }
        case MD_BLOCK_LI: {
            auto *d = static_cast<MD_BLOCK_LI_DETAIL *>(detail);
            if (lists.isEmpty())
                break;
            List &l = lists.last();
            const int depth = int(lists.size());
            QString marker;
            if (l.ordered)
                marker = QString::number(l.next++) + l.delim;
            else
                marker = depth == 1 ? QStringLiteral("•") : depth == 2 ? QStringLiteral("◦") : QStringLiteral("▪");
            if (d->is_task)
                marker += d->task_mark == ' ' ? QStringLiteral(" ☐") : QStringLiteral(" ☑");
            if (depth > mdNestingLimit && tableDepth == 0 && !first) {
                out += marker + QLatin1Char(' ');
            } else {
                newBlock();
                out += marker + QLatin1Char('\t');
            }
            liFresh = true;
            break;
        }
        case MD_BLOCK_HR:
        case MD_BLOCK_H:
        case MD_BLOCK_TABLE:
            newBlock();
            liFresh = false;
            if (type == MD_BLOCK_TABLE)
                ++tableDepth;
            break;
        case MD_BLOCK_CODE:
            if (liFresh) {
                out += QLatin1Char('\n');
                liFresh = false;
            } else {
                newBlock();
            }
            inCode = true;
            code.clear();
            break;
        case MD_BLOCK_P:
            if (liFresh)
                liFresh = false;
            else if (tableDepth == 0)
                newBlock();
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            // Each cell is a block of its own.
            out += QLatin1Char('\n');
            break;
        default:
            break;
        }
    }

    void leave(MD_BLOCKTYPE type)
    {
        switch (type) {
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            if (!lists.isEmpty())
                lists.removeLast();
            break;
        case MD_BLOCK_LI:
            liFresh = false;
            break;
        case MD_BLOCK_CODE: {
            inCode = false;
            QStringView c = code;
            if (c.endsWith(QLatin1Char('\n')))
                c.chop(1);
            out += c;
            code.clear();
            break;
        }
        case MD_BLOCK_TABLE:
            --tableDepth;
            break;
        default:
            break;
        }
    }

    void text(MD_TEXTTYPE type, const MD_CHAR *s, MD_SIZE n)
    {
        if (inCode) {
            code += QString::fromUtf8(s, qsizetype(n));
            return;
        }
        liFresh = liFresh && tableDepth > 0;
        switch (type) {
        case MD_TEXT_NULLCHAR:
            out += QChar(QChar::ReplacementCharacter);
            break;
        case MD_TEXT_SOFTBR:
            out += breaks == MdLineBreaks::Flowing ? QLatin1Char(' ') : QLatin1Char('\n');
            break;
        case MD_TEXT_BR:
            out += QLatin1Char('\n');
            break;
        case MD_TEXT_ENTITY:
            out += decodeMdEntity(QString::fromUtf8(s, qsizetype(n)));
            break;
        default:
            out += QString::fromUtf8(s, qsizetype(n));
            break;
        }
    }
};

} // namespace

QString mdVisibleText(const QString &markdown, MdLineBreaks breaks)
{
    TextWalk walk;
    walk.breaks = breaks;
    walk.out.reserve(markdown.size());
    MD_PARSER parser{};
    parser.flags = mdDialectFlags();
    parser.enter_block = [](MD_BLOCKTYPE t, void *d, void *u) -> int {
        static_cast<TextWalk *>(u)->enter(t, d);
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE t, void *, void *u) -> int {
        static_cast<TextWalk *>(u)->leave(t);
        return 0;
    };
    parser.enter_span = [](MD_SPANTYPE, void *, void *) -> int { return 0; };
    parser.leave_span = [](MD_SPANTYPE, void *, void *) -> int { return 0; };
    parser.text = [](MD_TEXTTYPE t, const MD_CHAR *s, MD_SIZE n, void *u) -> int {
        static_cast<TextWalk *>(u)->text(t, s, n);
        return 0;
    };
    const QByteArray utf8 = markdown.toUtf8();
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &walk);
    return withoutBreakMarks(std::move(walk.out));
}
