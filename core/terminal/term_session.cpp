#include "core/terminal/term_session.h"

#include "core/net/api_client.h"
#include "core/net/redact.h"
#include "core/terminal/vterm_input_fixes.h"
#include "core/text/i18n.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebSocket>

#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr uint32_t wideContinuation = 0xffffffffu;
// The library decodes the text of one write onto its stack, four bytes a character: a few
// megabytes of output in one write overflow it. It is given at most this much at a time.
constexpr qsizetype writeSlice = 64 * 1024;

// The characters of a line stored in the scrollback stop at its last non-blank cell: most
// lines are short, and a full-width copy of every one would cost ten times the memory.
bool isBlank(const VTermScreenCell &cell)
{
    return cell.chars[0] == 0 && !cell.attrs.reverse && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
}

// A blank cell in the terminal's default colours, as the screen's own blanks are.
VTermScreenCell blankCell(const VTermColor &fg, const VTermColor &bg)
{
    VTermScreenCell cell;
    std::memset(&cell, 0, sizeof cell);
    cell.width = 1;
    cell.fg = fg;
    cell.bg = bg;
    return cell;
}

// A frame's text counts as JSON when it is exactly one JSON value of any kind. Qt parses only
// documents (objects and arrays), so the value is wrapped in an array of one.
std::optional<QJsonValue> parseJsonValue(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

std::optional<QString> jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

VTermKey vtermKey(TermKey key)
{
    switch (key) {
    case TermKey::Enter: return VTERM_KEY_ENTER;
    case TermKey::Tab: return VTERM_KEY_TAB;
    case TermKey::Backspace: return VTERM_KEY_BACKSPACE;
    case TermKey::Escape: return VTERM_KEY_ESCAPE;
    case TermKey::Up: return VTERM_KEY_UP;
    case TermKey::Down: return VTERM_KEY_DOWN;
    case TermKey::Left: return VTERM_KEY_LEFT;
    case TermKey::Right: return VTERM_KEY_RIGHT;
    case TermKey::Insert: return VTERM_KEY_INS;
    case TermKey::Delete: return VTERM_KEY_DEL;
    case TermKey::Home: return VTERM_KEY_HOME;
    case TermKey::End: return VTERM_KEY_END;
    case TermKey::PageUp: return VTERM_KEY_PAGEUP;
    case TermKey::PageDown: return VTERM_KEY_PAGEDOWN;
    default: break;
    }
    const int n = int(key) - int(TermKey::F1) + 1;
    return VTermKey(VTERM_KEY_FUNCTION(n));
}
} // namespace

// The history, stored compactly: a line keeps one UTF-16 unit per cell and its looks as runs
// of cells that look alike (most lines have one or a few), instead of a full cell record of
// about 40 bytes per column. Cells with combining marks or a character outside the basic
// plane, which are rare, are kept aside by column. Storage is sized exactly, never doubled.
struct TermSession::Scrollback {
    // Two noncharacters mark what the unit alone cannot hold.
    static constexpr char16_t continuationUnit = 0xFFFF; // the right half of a wide character
    static constexpr char16_t asideUnit = 0xFFFE;         // see `aside`

    struct Run {
        quint16 start; // first column of the run
        quint16 attrs;
        quint32 fg;
        quint32 bg;
    };
    struct Line {
        std::u16string chars;
        std::vector<Run> runs;
        std::vector<std::pair<quint16, std::u32string>> aside;
    };
    std::deque<Line> lines;
    VTermColor defaultFg;
    VTermColor defaultBg;

    VTermScreenCell blank() const { return blankCell(defaultFg, defaultBg); }

    static quint32 packColor(const VTermColor &c)
    {
        if (VTERM_COLOR_IS_INDEXED(&c))
            return quint32(c.type) | (quint32(c.indexed.idx) << 8);
        return quint32(c.type) | (quint32(c.rgb.red) << 8) | (quint32(c.rgb.green) << 16) | (quint32(c.rgb.blue) << 24);
    }
    static VTermColor unpackColor(quint32 v)
    {
        VTermColor c;
        std::memset(&c, 0, sizeof c);
        c.type = uint8_t(v & 0xff);
        if (VTERM_COLOR_IS_INDEXED(&c)) {
            c.indexed.idx = uint8_t((v >> 8) & 0xff);
        } else {
            c.rgb.red = uint8_t((v >> 8) & 0xff);
            c.rgb.green = uint8_t((v >> 16) & 0xff);
            c.rgb.blue = uint8_t((v >> 24) & 0xff);
        }
        return c;
    }
    static quint16 packAttrs(const VTermScreenCellAttrs &a)
    {
        return quint16(a.bold | (a.underline << 1) | (a.italic << 3) | (a.blink << 4) | (a.reverse << 5) | (a.strike << 6)
                       | (a.font << 7) | (a.dwl << 11) | (a.dhl << 12));
    }
    static VTermScreenCellAttrs unpackAttrs(quint16 v)
    {
        VTermScreenCellAttrs a;
        std::memset(&a, 0, sizeof a);
        a.bold = v & 1;
        a.underline = (v >> 1) & 3;
        a.italic = (v >> 3) & 1;
        a.blink = (v >> 4) & 1;
        a.reverse = (v >> 5) & 1;
        a.strike = (v >> 6) & 1;
        a.font = (v >> 7) & 15;
        a.dwl = (v >> 11) & 1;
        a.dhl = (v >> 12) & 3;
        return a;
    }

    // Cells whose looks are the same bytes need no packing: a run goes on.
    static bool sameLooks(const VTermScreenCell &a, const VTermScreenCell &b)
    {
        return std::memcmp(&a.attrs, &b.attrs, sizeof a.attrs) == 0 && std::memcmp(&a.fg, &b.fg, sizeof a.fg) == 0
            && std::memcmp(&a.bg, &b.bg, sizeof a.bg) == 0;
    }

    static void store(Line &line, const VTermScreenCell *cells, int used)
    {
        static thread_local std::vector<Run> runs;
        runs.clear();
        line.aside.clear();
        // Sized exactly: growing in place would round the storage up.
        if (line.chars.capacity() < size_t(used))
            line.chars = std::u16string(size_t(used), u'\0');
        else
            line.chars.resize(size_t(used));
        char16_t *chars = line.chars.data();
        for (int col = 0; col < used; ++col) {
            const VTermScreenCell &c = cells[col];
            const uint32_t base = c.chars[0];
            if (base == wideContinuation) {
                chars[col] = continuationUnit;
            } else if (base >= asideUnit || (base != 0 && c.chars[1] != 0)) {
                chars[col] = asideUnit;
                std::u32string all;
                for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
                    all.push_back(c.chars[i]);
                line.aside.emplace_back(quint16(col), std::move(all));
            } else {
                chars[col] = char16_t(base);
            }
            if (col > 0 && sameLooks(cells[col - 1], c))
                continue;
            const Run run{quint16(col), packAttrs(c.attrs), packColor(c.fg), packColor(c.bg)};
            if (runs.empty() || runs.back().attrs != run.attrs || runs.back().fg != run.fg || runs.back().bg != run.bg)
                runs.push_back(run);
        }
        line.runs.assign(runs.begin(), runs.end());
        // A reused line keeps the storage of a longer one otherwise.
        if (line.chars.capacity() > line.chars.size() + 8)
            line.chars.shrink_to_fit();
        if (line.runs.capacity() > line.runs.size())
            line.runs.shrink_to_fit();
    }

    VTermScreenCell load(const Line &line, int col) const
    {
        if (col < 0 || size_t(col) >= line.chars.size())
            return blank();
        VTermScreenCell cell;
        std::memset(&cell, 0, sizeof cell);
        const char16_t unit = line.chars[size_t(col)];
        if (unit == continuationUnit) {
            cell.chars[0] = wideContinuation;
        } else if (unit == asideUnit) {
            for (const auto &[at, all] : line.aside) {
                if (at != col)
                    continue;
                for (size_t i = 0; i < all.size() && i < VTERM_MAX_CHARS_PER_CELL; ++i)
                    cell.chars[i] = all[i];
            }
        } else {
            cell.chars[0] = unit;
        }
        const bool wide = size_t(col) + 1 < line.chars.size() && line.chars[size_t(col) + 1] == continuationUnit;
        cell.width = wide ? 2 : 1;
        const auto run = std::upper_bound(line.runs.begin(), line.runs.end(), col,
                                          [](int c, const Run &r) { return c < int(r.start); });
        const Run &r = *(run - 1);
        cell.attrs = unpackAttrs(r.attrs);
        cell.fg = unpackColor(r.fg);
        cell.bg = unpackColor(r.bg);
        return cell;
    }
};

struct TermSession::Callbacks {
    static TermSession *self(void *user) { return static_cast<TermSession *>(user); }

    static int damage(VTermRect rect, void *user)
    {
        self(user)->addDamage(
            QRect(rect.start_col, rect.start_row, rect.end_col - rect.start_col, rect.end_row - rect.start_row));
        return 1;
    }
    static int moveCursor(VTermPos pos, VTermPos oldPos, int visible, void *user)
    {
        TermSession *s = self(user);
        s->addDamage(QRect(oldPos.col, oldPos.row, 1, 1));
        s->refreshCursor(pos.row, pos.col, visible != 0);
        return 1;
    }
    static int setTermProp(VTermProp prop, VTermValue *val, void *user)
    {
        TermSession *s = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            s->refreshCursor(s->cursor_.row, s->cursor_.col, val->boolean != 0);
            break;
        case VTERM_PROP_CURSORBLINK:
            s->cursor_.blink = val->boolean != 0;
            break;
        case VTERM_PROP_CURSORSHAPE:
            s->cursor_.shape = val->number;
            break;
        case VTERM_PROP_TITLE: {
            const QString title = val->string ? QString::fromUtf8(val->string) : QString();
            if (title != s->windowTitle_) {
                s->windowTitle_ = title;
                Q_EMIT s->windowTitleChanged(title);
            }
            break;
        }
        case VTERM_PROP_ALTSCREEN:
            s->altScreen_ = val->boolean != 0;
            break;
        case VTERM_PROP_REVERSE:
            s->reverseVideo_ = val->boolean != 0;
            s->addDamage(QRect(0, 0, s->cols_, s->rows_));
            break;
        case VTERM_PROP_MOUSE:
            s->mouseMode_ = val->number;
            break;
        default:
            break;
        }
        return 1;
    }
    static int bell(void *user)
    {
        Q_EMIT self(user)->bell();
        return 1;
    }
    static int resize(int rows, int cols, void *user)
    {
        TermSession *s = self(user);
        s->rows_ = rows;
        s->cols_ = cols;
        s->addDamage(QRect(0, 0, cols, rows));
        return 1;
    }
    static int pushLine(int cols, const VTermScreenCell *cells, void *user)
    {
        TermSession *s = self(user);
        int used = cols;
        while (used > 0 && isBlank(cells[used - 1]))
            --used;
        auto &lines = s->scrollback_->lines;
        // Once the history is full, the oldest line's storage takes the new line: a flood of
        // output then scrolls without allocating.
        Scrollback::Line line;
        while (lines.size() >= size_t(TermSession::scrollbackLimit)) {
            line = std::move(lines.front());
            lines.pop_front();
        }
        Scrollback::store(line, cells, used);
        lines.push_back(std::move(line));
        ++s->scrolledLines_;
        s->scrollbackDirty_ = true;
        return 1;
    }
    static int popLine(int cols, VTermScreenCell *cells, void *user)
    {
        TermSession *s = self(user);
        auto &lines = s->scrollback_->lines;
        if (lines.empty())
            return 0;
        const Scrollback::Line &line = lines.back();
        for (int col = 0; col < cols; ++col)
            cells[col] = s->scrollback_->load(line, col);
        lines.pop_back();
        --s->scrolledLines_;
        s->scrollbackDirty_ = true;
        return 1;
    }
    static void output(const char *bytes, size_t len, void *user) { self(user)->onOutput(bytes, len); }


    static constexpr VTermScreenCallbacks screen = {
        &damage, nullptr /* moverect: scrolls arrive as damage */, &moveCursor, &setTermProp, &bell, &resize,
        &pushLine, &popLine,
    };
};

TermSession::TermSession(std::optional<int> slotId, const QString &title, QObject *parent)
    : QObject(parent)
    , title_(title)
    , slotId_(slotId)
    , scrollback_(std::make_unique<Scrollback>())
    , inputFixes_(std::make_unique<VtermInputFixes>([this] {
        VTermValue font;
        vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_FONT, &font);
        return font.number;
    }))
{
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &Callbacks::screen, this);
    // One rectangle per burst: the view repaints it whole, which is cheaper than many pieces.
    vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_SCREEN);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_output_set_callback(vt_, &Callbacks::output, this);
    vterm_screen_reset(screen_, 1);
    vterm_state_get_default_colors(vterm_obtain_state(vt_), &scrollback_->defaultFg, &scrollback_->defaultBg);
    damage_.clear();
}

TermSession::~TermSession()
{
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
    vterm_free(vt_);
}

int TermSession::scrollbackCount() const
{
    return int(scrollback_->lines.size());
}

bool TermSession::isConnected() const
{
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

QUrl TermSession::socketUrl(const ApiClient &api, const QString &sessionId, std::optional<int> slotId, int cols,
                            int rows)
{
    ApiQuery query{{QStringLiteral("session_id"), sessionId}};
    if (slotId)
        query.append({QStringLiteral("slot_id"), *slotId});
    query.append({QStringLiteral("cols"), cols});
    query.append({QStringLiteral("rows"), rows});
    return api.socketUrl(QStringLiteral("/ws/term"), query);
}

void TermSession::connect(const ApiClient &api, const QString &sessionId)
{
    if (socket_ || ended_)
        return;
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QObject::connect(socket_, &QWebSocket::connected, this, [this] {
        sendResize();
        // What was typed while the socket opened follows, in order.
        const QStringList typed = std::exchange(pendingInput_, {});
        for (const QString &text : typed)
            sendText(text);
    });
    QObject::connect(socket_, &QWebSocket::textMessageReceived, this, &TermSession::handleTextFrame);
    QObject::connect(socket_, &QWebSocket::binaryMessageReceived, this, &TermSession::handleBinaryFrame);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QObject::connect(socket_, &QWebSocket::errorOccurred, this,
#else
    QObject::connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
#endif
                     [this, token = api.token()](QAbstractSocket::SocketError) {
                         // The error text may quote the address, token included, in any encoding.
                         end(std::nullopt, redactSecret(socket_->errorString(), token));
                     });
    QObject::connect(socket_, &QWebSocket::disconnected, this, [this] { end(std::nullopt, std::nullopt); });
    socket_->open(socketUrl(api, sessionId, slotId_, cols_, rows_));
}

void TermSession::close()
{
    ended_ = true;
    closed_ = true;
    dropSocket(false);
}

void TermSession::handleBinaryFrame(const QByteArray &bytes)
{
    if (closed_)
        return;
    // An unfinished character at the end of one frame is completed by the next.
    const QString text = decoder_.decode(bytes);
    if (!text.isEmpty())
        feed(text.toUtf8());
}

void TermSession::handleTextFrame(const QString &text)
{
    if (closed_)
        return;
    const std::optional<QJsonValue> value = parseJsonValue(text);
    if (!value) {
        write(text);
        return;
    }
    if (!value->isObject())
        return;
    const QJsonObject message = value->toObject();
    if (message.value(QLatin1String("t")) != QLatin1String("exit"))
        return;
    end(jsonText(message.value(QLatin1String("code"))), jsonText(message.value(QLatin1String("error"))));
}

void TermSession::write(const QString &text)
{
    feed(text.toUtf8());
}

void TermSession::feed(const QByteArray &utf8)
{
    if (utf8.isEmpty())
        return;
    inputFixes_->process(utf8, [this](QByteArrayView bytes) { writeToModel(bytes); });
    vterm_screen_flush_damage(screen_);
    if (scrollbackDirty_) {
        scrollbackDirty_ = false;
        Q_EMIT scrollbackChanged();
    }
    Q_EMIT changed();
}

void TermSession::writeToModel(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        qsizetype n = std::min(bytes.size(), writeSlice);
        // A slice ends on a character boundary (the bytes are UTF-8 we encoded ourselves).
        if (n < bytes.size()) {
            qsizetype cut = n;
            while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
                --cut;
            if (cut > 0)
                n = cut;
        }
        vterm_input_write(vt_, bytes.data(), size_t(n));
        bytes = bytes.sliced(n);
    }
}

void TermSession::end(const std::optional<QString> &code, const std::optional<QString> &error)
{
    if (ended_)
        return;
    ended_ = true;
    QString line = QStringLiteral("\r\n\x1b[2m[") + ::tr(QStringLiteral("The shell ended"));
    if (code)
        line += QStringLiteral(" (") + *code + QStringLiteral(")");
    if (error)
        line += QStringLiteral(" · ") + *error;
    line += QStringLiteral("]\x1b[0m\r\n");
    write(line);
    // Nothing more is sent or read once the shell has ended.
    dropSocket(true);
    Q_EMIT endedChanged();
}

void TermSession::dropSocket(bool fromSocketSignal)
{
    pendingInput_.clear();
    if (!socket_)
        return;
    socket_->disconnect(this);
    // A socket that is not open has no one to say goodbye to.
    const auto drop = [](QWebSocket *socket) {
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->close();
        else
            socket->abort();
    };
    if (!fromSocketSignal) {
        drop(socket_);
        return;
    }
    // Inside the socket's own error or end signal Qt still reports on its descriptor, and the
    // socket may still call itself connected: closing or aborting it there writes to or pulls a
    // dead descriptor from under Qt's notifier. It waits for the next turn of the loop.
    QPointer<QWebSocket> socket(socket_);
    QMetaObject::invokeMethod(
        this,
        [socket, drop] {
            if (socket)
                drop(socket);
        },
        Qt::QueuedConnection);
}

void TermSession::send(const QJsonObject &message)
{
    if (ended_ || !socket_ || socket_->state() != QAbstractSocket::ConnectedState)
        return;
    socket_->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void TermSession::sendResize()
{
    send(QJsonObject{{QStringLiteral("t"), QStringLiteral("r")}, {QStringLiteral("c"), cols_}, {QStringLiteral("r"), rows_}});
}

void TermSession::onOutput(const char *bytes, size_t len)
{
    const QString text = outputDecoder_.decode(QByteArrayView(bytes, qsizetype(len)));
    if (!text.isEmpty())
        sendText(text);
}

void TermSession::sendText(const QString &text)
{
    if (text.isEmpty() || ended_)
        return;
    // Keys come as soon as the tab shows, before its socket is open: they wait for it.
    if (!isConnected()) {
        pendingInput_.append(text);
        return;
    }
    send(QJsonObject{{QStringLiteral("t"), QStringLiteral("i")}, {QStringLiteral("d"), text}});
}

void TermSession::sendKey(TermKey key, int modifiers)
{
    if (ended_)
        return;
    vterm_keyboard_key(vt_, vtermKey(key), VTermModifier(modifiers));
}

void TermSession::sendChar(uint codePoint, int modifiers)
{
    if (ended_)
        return;
    vterm_keyboard_unichar(vt_, codePoint, VTermModifier(modifiers));
}

void TermSession::paste(const QString &text)
{
    if (ended_ || text.isEmpty())
        return;
    // The bracketing tells a shell that asked for it not to run pasted lines one by one.
    vterm_keyboard_start_paste(vt_);
    sendText(text);
    vterm_keyboard_end_paste(vt_);
}

void TermSession::mouseMove(int row, int col, int modifiers)
{
    if (!ended_)
        vterm_mouse_move(vt_, row, col, VTermModifier(modifiers));
}

void TermSession::mouseButton(int button, bool pressed, int modifiers)
{
    if (!ended_)
        vterm_mouse_button(vt_, button, pressed, VTermModifier(modifiers));
}

void TermSession::resize(int cols, int rows)
{
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    if (cols == cols_ && rows == rows_)
        return;
    vterm_set_size(vt_, rows, cols);
    vterm_screen_flush_damage(screen_);
    cols_ = cols;
    rows_ = rows;
    if (scrollbackDirty_) {
        scrollbackDirty_ = false;
        Q_EMIT scrollbackChanged();
    }
    sendResize();
    Q_EMIT changed();
}

void TermSession::addDamage(const QRect &rect)
{
    // A flood scrolls the whole screen: once all of it is damaged there is nothing to add.
    if (damage_.size() == 1 && damage_.front() == QRect(0, 0, cols_, rows_))
        return;
    QRect merged = rect.intersected(QRect(0, 0, cols_, rows_));
    if (merged.isEmpty())
        return;
    // Damage inside a rectangle already noted adds nothing.
    for (const QRect &r : std::as_const(damage_)) {
        if (r.contains(merged))
            return;
    }
    // Fold in every rectangle that overlaps or touches, until none does.
    for (bool again = true; again;) {
        again = false;
        for (qsizetype i = 0; i < damage_.size(); ++i) {
            if (damage_[i].adjusted(-1, -1, 1, 1).intersects(merged)) {
                merged = merged.united(damage_[i]);
                damage_.removeAt(i);
                again = true;
                break;
            }
        }
    }
    damage_.append(merged);
}

QList<QRect> TermSession::takeDamage()
{
    QList<QRect> out;
    out.swap(damage_);
    return out;
}

void TermSession::refreshCursor(int row, int col, bool visible)
{
    cursor_.row = row;
    cursor_.col = col;
    cursor_.visible = visible;
    addDamage(QRect(col, row, 1, 1));
}

namespace {
TermCell convert(VTermScreen *screen, const VTermScreenCell &in)
{
    TermCell out;
    if (in.chars[0] == wideContinuation) {
        out.width = 0;
    } else {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && in.chars[i]; ++i) {
            const char32_t c = in.chars[i];
            out.text += QString::fromUcs4(&c, 1);
        }
        out.width = in.width;
    }
    out.bold = in.attrs.bold;
    out.italic = in.attrs.italic;
    out.underline = int(in.attrs.underline);
    out.blink = in.attrs.blink;
    out.reverse = in.attrs.reverse;
    out.strike = in.attrs.strike;
    out.dim = VtermInputFixes::isDim(in.attrs.font);
    out.hidden = VtermInputFixes::isHidden(in.attrs.font);
    const auto color = [screen](const VTermColor &c, bool foreground) {
        TermColor tc;
        if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
            tc.kind = TermColor::Default;
        else if (VTERM_COLOR_IS_INDEXED(&c)) {
            tc.kind = TermColor::Indexed;
            tc.index = c.indexed.idx;
        } else
            tc.kind = TermColor::Rgb;
        VTermColor rgb = c;
        vterm_screen_convert_color_to_rgb(screen, &rgb);
        tc.argb = 0xff000000u | (quint32(rgb.rgb.red) << 16) | (quint32(rgb.rgb.green) << 8) | quint32(rgb.rgb.blue);
        return tc;
    };
    out.fg = color(in.fg, true);
    out.bg = color(in.bg, false);
    return out;
}
} // namespace

TermCell TermSession::cell(int row, int col) const
{
    if (col < 0 || col >= cols_ || row >= rows_ || row < -scrollbackCount())
        return convert(screen_, scrollback_->blank());
    if (row >= 0) {
        VTermScreenCell raw;
        if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &raw))
            return convert(screen_, scrollback_->blank());
        return convert(screen_, raw);
    }
    const auto &line = scrollback_->lines[scrollback_->lines.size() - size_t(-row)];
    return convert(screen_, scrollback_->load(line, col));
}

QList<TermCell> TermSession::line(int row) const
{
    QList<TermCell> out;
    out.reserve(cols_);
    for (int col = 0; col < cols_; ++col)
        out.append(cell(row, col));
    return out;
}

QString TermSession::lineText(int row) const
{
    QString text;
    for (const TermCell &c : line(row)) {
        if (c.width == 0)
            continue;
        text += c.text.isEmpty() ? QStringLiteral(" ") : c.text;
    }
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}
