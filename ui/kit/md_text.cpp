/*
 * Turns Markdown into plain text in one pass over the parser's events. Block events decide where
 * lines start and write the list markers, while text events append to the output. Code is gathered
 * in a buffer of its own and added when its block closes. The finished string goes through
 * withoutBreakMarks() before it is returned.
 */
#include "ui/kit/md_text.h"

#include "ui/kit/md_walk.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/text_bounds.h"

namespace {

// Walks the parse as the document builder does, writing only its text: one line per block,
// list markers with the tab that follows them, code lines, cells one per line.
struct TextWalk : MdLists {
    QString out;
    MdLineBreaks breaks = MdLineBreaks::Kept;
    bool first = true;   // nothing written yet: the first block takes the document's first line
    // Set while an item's marker has been written and nothing follows it yet; the block that comes
    // next uses it to decide whether it needs a line of its own.
    bool liFresh = false;
    bool inCode = false;
    int tableDepth = 0;
    QString code;

    // The line break goes before a block, not after it, so the text neither starts nor ends with
    // one added here.
    void newBlock()
    {
        if (first)
            first = false;
        else
            out += QLatin1Char('\n');
    }

    void enterBlock(MD_BLOCKTYPE type, void *detail)
    {
        enterList(type, detail);
        switch (type) {
        case MD_BLOCK_LI: {
            const auto marker = itemMarker(static_cast<MD_BLOCK_LI_DETAIL *>(detail));
            if (!marker)
                break;
            // Beyond the nesting limit a marker joins the line being written, followed by a space
            // instead of a tab.
            if (lists.size() > mdNestingLimit && tableDepth == 0 && !first) {
                out += *marker + QLatin1Char(' ');
            } else {
                newBlock();
                out += *marker + QLatin1Char('\t');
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
            // Code that opens an item starts on the line below the marker.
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
            // An item's first paragraph stays on the marker's line, and a second one gets its own:
            // "•", tab, "one", then "two" on the next line.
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

    void enterSpan(MD_SPANTYPE, void *) {}
    void leaveSpan(MD_SPANTYPE) {}

    void leaveBlock(MD_BLOCKTYPE type)
    {
        leaveList(type);
        switch (type) {
        case MD_BLOCK_LI:
            liFresh = false;
            break;
        case MD_BLOCK_CODE: {
            inCode = false;
            QStringView c = code;
            // The parser ends every code line with a line break. Only the last is dropped, so
            // "a\nb\n" becomes "a\nb" and blank lines at the end of the code survive.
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
        // Items of a tight list bring no paragraph block, so the text itself has to end the fresh
        // state.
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
    mdWalk(markdown.toUtf8(), walk);
    return withoutBreakMarks(std::move(walk.out));
}
