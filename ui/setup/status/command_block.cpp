/*
 * Draws a framed shell command as selectable text with, unless it is a comment, a button that
 * copies it. Nothing changes m_command after construction, so m_copy either exists for the block's
 * whole life or stays null. copy() sets m_copied, sync() turns that flag into the button's text
 * and icon, and a callback of the clock clears it again.
 */
#include "ui/setup/status/command_block.h"

#include "core/text/i18n.h"
#include "ui/kit/clock.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/setup/status/setup_tool.h"
#include "ui/setup/status/style_setup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace {
// Both foreground roles are set, so the colour does not depend on which one the label paints with.
// Editing a copy keeps the rest of the palette.
void colour(QLabel *label, const QColor &c)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    label->setPalette(p);
}
} // namespace

CommandBlock::CommandBlock(const QString &command, QWidget *parent) : CommandBlock(command, Clock::system(), parent)
{
}

// The clock is held by reference and must outlive the block. m_command is set before the body
// runs, so comment() can already be used there.
CommandBlock::CommandBlock(const QString &command, Clock &clock, QWidget *parent)
    : QWidget(parent), m_command(command), m_clock(clock)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 6, 6);
    row->setSpacing(0);
    m_prompt = new QLabel(comment() ? QString() : QStringLiteral("$ "), this);
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setFont(AppFonts::mono(13));
    colour(m_prompt, withAlpha(SetupStyle::commandGold(), 0.8));
    row->addWidget(m_prompt, 0, Qt::AlignTop);
    m_text = new QLabel(command, this);
    // Left to itself, QLabel guesses the format and might read a command with angle brackets as
    // rich text; the text shown would then differ from what copy() takes.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(AppFonts::mono(13));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    colour(m_text, comment() ? SetupStyle::commandComment() : SetupStyle::commandText());
    row->addWidget(m_text, 1, Qt::AlignTop);
    if (!comment()) {
        m_copy = new AppButton(QString(), [] {
            ButtonStyle style = AppButtons::text(SetupStyle::commandGold());
            style.fontSize = 13;
            style.padding = QMargins(10, 3, 10, 3);
            return style;
        }, this);
        row->addSpacing(8);
        row->addWidget(m_copy, 0, Qt::AlignTop);
        connect(m_copy, &QAbstractButton::clicked, this, &CommandBlock::copy);
    } else {
        setMinimumHeight(36);
    }
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { sync(); });
    sync();
}

bool CommandBlock::comment() const
{
    return isCommentCommand(m_command);
}

void CommandBlock::copy()
{
    if (comment())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(m_command);
    // A clipboard that did not take the text leaves the button at "Copy".
    if (clipboard->text() != m_command)
        return;
    m_copied = true;
    sync();
    // The block can be gone before the two seconds are over, for instance when the agent card
    // rebuilds its step rows, so the callback checks a guarded pointer.
    QPointer<CommandBlock> self(this);
    m_clock.after(2000, this, [self] {
        if (!self)
            return;
        self->m_copied = false;
        self->sync();
    });
}

void CommandBlock::sync()
{
    if (!m_copy)
        return;
    m_copy->setText(m_copied ? ::tr(QStringLiteral("Copied")) : ::tr(QStringLiteral("Copy")));
    m_copy->setIconName(m_copied ? QStringLiteral("check") : QString());
    // The two states differ in text and icon, so the layout has to ask for the button's size
    // again.
    m_copy->updateGeometry();
}

void CommandBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(SetupStyle::commandGold(), 0.35), 1));
    p.setBrush(SetupStyle::commandBackground());
    // A 1 px pen is centred on its path, so the inset of 0.5 keeps the whole outline inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}
