/*
 * Turns one row of the activity timeline into positioned pieces, paints them and says what a click
 * on them does. layoutStep() and stepText() both run buildStep(), which picks a layout by the
 * row's type and the entry's kind; an expandable step gets a header line and, when open, a Body
 * that stacks pieces downwards. stepText() joins the pieces' `copy` and `sep` and ignores
 * positions. paintStep(), diffAt() and hitStep() read the finished StepLayout and not the model,
 * so whatever they need must be stored in the pieces.
 */
#include "ui/work/activity/step_layout.h"

#include "core/model/dashboard_state.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/md_text.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/style.h"
#include "ui/kit/text_bounds.h"
#include "ui/kit/widgets.h"
#include "ui/work/activity/style_activity.h"
#include "ui/work/activity/timeline_model.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>

namespace {
constexpr double kLine = 26;        // a step's header line
constexpr double kIndent = 28;      // icon column; bodies start here
constexpr double kGap = 6;
constexpr double kPad = 8;          // inside monospace boxes
constexpr double kAgentRow = 34;
constexpr int kTitleChars = 400;    // enough for any header line; longer titles are elided anyway
constexpr int kLineKindChars = 2000;

QFont sized(double px, int weight = 400, bool italic = false)
{
    QFont f = uiFont(px, weight);
    f.setItalic(italic);
    return f;
}

QFont monoFont(double px)
{
    return AppFonts::mono(px);
}

// One text laid out at a width; every line advances by `lineHeight` (0: the font's own). A text
// of any size lays out in bounded time: it is cut at outputCharLimit, and long runs get break
// opportunities (a copy takes the step's text, not these lines).
std::shared_ptr<QTextLayout> wrapped(const QString &text, const QFont &font, double width, double lineFactor,
                                     bool anywhere, double *height)
{
    // QTextLayout breaks lines only at line separators.
    QString shown = withBreakMarks(outputBlock(QString(), text, false).text);
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(shown, font);
    QTextOption option;
    // With `anywhere` a word wider than the line, such as a long path, is split instead of running
    // out of the box.
    option.setWrapMode(anywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    layout->setTextOption(option);
    // QTextLayout otherwise drops most of its shaping after endLayout() and has to redo it for
    // each draw; these layouts are kept and painted repeatedly.
    layout->setCacheEnabled(true);
    const QFontMetricsF fm(font);
    // Dividing by 0.75 turns points into pixels at 96 dpi: 9.375 pt is 12.5 px, and a factor of
    // 1.45 then asks for 18.125. The maximum keeps lines from overlapping when the font is taller
    // than that, and also covers a font sized in pixels, whose pointSizeF() is -1.
    const double lineHeight = lineFactor > 0 ? qMax(fm.height(), font.pointSizeF() / 0.75 * lineFactor) : fm.height();
    double y = 0;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        // The floor of 10 keeps a very narrow or negative width from reaching the line breaker.
        line.setLineWidth(qMax(10.0, width));
        // The extra leading is split evenly above and below the glyphs: a 16 high font in an 18
        // high line starts 1 lower.
        line.setPosition(QPointF(0, y + (lineHeight - fm.height()) / 2));
        y += lineHeight;
    }
    layout->endLayout();
    *height = std::ceil(y);
    return layout;
}

// One line, elided at the right to fit.
std::shared_ptr<QTextLayout> oneLine(const QString &text, const QFont &font, double width, double *used = nullptr)
{
    // Cutting comes first, so the replacements and the eliding below work on a bounded string
    // whatever the title's size.
    QString flat = text.left(kTitleChars);
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const QFontMetricsF fm(font);
    const QString shown = elidedLine(flat, fm, qMax(0.0, width));
    auto layout = std::make_shared<QTextLayout>(shown, font);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        // The text is already elided to `width`, and just one line is created here. A huge line
        // width keeps rounding from wrapping the last word onto a second line that nobody creates.
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    // This is the width of the elided text, not of the whole one, so a caller can put the next
    // piece right after what is drawn.
    if (used)
        *used = fm.horizontalAdvance(shown);
    return layout;
}

// `rect` and the text position are relative to the row's top left. `copy` stays empty here; unless
// the caller sets it, stepText() skips the piece.
StepPiece textPiece(std::shared_ptr<QTextLayout> layout, const QRectF &rect, const QColor &color)
{
    StepPiece p;
    p.kind = StepPiece::Kind::Text;
    p.text = std::move(layout);
    p.rect = rect;
    p.textAt = rect.topLeft();
    p.color = color;
    return p;
}

// Whether every character of a laid-out text has a glyph of its own (glyph 0 is a font's
// "missing" box).
bool drawsEveryCharacter(const QTextLayout &layout)
{
    // glyphRuns() has glyphs only for lines already laid out, so this must be called after
    // endLayout().
    for (const QGlyphRun &run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                return false;
    return true;
}

// A single header line's text, centred vertically in the line. An italic face that lacks a
// script (Arabic, say, in faces that have no slanted form of it) falls back to the upright
// face, so the text reads instead of showing boxes.
StepPiece headerText(const QString &text, const QFont &wanted, double x, double width, const QColor &color, double *used = nullptr,
                     bool textOnly = false)
{
    // In this mode `used` is not written, so callers that pass it must start it at a value they
    // can use. The missing layout also means such a piece cannot be painted.
    if (textOnly) {
        StepPiece p;
        p.rect = QRectF(x, 0, width, kLine);
        return p;
    }
    QFont font = wanted;
    auto layout = oneLine(text, font, width, used);
    // Upright fonts skip the glyph check. The second oneLine() call is needed because the upright
    // face has other widths, so both the eliding and `used` may change.
    if (font.italic() && !drawsEveryCharacter(*layout)) {
        font.setItalic(false);
        layout = oneLine(text, font, width, used);
    }
    const QFontMetricsF fm(font);
    StepPiece p = textPiece(std::move(layout), QRectF(x, 0, width, kLine), color);
    // A 16 high font in the 26 high line starts at y = 5. `rect` still spans the full line height.
    p.textAt = QPointF(x, (kLine - fm.height()) / 2);
    return p;
}

// The widest of some diff rows as painted (diffRowText).
double diffWidth(const QList<DiffLine> &lines)
{
    // Rows of printable ASCII are measured by counting: 80 characters in 7 wide cells are 560,
    // with no text shaping. That is exact as long as diffFont() gives each of these characters the
    // advance of 'M'. A row with any other character, a control character included, is measured as
    // a whole.
    const QFontMetricsF fm(ActivityStyle::diffFont());
    const double cell = fm.horizontalAdvance(QLatin1Char('M'));
    double widest = 0;
    for (const DiffLine &l : lines) {
        const QString text = diffRowText(l.text);
        bool ascii = true;
        for (const QChar c : text)
            if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
                ascii = false;
                break;
            }
        widest = qMax(widest, ascii ? text.size() * cell : fm.horizontalAdvance(text));
    }
    return widest;
}

// The body under a step's header, top to bottom.
class Body
{
public:
    // m_y starts at kLine, just under the header line that buildStep() has already added. The Body
    // writes into `out` by reference, so `out` must outlive it, and out.height is not set until
    // finish() is called.
    Body(StepLayout &out, double x, double width, bool textOnly)
        : m_out(out), m_x(x), m_width(width), m_y(kLine), m_textOnly(textOnly)
    {
    }

    double y() const { return m_y; }

    // The piece is appended first, because copy() writes to the last piece. advance() then moves
    // m_y past it, so the next piece starts kGap below.
    void plain(const QString &text, const QFont &font, const QColor &color, double lineFactor = 0)
    {
        if (m_textOnly)
            return textOnly(StepPiece::Kind::Text, text);
        double h = 0;
        auto layout = wrapped(text, font, m_width, lineFactor, true, &h);
        m_out.pieces.append(textPiece(std::move(layout), QRectF(m_x, m_y, m_width, h), color));
        advance(h);
        copy(text);
    }

    void box(const QString &text, const QColor &color)
    {
        if (m_textOnly)
            return textOnly(StepPiece::Kind::Box, text);
        // The text wraps in the width left between the two pads: a body 364 wide gives it 348. The
        // box is then 16 higher than its text, and textAt starts one pad in from the corner.
        double h = 0;
        auto layout = wrapped(text, monoFont(12), m_width - 2 * kPad, 1.4, true, &h);
        StepPiece p;
        p.kind = StepPiece::Kind::Box;
        p.rect = QRectF(m_x, m_y, m_width, h + 2 * kPad);
        p.text = std::move(layout);
        p.textAt = QPointF(m_x + kPad, m_y + kPad);
        p.color = color;
        p.fill = ActivityStyle::blockFill();
        m_out.pieces.append(p);
        advance(p.rect.height());
        copy(text);
    }

    // Adds the prefix and the path as two pieces, so that just the path is a link. In a copy they
    // still read as one line: the prefix carries the line break and the space, and the link's
    // separator is empty when a prefix stands before it.
    void fileLine(const QString &prefix, const QString &path)
    {
        if (m_textOnly) {
            if (!prefix.isEmpty())
                textOnly(StepPiece::Kind::Text, prefix + QLatin1Char(' '));
            textOnly(StepPiece::Kind::Link, path, !prefix.isEmpty());
            return;
        }
        const QFont font = sized(12.5);
        double x = m_x;
        double h = QFontMetricsF(font).height();
        if (!prefix.isEmpty()) {
            double used = 0;
            // A third of the width is the most a prefix may take, so a long one is elided and the
            // path keeps the rest. In a body 300 wide with a prefix that uses 60, the path gets
            // 240.
            auto layout = oneLine(prefix + QLatin1Char(' '), font, m_width / 3, &used);
            m_out.pieces.append(textPiece(std::move(layout), QRectF(x, m_y, used, h), ActivityStyle::text()));
            m_out.pieces.last().copy = prefix + QLatin1Char(' ');
            m_out.pieces.last().sep = QStringLiteral("\n");
            x += used;
        }
        double ph = 0;
        auto layout = wrapped(path, font, m_x + m_width - x, 0, true, &ph);
        StepPiece link = textPiece(std::move(layout), QRectF(x, m_y, m_x + m_width - x, ph), ActivityStyle::link());
        link.kind = StepPiece::Kind::Link;
        // hitStep() hands this target back on a click, so it has to be the full path and not the
        // wrapped text.
        link.target = path;
        link.copy = path;
        link.sep = prefix.isEmpty() ? QStringLiteral("\n") : QString();
        m_out.pieces.append(link);
        // The path may wrap to several lines while the prefix is one line high, so the taller of
        // the two decides where the next piece goes.
        advance(qMax(h, ph));
        m_out.plainText += QLatin1Char('\n') + (prefix.isEmpty() ? path : prefix + QLatin1Char(' ') + path);
    }

    // `index` is the diff's number within the step. It comes back from hitStep() as the diff to
    // open, selects the diff in openDiffs, and is the key of its sideways offset in paintStep().
    void diff(const InputBlock &block, int index, bool whole)
    {
        StepPiece p;
        p.kind = StepPiece::Kind::Diff;
        // A block of 50 lines with a limit of 20 shows 20 and hides 30, and gets 21 rows because
        // the \"more\" line needs one. paintStep() and hitStep() both look for that line at row
        // lines.size(), so the extra row must stay last.
        const int shown = whole ? int(block.lines.size()) : qMin(int(block.lines.size()), block.limit);
        p.lines = block.lines.mid(0, shown);
        p.hiddenLines = int(block.lines.size()) - shown;
        // Measuring is skipped when just the text is wanted. The insets on both sides belong to
        // the content, so a row scrolled to its end keeps its margin.
        p.contentWidth = m_textOnly ? 0 : diffWidth(p.lines) + 2 * ActivityStyle::diffInset;
        p.diffIndex = index;
        const int rows = shown + (p.hiddenLines > 0 ? 1 : 0);
        p.rect = QRectF(m_x, m_y, m_width, rows * ActivityStyle::diffRowHeight());
        m_out.pieces.append(p);
        advance(p.rect.height());
        QStringList texts;
        for (const DiffLine &l : std::as_const(p.lines))
            texts.append(l.text);
        // The raw line texts are joined here, not the painted form from diffRowText(). paintStep()
        // counts selection offsets the same way, as text length plus one per line, so the two must
        // change together.
        copy(texts.join(QLatin1Char('\n')));
    }

    // Only Diff blocks raise diffIndex. A file line or a command between two diffs therefore does
    // not shift the numbers held in `openDiffs`.
    void input(const QList<InputBlock> &blocks, const QSet<int> &openDiffs)
    {
        int diffIndex = 0;
        for (const InputBlock &b : blocks) {
            switch (b.kind) {
            case InputBlock::Kind::FileLine: fileLine(b.prefix, b.text); break;
            case InputBlock::Kind::Diff: diff(b, diffIndex, openDiffs.contains(diffIndex)); ++diffIndex; break;
            case InputBlock::Kind::Command:
            case InputBlock::Kind::Json: box(b.text, ActivityStyle::text()); break;
            case InputBlock::Kind::Description: plain(b.text, sized(12), ActivityStyle::text()); break;
            }
        }
    }

    void output(const OutputBlock &block)
    {
        // Sets the label slightly further from the piece above, on top of the usual gap.
        m_y += 2;
        // The label arrives untranslated from outputBlock() and is translated here, so callers
        // should pass the key, such as \"Result\".
        plain(::tr(block.label), sized(11, 700), block.error ? ActivityStyle::error() : ActivityStyle::hint());
        box(block.text, block.error ? ActivityStyle::error() : ActivityStyle::text());
    }

    // m_y already includes the gap after the last piece, so the bottom margin is kGap + 4 = 10,
    // rounded up to a whole pixel.
    void finish() { m_out.height = int(std::ceil(m_y + 4)); }

private:
    void advance(double h) { m_y += h + kGap; }
    // The piece just added copies `t`, on a line of its own.
    void copy(const QString &t)
    {
        // Needs a piece to have been appended just before, since last() on an empty list is
        // invalid.
        m_out.plainText += QLatin1Char('\n') + t;
        m_out.pieces.last().copy = t;
        m_out.pieces.last().sep = QStringLiteral("\n");
    }
    // A piece with its text and nothing laid out.
    void textOnly(StepPiece::Kind kind, const QString &t, bool sameLine = false)
    {
        // Leaves out.plainText alone, unlike copy(); stepText() reads the pieces and has no use
        // for it.
        StepPiece p;
        p.kind = kind;
        p.copy = t;
        p.sep = sameLine ? QString() : QStringLiteral("\n");
        m_out.pieces.append(p);
    }

    StepLayout &m_out;
    double m_x, m_width, m_y;
    bool m_textOnly;
};

QString timeText(qint64 ts) { return fmtTimeMs(ts); }

// A string \"true\" or the number 1 does not count; a missing value gives false as well.
bool isTrue(const QJsonValue &v) { return v.isBool() && v.toBool(); }

// The detail of a thinking step or a lone result can be any size; like tool outputs it is cut
// so that opening it never lays out megabytes.
QString bounded(const QString &text)
{
    return outputBlock(QString(), text, false).text;
}

// Places avatar, name and role from left to right, each starting where the one before ended.
// Without a state, or when the slot is not found, the row is reduced to the name \"?\".
void layoutAgentHeader(const StepInputs &in, const TimelineRow &row, int width, StepLayout &out)
{
    std::optional<Slot> slot = in.state ? in.state->slotById(row.slotId) : std::nullopt;
    double x = 6;
    if (slot) {
        StepPiece avatar;
        avatar.kind = StepPiece::Kind::Avatar;
        // A 20 high circle in the 34 high row sits at (34 - 20) / 2 + 2 = 9; the name and role are
        // lowered by the same 2 to stay level with it.
        avatar.rect = QRectF(x, (kAgentRow - 20) / 2 + 2, 20, 20);
        avatar.color = Palette::slot(row.slotId);
        avatar.target = initials(slot->name());
        out.pieces.append(avatar);
        x += 26;
    }
    const QString name = slot ? slot->name() : QStringLiteral("?");
    const QFont bold = sized(13, 700);
    const double top = (kAgentRow - QFontMetricsF(bold).height()) / 2 + 2;
    double used = 0;
    // A copy takes the name as shown, so that a selection's ends fall where they were drawn.
    const QString shown = slot ? shownName(name) : name;
    auto nameLayout = oneLine(shown, bold, width - x - 8, &used);
    StepPiece n = textPiece(std::move(nameLayout), QRectF(x, 0, used, kAgentRow), ActivityStyle::text());
    n.textAt = QPointF(x, top);
    n.copy = shown;
    out.pieces.append(n);
    // plainText keeps the full name and role, while the pieces hold what shownName() returns.
    QString plain = name;
    if (slot) {
        const QJsonValue roleValue = slot->json().value(QLatin1String("role"));
        // A role that is not a string is treated like a missing one, and an empty role adds no
        // separator.
        if (const auto role = roleValue.isString() ? std::optional<QString>(roleValue.toString()) : std::nullopt; role && !role->isEmpty()) {
            const QFont f = sized(13);
            // The name is laid out first and may take nearly the whole row. The role is elided
            // into what remains, which can be nothing; oneLine() raises a negative width to 0.
            const double rx = x + used;
            StepPiece r = textPiece(oneLine(QStringLiteral(" · ") + shownName(*role), f, width - rx - 8), QRectF(rx, 0, width - rx, kAgentRow),
                                    ActivityStyle::hint());
            r.textAt = QPointF(rx, top);
            r.copy = QStringLiteral(" · ") + shownName(*role);
            out.pieces.append(r);
            plain += QStringLiteral(" · ") + *role;
        }
    }
    out.plainText = plain;
    out.height = int(kAgentRow);
}

// A one-line kind that wraps when long (approval, error, status); a detail longer than a few
// lines' worth is cut with "…" (a copy takes it whole).
void layoutLine(const QString &text, const QColor &color, int width, StepLayout &out, bool textOnly)
{
    // Set before the two paths part, so both results carry the whole text.
    out.plainText = text;
    if (textOnly) {
        StepPiece p;
        p.copy = text;
        out.pieces.append(p);
        return;
    }
    double h = 0;
    // At most kLineKindChars characters are laid out, plus the ellipsis. `copy` below is set from
    // `text` and not from the excerpt.
    const TextExcerpt shown = excerpt(text, kLineKindChars);
    auto layout = wrapped(shown.cut ? shown.text + QStringLiteral("…") : text, sized(12.5), width - 8, 0, true, &h);
    out.pieces.append(textPiece(std::move(layout), QRectF(4, 4, width - 8, h), color));
    out.pieces.last().copy = text;
    // `h` is already a whole number, since wrapped() rounds it up, so the cast cuts nothing off;
    // the 8 is a margin of 4 above and below.
    out.height = int(h + 8);
}

// A row laid out, or (`textOnly`) only its pieces' texts, with nothing laid out.
StepLayout buildStep(const StepInputs &in, int width, bool textOnly);
} // namespace

QString toolIcon(const QString &tool)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("Read"), QStringLiteral("👁")},      {QStringLiteral("Write"), QStringLiteral("📝")},
        {QStringLiteral("Edit"), QStringLiteral("✎")},       {QStringLiteral("MultiEdit"), QStringLiteral("✎")},
        {QStringLiteral("Bash"), QStringLiteral("〉")},      {QStringLiteral("shell"), QStringLiteral("〉")},
        {QStringLiteral("Grep"), QStringLiteral("🔍")},      {QStringLiteral("Glob"), QStringLiteral("🔍")},
        {QStringLiteral("WebFetch"), QStringLiteral("🌐")},  {QStringLiteral("WebSearch"), QStringLiteral("🌐")},
        {QStringLiteral("Task"), QStringLiteral("🤖")},      {QStringLiteral("Agent"), QStringLiteral("🤖")},
        {QStringLiteral("TodoWrite"), QStringLiteral("☑")},
    };
    // Tool names are matched exactly, case included, and an unlisted or empty name gets the
    // wrench.
    return icons.value(tool, QStringLiteral("🔧"));
}

// These are the steps whose body is a change to a file, so their diff shows without a click. The
// tool name matters just for a tool_call; a file_change opens whatever `tool` holds.
bool stepOpensByDefault(const QString &kind, const QString &tool)
{
    if (kind == QLatin1String("file_change"))
        return true;
    return kind == QLatin1String("tool_call") && (tool == QLatin1String("Edit") || tool == QLatin1String("MultiEdit"));
}

QString thinkingTitle(const std::optional<QString> &detail, const QString &title)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Only the start can reach the title: flatten a bounded prefix, not a megabyte.
    QString text = (detail ? *detail : title).left(4000);
    // Line breaks and runs of spaces become one space each, so the title fits on one line before
    // it is cut to 160.
    text.replace(space, QStringLiteral(" "));
    return truncate(text, 160);
}

// Must agree with buildStep(): the kinds listed here are the ones that get a header and a body
// there. A thinking step counts only when it has a detail, because otherwise there is nothing to
// open.
bool stepExpandable(const TimelineModel &model, int rowIndex)
{
    const TimelineRow &row = model.rows()[rowIndex];
    if (row.type != TimelineRow::Type::Step)
        return false;
    const ActivityEntry &e = model.entries()[row.entry];
    const QString kind = entryKind(e);
    if (kind == QLatin1String("thinking"))
        return e.detail().has_value();
    return kind == QLatin1String("tool_call") || kind == QLatin1String("tool_result") || kind == QLatin1String("command")
        || kind == QLatin1String("file_change");
}

StepLayout layoutStep(const StepInputs &in, int width)
{
    return buildStep(in, width, false);
}

// Builds the row in text mode, where the width of 400 does not affect a step's text. A title T, a
// time M and a file path P come out as \"T · M\", then P on the next line.
QString stepText(const StepInputs &in)
{
    const StepLayout row = buildStep(in, 400, true);
    QString out;
    for (const StepPiece &piece : row.pieces) {
        // A skipped piece, such as the icon, also loses its separator. The first piece that has
        // text is added without one, so the result does not begin with a line break.
        if (piece.copy.isEmpty())
            continue;
        if (!out.isEmpty())
            out += piece.sep;
        out += piece.copy;
    }
    return out;
}

namespace {

// Each kind that has a layout of its own returns early; what is left after those checks is either
// an expandable step or a plain status line. `width` is the full row width, and the margins are
// taken off in each branch.
StepLayout buildStep(const StepInputs &in, int width, bool textOnly)
{
    StepLayout out;
    out.width = width;
    // Colours and fonts are fixed in the pieces as they are built, so the layout records which
    // theme generation they were taken from.
    out.generation = themeGeneration();
    out.expanded = in.expanded;
    const TimelineRow &row = in.model->rows()[in.row];
    if (row.type == TimelineRow::Type::Header) {
        layoutAgentHeader(in, row, width, out);
        return out;
    }
    const ActivityEntry &e = in.model->entries()[row.entry];
    const QString kind = entryKind(e);
    const QJsonObject &data = e.data();
    const bool err = in.model->stepError(row.entry);
    const QColor titleColor = err ? ActivityStyle::error() : ActivityStyle::text();

    if (kind == QLatin1String("text")) {
        // The bubble has a margin of 4 and a padding of 12 on each side: a row 400 wide leaves 368
        // for the text. The floor of 40 keeps the Markdown layout usable in a very narrow pane.
        const double inner = qMax(40, width - 8 - 2 * 12);
        const QString detail = e.detail().value_or(QString());
        // The limit grows with the number of parts asked for: three parts allow three times
        // mdPartChars. Laying out a prefix bounds the cost of a very long message.
        const TextExcerpt part = excerpt(detail, mdPartChars * in.textParts);
        out.textParts = in.textParts;
        StepPiece p;
        p.kind = StepPiece::Kind::Markdown;
        // `copy` is the visible text of the part that is shown, so selection offsets count in it,
        // while plainText keeps the whole Markdown source.
        p.copy = mdVisibleText(part.text, MdLineBreaks::Kept);
        out.plainText = detail;
        if (textOnly) {
            out.pieces.append(p);
            return out;
        }
        p.md = MdCache::instance().get(part.text, int(inner), 13.5);
        // The height follows from the Markdown laid out at `inner`; the 20 is the padding of 10
        // above and below, and textAt must use the same 10.
        p.rect = QRectF(4, 4, width - 8, p.md->height() + 2 * 10);
        p.textAt = QPointF(4 + 12, 4 + 10);
        p.fill = ActivityStyle::bubbleFill();
        out.pieces.append(p);
        double bottom = p.rect.bottom();
        // The link row goes below the bubble and lines up with its text. It has no `copy`, so it
        // stays out of copied text.
        if (part.cut) {
            StepPiece more;
            more.kind = StepPiece::Kind::ShowMore;
            more.rect = QRectF(4 + 12, bottom, width - 8 - 12, showMoreHeight);
            out.pieces.append(more);
            bottom = more.rect.bottom();
        }
        out.height = int(std::ceil(bottom + 4));
        out.plainText = detail;
        return out;
    }
    if (kind == QLatin1String("approval")) {
        QString text = QStringLiteral("✋ ") + ::tr(e.title());
        if (e.detail())
            text += QStringLiteral(" — ") + *e.detail();
        // Three outcomes are kept apart: allowed, refused, and no boolean at all, which shows in
        // the hint colour as undecided.
        const QJsonValue allowed = data.value(QLatin1String("allowed"));
        const QColor color = allowed.isBool() ? (allowed.toBool() ? ActivityStyle::ok() : ActivityStyle::error()) : ActivityStyle::hint();
        layoutLine(text, color, width, out, textOnly);
        return out;
    }
    if (kind == QLatin1String("error")) {
        QString text = QStringLiteral("⚠ ") + ::tr(e.title());
        if (e.detail())
            text += QStringLiteral(" — ") + ::tr(*e.detail());
        layoutLine(text, ActivityStyle::error(), width, out, textOnly);
        return out;
    }
    // The title is centred and the rule leaves a gap for it. With a width of 400 and a title of
    // 100, x is 150, so the rule is drawn from 8 to 142 and from 258 to 392.
    if (kind == QLatin1String("turn_end")) {
        out.plainText = ::tr(e.title());
        if (textOnly) {
            StepPiece t;
            t.copy = out.plainText;
            out.pieces.append(t);
            return out;
        }
        const QFont f = sized(11.5);
        double used = 0;
        // Taking 80 off the width leaves at least 40 on each side of the title, so some of the
        // rule stays visible however long the title is.
        auto layout = oneLine(::tr(e.title()), f, width - 80, &used);
        const double x = (width - used) / 2;
        StepPiece rule;
        rule.kind = StepPiece::Kind::Rule;
        rule.rect = QRectF(8, kLine / 2, width - 16, 0);
        // For this kind textAt is not a point: x() is where the left stroke ends and y() is where
        // the right stroke begins, both as horizontal positions.
        rule.textAt = QPointF(x - 8, x + used + 8);   // the gap the title leaves in the line
        rule.color = theme().border;
        out.pieces.append(rule);
        StepPiece t = textPiece(std::move(layout), QRectF(x, 0, used, kLine), ActivityStyle::hint());
        t.textAt = QPointF(x, (kLine - QFontMetricsF(f).height()) / 2);
        t.copy = out.plainText;
        out.pieces.append(t);
        out.height = int(kLine);
        out.plainText = ::tr(e.title());
        return out;
    }
    const bool expander = kind == QLatin1String("thinking") || kind == QLatin1String("tool_call")
        || kind == QLatin1String("tool_result") || kind == QLatin1String("command") || kind == QLatin1String("file_change");
    // Kinds not handled above and without a body end here, so an unknown kind still shows its
    // title.
    if (!expander) {
        layoutLine(::tr(e.title()), ActivityStyle::hint(), width, out, textOnly);
        return out;
    }

    // The header line: icon, title, (exit code), time at the right end.
    const QString tool = data.value(QLatin1String("tool")).toString();
    QString icon;
    if (kind == QLatin1String("thinking"))
        icon = QStringLiteral("💭");
    else if (kind == QLatin1String("tool_call"))
        icon = toolIcon(tool);
    else if (kind == QLatin1String("tool_result"))
        icon = err ? QStringLiteral("⚠") : QStringLiteral("↳");
    else if (kind == QLatin1String("command"))
        icon = QStringLiteral("〉");
    else
        icon = QStringLiteral("✎");
    const QFont timeFont = sized(11.5);
    const QString time = timeText(e.ts());
    // Measured before the title, because the time keeps its full width and the title gets the
    // remainder.
    const double timeW = QFontMetricsF(timeFont).horizontalAdvance(time);
    // The icon copies nothing; the title line reads "title · time".
    const auto add = [&](StepPiece piece, const QString &copy, const QString &sep) {
        piece.copy = copy;
        piece.sep = sep;
        out.pieces.append(piece);
    };
    add(headerText(icon, sized(13), 6, kIndent - 6, titleColor, nullptr, textOnly), {}, {});
    // With a width of 400 and a time of 40 the title gets 400 - 28 - 40 - 14 = 318 and ends at
    // 346. The time starts at 354, which leaves a gap of 8.
    const double titleW = qMax(20.0, width - kIndent - timeW - 14);
    QString title;
    if (kind == QLatin1String("thinking")) {
        title = thinkingTitle(e.detail(), e.title());
        add(headerText(title, sized(13, 400, true), kIndent, titleW, ActivityStyle::hint(), nullptr, textOnly), title, {});
    } else if (kind == QLatin1String("command")) {
        // The presence of the key decides, not its value, so an exit code of 0 is shown too.
        const bool ended = data.contains(QLatin1String("exit_code"));
        const QString exitText = ended ? QStringLiteral("  ") + ::tr(QStringLiteral("exit {code}"), {{QStringLiteral("code"), inputText(data.value(QLatin1String("exit_code")))}})
                                       : QString();
        const QFont hintFont = sized(12);
        // The exit code's width is reserved before the title is elided. A long command is
        // shortened and its exit code stays visible right behind it.
        const double exitW = QFontMetricsF(hintFont).horizontalAdvance(exitText);
        double used = 0;
        title = e.title();
        // `used` places the exit code directly after the drawn title; in text mode it stays 0, and
        // the position is of no use there.
        add(headerText(title, monoFont(12.5), kIndent, qMax(20.0, titleW - exitW), titleColor, &used, textOnly), title, {});
        if (ended)
            add(headerText(exitText, hintFont, kIndent + used, exitW + 2, ActivityStyle::hint(), nullptr, textOnly), exitText, {});
        title += exitText;
    } else {
        title = ::tr(e.title());
        add(headerText(title, sized(13), kIndent, titleW, titleColor, nullptr, textOnly), title, {});
    }
    add(headerText(time, timeFont, width - timeW - 6, timeW + 2, ActivityStyle::hint(), nullptr, textOnly), time,
        QStringLiteral(" · "));
    // The time is left out here although it is part of what stepText() returns. A Body adds its
    // own lines after this title.
    out.plainText = title;

    // out.header is what makes the row clickable, so it is set before the collapsed case returns.
    // A thinking step without a detail leaves it empty, and hitStep() then offers no toggle.
    const bool hasBody = kind != QLatin1String("thinking") || e.detail().has_value();
    if (hasBody)
        out.header = QRectF(0, 0, width, kLine);
    if (!hasBody || !in.expanded) {
        out.height = int(kLine);
        return out;
    }

    // The body starts under the title, not the icon: a row 400 wide gives it 364, which keeps 8
    // free at the right.
    Body body(out, kIndent, qMax(40, width - int(kIndent) - 8), textOnly);
    if (kind == QLatin1String("thinking")) {
        body.plain(bounded(*e.detail()), sized(12.5), ActivityStyle::hint(), 1.45);
    } else if (kind == QLatin1String("tool_call")) {
        // An input that is not an object is passed on as an empty one, so the blocks come from
        // toolInput() alone.
        const QJsonValue input = data.value(QLatin1String("input"));
        body.input(toolInput(tool, input.isObject() ? input.toObject() : QJsonObject()), in.openDiffs);
        // Output stored on the call itself comes first, then the separate result entries the model
        // links to it. A call with neither shows just its input.
        const QString own = e.detail().value_or(QString());
        if (!own.isEmpty())
            body.output(outputBlock(QStringLiteral("Result"), own, data.value(QLatin1String("status")).toString() == QLatin1String("failed")));
        for (int r : in.model->resultsOf(row.entry)) {
            const ActivityEntry &result = in.model->entries()[r];
            const bool isError = isTrue(result.data().value(QLatin1String("is_error")));
            const QString detail = result.detail().value_or(QString());
            // An empty result still gets a box with a placeholder, which tells it apart from a
            // call that has no result yet.
            body.output(outputBlock(isError ? QStringLiteral("Error") : QStringLiteral("Result"),
                                    detail.isEmpty() ? ::tr(QStringLiteral("(empty)")) : detail, isError));
        }
    } else if (kind == QLatin1String("tool_result")) {
        body.box(bounded(e.detail().value_or(QString())), ActivityStyle::text());
    } else if (kind == QLatin1String("command")) {
        const QString detail = e.detail().value_or(QString());
        // outputBlock() gets the detail directly and limits its size; the error colour follows the
        // same flag as the title.
        body.output(outputBlock(QStringLiteral("Output"), detail.isEmpty() ? ::tr(QStringLiteral("(no output)")) : detail, err));
    } else {
        const QJsonValue changes = data.value(QLatin1String("changes"));
        // The changes are wrapped as the input of an apply_patch call, so file changes and patch
        // calls share the code that makes blocks. Anything but an array counts as no changes.
        const QJsonObject input{{QStringLiteral("changes"), changes.isArray() ? changes.toArray() : QJsonArray()}};
        body.input(toolInput(QStringLiteral("apply_patch"), input), in.openDiffs);
    }
    // Has to come after the last piece, since it sets the row's height from where the stacking
    // ended.
    body.finish();
    return out;
}

} // namespace

// `pos` is relative to the row. The pointer refers into layout.pieces, so it is valid only while
// that layout exists and its pieces are unchanged.
const StepPiece *diffAt(const StepLayout &layout, const QPointF &pos)
{
    for (const StepPiece &piece : layout.pieces)
        if (piece.kind == StepPiece::Kind::Diff && piece.rect.contains(pos))
            return &piece;
    return nullptr;
}

// `origin` is the row's top left in the painter's coordinates and is added to each piece as it is
// drawn. Both pointers may be null: without offsets diffs are drawn unscrolled, and without a
// selection nothing is marked.
void paintStep(QPainter &p, const StepLayout &layout, const QPointF &origin, const QHash<int, int> *diffOffsets,
               const StepSelection *selection)
{
    // The offsets of piece i that the selection covers.
    const auto span = [selection](int i, const StepPiece &piece) -> std::pair<int, int> {
        if (!selection || i < selection->fromPiece || i > selection->toPiece || !selectablePiece(piece))
            return {0, 0};
        const int length = pieceLength(piece);
        // The first piece is marked from fromOffset, the last up to toOffset, and pieces between
        // them whole. From piece 2, offset 5, to piece 4, offset 3, piece 3 is covered fully. The
        // minimum keeps an offset past the end of a piece within it.
        return {i == selection->fromPiece ? std::min(selection->fromOffset, length) : 0,
                i == selection->toPiece ? std::min(selection->toOffset, length) : length};
    };
    const auto ranges = [&](int i, const StepPiece &piece) {
        QList<QTextLayout::FormatRange> out;
        const auto [a, b] = span(i, piece);
        if (b > a) {
            QTextLayout::FormatRange range;
            range.start = a;
            range.length = b - a;
            range.format.setBackground(theme().selection);
            out.append(range);
        }
        return out;
    };
    int index = -1;
    // A painter without a clip reports an empty rectangle. The whole row is used then, as every
    // piece would otherwise be skipped.
    const QRectF clip = p.clipBoundingRect().isEmpty() ? QRectF(origin, QSizeF(layout.width, layout.height))
                                                       : p.clipBoundingRect();
    const int rh = ActivityStyle::diffRowHeight();
    for (const StepPiece &piece : layout.pieces) {
        // Counted before the skip below, because the selection numbers all pieces, including those
        // outside the clip.
        ++index;
        const QRectF r = piece.rect.translated(origin);
        // One pixel of slack above and below keeps a piece on the edge of the clip. The rule is
        // exempt, as its rectangle has no height.
        if (!r.adjusted(0, -1, 0, 1).intersects(clip) && piece.kind != StepPiece::Kind::Rule)
            continue;
        switch (piece.kind) {
        case StepPiece::Kind::Text:
        case StepPiece::Kind::Link:
            p.setPen(piece.color);
            piece.text->draw(&p, piece.textAt + origin, ranges(index, piece));
            break;
        case StepPiece::Kind::Box: {
            // Antialiasing is on just for the rounded corners and is switched off again, so it
            // does not carry over to the pieces that follow.
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(piece.fill);
            p.drawRoundedRect(r, 6, 6);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(piece.color);
            piece.text->draw(&p, piece.textAt + origin, ranges(index, piece));
            break;
        }
        case StepPiece::Kind::Markdown:
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(piece.fill);
            p.drawRoundedRect(r, 8, 8);
            p.setRenderHint(QPainter::Antialiasing, false);
            if (const auto [a, b] = span(index, piece); b > a)
                piece.md->paint(p, piece.textAt + origin, a, b);
            else
                piece.md->paint(p, piece.textAt + origin);
            break;
        case StepPiece::Kind::ShowMore:
            paintShowMore(p, r.toRect());
            break;
        case StepPiece::Kind::Rule: {
            // A line one pixel wide is sharp when it runs through pixel centres: a top of 10.3
            // becomes 10.5.
            const double y = std::floor(r.top()) + 0.5;
            p.setPen(QPen(piece.color, 1));
            p.drawLine(QPointF(r.left(), y), QPointF(origin.x() + piece.textAt.x(), y));
            p.drawLine(QPointF(origin.x() + piece.textAt.y(), y), QPointF(r.right(), y));
            break;
        }
        case StepPiece::Kind::Avatar: {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(piece.color);
            p.drawEllipse(r);
            p.setPen(theme().white);
            p.setFont(sized(9, 700));
            p.drawText(r, Qt::AlignCenter, piece.target);
            p.setRenderHint(QPainter::Antialiasing, false);
            break;
        }
        case StepPiece::Kind::Diff: {
            // The clip set below would otherwise stay in force for the later pieces; restore() at
            // the end of the case lifts it.
            p.save();
            QPainterPath path;
            path.addRoundedRect(r, ActivityStyle::diffRadius, ActivityStyle::diffRadius);
            p.setRenderHint(QPainter::Antialiasing);
            // Intersecting keeps the painter's existing clip, so the diff cannot paint outside the
            // area being refreshed, and scrolled text is cut at the rounded edge.
            p.setClipPath(path, Qt::IntersectClip);
            p.fillRect(r, ActivityStyle::blockFill());
            p.setRenderHint(QPainter::Antialiasing, false);
            const double dx = diffOffsets ? diffOffsets->value(piece.diffIndex, 0) : 0;
            const QFont font = ActivityStyle::diffFont();
            p.setFont(font);
            const QFontMetricsF fm(font);
            const double base = (rh - fm.height()) / 2 + fm.ascent();
            // Only the rows that cross the visible area.
            const int first = qMax(0, int((clip.top() - r.top()) / rh));
            // With rows 20 high and a clip from 100 to 190 below the top of the diff, rows 5 to 9
            // are painted. The bound by lines.size() - 1 leaves out the \"more\" row, which is
            // drawn separately.
            const int last = qMin(int(piece.lines.size()) - 1, int((clip.bottom() - r.top()) / rh));
            // Selected rows are marked whole.
            const auto [selFrom, selTo] = span(index, piece);
            // Offsets count in the piece's copied text, where each line takes its length plus one
            // for the line break. Lines \"ab\" and \"cde\" start at 0 and 3, so the skipped rows
            // must be added up first.
            int lineStart = 0;
            for (int i = 0; i < first; ++i)
                lineStart += int(piece.lines[i].text.size()) + 1;
            for (int i = first; i <= last; ++i) {
                const DiffLine &line = piece.lines[i];
                const double y = r.top() + i * rh;
                const QColor bg = ActivityStyle::diffRow(line.kind);
                if (bg.alpha() > 0)
                    p.fillRect(QRectF(r.left(), y, r.width(), rh), bg);
                const int lineEnd = lineStart + int(line.text.size());
                // An empty line is treated as one character long, so it is marked when the
                // selection runs across it. A selection that starts at the very end of a line does
                // not mark that line.
                if (selTo > selFrom && selFrom < std::max(lineEnd, lineStart + 1) && selTo > lineStart)
                    p.fillRect(QRectF(r.left(), y, r.width(), rh), theme().selection);
                lineStart = lineEnd + 1;
                p.setPen(ActivityStyle::text());
                // Only the text moves with the sideways offset; the row's background and selection
                // keep the full width of the box.
                p.drawText(QPointF(r.left() + ActivityStyle::diffInset - dx, y + base), diffRowText(line.text));
            }
            // Rows wider than the box scroll sideways (Shift+wheel); a thin bar shows where.
            if (piece.contentWidth > r.width()) {
                // With content 800 wide in a box of 400 the bar is 200 long, and an offset of 200
                // puts it 100 from the left edge.
                const double share = r.width() / piece.contentWidth;
                const double x = r.left() + dx / piece.contentWidth * r.width();
                p.fillRect(QRectF(x, r.bottom() - 3, r.width() * share, 2), theme().border);
            }
            if (piece.hiddenLines > 0) {
                p.setPen(ActivityStyle::link());
                // Drawn in the row after the last shown line, without the sideways offset, so it
                // stays readable while the diff is scrolled.
                p.drawText(QPointF(r.left() + ActivityStyle::diffInset, r.top() + piece.lines.size() * rh + base),
                           ::tr(piece.hiddenLines == 1 ? QStringLiteral("+{n} more line") : QStringLiteral("+{n} more lines"),
                                {{QStringLiteral("n"), piece.hiddenLines}}));
            }
            p.restore();
            break;
        }
        }
    }
}

// `pos` is relative to the row. Pieces are tried before the header, and the first one that has an
// action wins; a piece without one does not stop the search.
StepHit hitStep(const StepLayout &layout, const QPointF &pos)
{
    for (const StepPiece &piece : layout.pieces) {
        if (!piece.rect.contains(pos))
            continue;
        if (piece.kind == StepPiece::Kind::Link)
            return {StepHit::Action::OpenPath, piece.target, -1};
        if (piece.kind == StepPiece::Kind::ShowMore)
            return {StepHit::Action::ShowMore, {}, -1};
        // Only the extra row below the shown lines opens the diff. With 20 shown rows of height 18
        // that is y >= 360 from the diff's top; a click on the lines above it does nothing.
        if (piece.kind == StepPiece::Kind::Diff && piece.hiddenLines > 0
            && pos.y() >= piece.rect.top() + piece.lines.size() * ActivityStyle::diffRowHeight())
            return {StepHit::Action::ShowDiff, {}, piece.diffIndex};
    }
    // `header` covers the full width of the top line, so a click on the icon, the title or the
    // time toggles the step. It is empty for rows that have no body.
    if (!layout.header.isEmpty() && layout.header.contains(pos))
        return {StepHit::Action::Toggle, {}, -1};
    return {};
}
