#include "ui/kit/plain_text.h"

#include "ui/kit/style.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>

QString plainToolTip(const QString &text)
{
    // Text that cannot pass for markup is shown as it is already.
    if (text.isEmpty() || !Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

QString stripTags(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return QString(text).remove(tag);
}

namespace {
// Characters that are drawn as nothing (or act on the line around them) and so hide what a
// name holds.
bool invisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        // The Hangul fillers are letters that draw as blanks.
        return c == 0x115f || c == 0x1160 || c == 0x3164 || c == 0xffa0;
    }
}

bool isEmojiPart(char32_t c)
{
    const auto cat = QChar::category(c);
    return cat == QChar::Symbol_Other || cat == QChar::Symbol_Modifier || c == 0xfe0f;
}

bool joinsScript(char32_t c)
{
    if (!QChar::isLetter(c) && QChar::category(c) != QChar::Mark_NonSpacing &&
        QChar::category(c) != QChar::Mark_SpacingCombining)
        return false;
    switch (QChar::script(c)) {
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Common:
    case QChar::Script_Inherited:
    case QChar::Script_Unknown:
        return false;
    default:
        return true;
    }
}

// A zero-width joiner inside an emoji sequence (a family, a flag, a skin tone) and the joiners
// of the scripts that spell words with them are part of what the name looks like.
bool keptJoiner(char32_t c, char32_t before, char32_t after)
{
    if (c == 0x200d && isEmojiPart(before) && QChar::category(after) == QChar::Symbol_Other)
        return true;
    if (c == 0x200c || c == 0x200d)
        return joinsScript(before) && joinsScript(after) && QChar::script(before) == QChar::script(after);
    // The tags after a black flag spell the flag of a region.
    return c >= 0xe0020 && c <= 0xe007f && (before == 0x1f3f4 || (before >= 0xe0020 && before <= 0xe007f));
}

QString escaped(char32_t c)
{
    switch (c) {
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    case u' ':
        return QStringLiteral("\u2423");
    default:
        break;
    }
    if (c < 0x80)
        return QLatin1String("\\x") + QString::number(c, 16).rightJustified(2, QLatin1Char('0'));
    if (c <= 0xffff)
        return QLatin1String("\\u") + QString::number(c, 16).rightJustified(4, QLatin1Char('0'));
    return QLatin1String("\\U") + QString::number(c, 16).rightJustified(8, QLatin1Char('0'));
}

bool hidden(const QList<uint> &cps, qsizetype i, qsizetype trailingFrom)
{
    const char32_t c = cps.at(i);
    if (i >= trailingFrom)
        return true;
    if (!invisible(c))
        return false;
    const char32_t before = i > 0 ? cps.at(i - 1) : 0;
    const char32_t after = i + 1 < cps.size() ? cps.at(i + 1) : 0;
    return !keptJoiner(c, before, after);
}

// Where the run of blanks at the end begins (the size when there is none).
qsizetype trailingBlanks(const QList<uint> &cps)
{
    qsizetype i = cps.size();
    while (i > 0 && QChar::isSpace(cps.at(i - 1)))
        --i;
    return i;
}
} // namespace

QString visibleControls(const QString &text)
{
    // The common case (a plain name) is checked without building anything.
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.isSurrogate() || invisible(c.unicode());
    });
    if (plain && (text.isEmpty() || !text.back().isSpace()))
        return text;
    const QList<uint> cps = text.toUcs4();
    const qsizetype trailingFrom = trailingBlanks(cps);
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < cps.size(); ++i) {
        if (hidden(cps, i, trailingFrom))
            out += escaped(cps.at(i));
        else
            out += QChar::fromUcs4(cps.at(i));
    }
    return out;
}

QString shownName(const QString &name)
{
    if (name.isEmpty())
        return name;
    QString shown = visibleControls(name);
    if (shown.size() > kNameCap) {
        qsizetype cut = kNameCap;
        if (shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.left(cut) + QChar(0x2026);
    }
    return QChar(0x2068) + shown + QChar(0x2069);
}

QString elidedName(const QString &name, const QFontMetrics &metrics, int width, Qt::TextElideMode mode)
{
    const QString shown = shownName(name);
    if (shown.isEmpty() || metrics.horizontalAdvance(shown) <= width)
        return shown;
    // Cut inside the isolation, so the closing mark stays.
    const QString inner = metrics.elidedText(shown.mid(1, shown.size() - 2), mode, width);
    return QChar(0x2068) + inner + QChar(0x2069);
}

namespace {
// `elidedName` cut to `width` pixels of the interface's 13-pixel semi-bold face.
QString nameCutTo(const QString &name, int width)
{
    // Without a screen (a logic test) there are no fonts to measure: a share of the characters.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QString shown = shownName(name);
        const qsizetype chars = 32 * width / kInlineNameWidth;
        return shown.size() <= chars + 2 ? shown : QChar(0x2068) + shown.mid(1, chars) + QChar(0x2026) + QChar(0x2069);
    }
    return elidedName(name, QFontMetrics(uiFont(13, 600)), width);
}
} // namespace

QString inlineName(const QString &name) { return nameCutTo(name, kInlineNameWidth); }

QString inlineName(const QString &name, const QFont &font)
{
    return elidedName(name, QFontMetrics(font), kInlineNameWidth);
}

QString listedName(const QString &name) { return nameCutTo(name, kListedNameWidth); }

QString listedName(const QString &name, const QFont &font)
{
    return elidedName(name, QFontMetrics(font), kListedNameWidth);
}

namespace {
// `cut` (an elided form of a text) with every isolation it opened and left open closed again.
QString closeIsolates(QString cut)
{
    int open = 0;
    for (const QChar c : std::as_const(cut)) {
        const char16_t u = c.unicode();
        if (u == 0x2066 || u == 0x2067 || u == 0x2068)
            ++open;
        else if (u == 0x2069 && open > 0)
            --open;
    }
    cut.append(QString(open, QChar(0x2069)));
    return cut;
}
} // namespace

QString elidedLine(const QString &text, const QFontMetrics &metrics, int width)
{
    const QString cut = metrics.elidedText(text, Qt::ElideRight, width);
    return cut == text ? cut : closeIsolates(cut);
}

QString elidedLine(const QString &text, const QFontMetricsF &metrics, qreal width)
{
    const QString cut = metrics.elidedText(text, Qt::ElideRight, width);
    return cut == text ? cut : closeIsolates(cut);
}

QString oneLine(const QString &text)
{
    const auto isBreak = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\n' || u == u'\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
    };
    if (std::none_of(text.cbegin(), text.cend(), isBreak))
        return text;
    QString out;
    out.reserve(text.size());
    bool inBreak = false;
    for (const QChar c : text) {
        if (isBreak(c)) {
            if (!inBreak)
                out.append(u' ');
            inBreak = true;
            continue;
        }
        inBreak = false;
        out.append(c);
    }
    return out;
}
