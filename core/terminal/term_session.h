#pragma once

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include "core/terminal/utf8_stream.h"
#include <QUrl>

#include <memory>
#include <optional>

class ApiClient;
class VtermInputFixes;
class QWebSocket;
struct VTerm;
struct VTermScreen;

// A colour of a terminal cell. Default colours are left to the view's theme; indexed colours
// 0-15 are the theme's ANSI colours; `argb` always holds the terminal's own idea of the colour.
struct TermColor {
    enum Kind { Default, Indexed, Rgb };
    Kind kind = Default;
    int index = 0;
    quint32 argb = 0xff000000;
    bool operator==(const TermColor &) const = default;
};

struct TermCell {
    QString text; // the cell's characters (a base and its combining marks); empty when blank
    int width = 1; // 2 for the first cell of a wide character, 0 for the cell it covers
    bool bold = false;
    bool italic = false;
    int underline = 0; // 0 off, 1 single, 2 double, 3 curly
    bool blink = false;
    bool reverse = false;
    bool strike = false;
    bool dim = false; // faint text (SGR 2)
    bool hidden = false; // concealed text (SGR 8): kept, copied, never drawn
    TermColor fg;
    TermColor bg;
};

struct TermCursor {
    int row = 0;
    int col = 0;
    bool visible = true;
    bool blink = true;
    int shape = 1; // 1 block, 2 underline, 3 bar
};

// Modifier bits for the keyboard helpers, the same values the terminal model uses.
enum TermModifier { TermShift = 1, TermAlt = 2, TermCtrl = 4 };

// Keys with no character of their own.
enum class TermKey {
    Enter, Tab, Backspace, Escape, Up, Down, Left, Right, Insert, Delete, Home, End, PageUp, PageDown,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// One terminal tab: the terminal model, its socket on /ws/term and the end of the shell.
// The view reads the screen and the scrollback, listens to changed() and takes the damage;
// it hands keys, pastes and its fitted size to the session, which sends them to the shell.
class TermSession : public QObject {
    Q_OBJECT
public:
    static constexpr int scrollbackLimit = 10000;

    TermSession(std::optional<int> slotId, const QString &title, QObject *parent = nullptr);
    ~TermSession() override;

    QString title() const { return title_; }
    std::optional<int> slotId() const { return slotId_; }
    bool ended() const { return ended_; }
    bool isConnected() const;

    // The /ws/term address of the client's server: session_id, slot_id (when there is one),
    // cols and rows, then the client's token; ws, or wss for an https server.
    static QUrl socketUrl(const ApiClient &api, const QString &sessionId, std::optional<int> slotId, int cols,
                          int rows);
    // Opens the socket in the background; nothing reconnects it. The client is only used here.
    void connect(const ApiClient &api, const QString &sessionId);
    // Ends the session from our side: no end line, no endedChanged().
    void close();

    // What the socket delivers; public so that the decoding can be driven without a server.
    void handleBinaryFrame(const QByteArray &bytes);
    void handleTextFrame(const QString &text);

    // The screen. Rows from -scrollbackCount() to -1 are scrollback lines, -1 the newest.
    int columns() const { return cols_; }
    int rows() const { return rows_; }
    int scrollbackCount() const;
    // Lines moved into the scrollback minus lines pulled back, since creation. A view scrolled
    // back into the history adds the growth since its last look to stay on the same lines.
    qint64 scrolledLines() const { return scrolledLines_; }
    TermCell cell(int row, int col) const;
    QList<TermCell> line(int row) const;
    QString lineText(int row) const; // the characters of a line, trailing blanks removed
    TermCursor cursor() const { return cursor_; }
    QString windowTitle() const { return windowTitle_; }
    bool altScreen() const { return altScreen_; }
    bool reverseVideo() const { return reverseVideo_; }
    int mouseMode() const { return mouseMode_; } // 0 none, 1 click, 2 drag, 3 move

    // Damaged screen areas since the last call, in cells (x = column, y = row), merged so that
    // no two overlap or touch; emptied by the call.
    QList<QRect> takeDamage();

    // Changes the model's size; the shell learns it once the socket is open.
    void resize(int cols, int rows);
    // Writes text to the terminal as if the shell had printed it.
    void write(const QString &text);

    void sendText(const QString &text); // typed characters, exactly as given
    void sendKey(TermKey key, int modifiers = 0);
    void sendChar(uint codePoint, int modifiers = 0);
    void paste(const QString &text);
    void mouseMove(int row, int col, int modifiers = 0);
    void mouseButton(int button, bool pressed, int modifiers = 0);

Q_SIGNALS:
    // The screen, the cursor or the scrollback changed (once per burst of output).
    void changed();
    void scrollbackChanged();
    void windowTitleChanged(const QString &title);
    void bell();
    // The shell or its connection ended (not after close()).
    void endedChanged();

private:
    struct Callbacks;
    friend struct Callbacks;

    void feed(const QByteArray &utf8);
    void writeToModel(QByteArrayView bytes);
    void end(const std::optional<QString> &code, const std::optional<QString> &error);
    void send(const QJsonObject &message);
    void dropSocket(bool fromSocketSignal);
    void sendResize();
    void onOutput(const char *bytes, size_t len);
    void addDamage(const QRect &rect);
    void refreshCursor(int row, int col, bool visible);

    QString title_;
    std::optional<int> slotId_;
    bool ended_ = false;
    VTerm *vt_ = nullptr;
    VTermScreen *screen_ = nullptr;
    int cols_ = 80;
    int rows_ = 24;
    QWebSocket *socket_ = nullptr;
    QStringList pendingInput_; // typed before the socket opened, sent once it has
    Utf8Stream decoder_;
    Utf8Stream outputDecoder_;
    struct Scrollback;
    std::unique_ptr<Scrollback> scrollback_;
    std::unique_ptr<VtermInputFixes> inputFixes_;
    bool scrollbackDirty_ = false;
    qint64 scrolledLines_ = 0;
    bool closed_ = false;
    QList<QRect> damage_;
    TermCursor cursor_;
    QString windowTitle_;
    bool altScreen_ = false;
    bool reverseVideo_ = false;
    int mouseMode_ = 0;
};
