/*
 * Draws a tool's state as a rounded pill sized to its translated word. setState() takes the look
 * from sealLook() and, when something changed, asks for a new layout and a repaint; sizeHint() and
 * paintEvent() then translate the stored word afresh.
 */
#include "ui/setup/status/status_seal.h"

#include "core/text/i18n.h"
#include "ui/kit/style.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace {
// Shared by measuring and painting, which must use the same font for the word to fit.
QFont sealFont()
{
    return uiFont(12, 600, 0.5);
}
} // namespace

StatusSeal::StatusSeal(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        updateGeometry();
        update();
    });
}

StatusSeal::StatusSeal(const SetupTool &tool, const std::optional<SetupTest> &test, QWidget *parent)
    : StatusSeal(parent)
{
    setState(tool, test);
}

void StatusSeal::setState(const SetupTool &tool, const std::optional<SetupTest> &test)
{
    const SealLook look = sealLook(tool, test);
    // The language is compared too: the same word in another language needs a new width and
    // accessible name.
    if (look.word == m_look.word && look.color == m_look.color && m_measuredIn == appLang())
        return;
    m_measuredIn = appLang();
    m_look = look;
    setAccessibleName(::tr(m_look.word));
    updateGeometry();
    update();
}

QSize StatusSeal::sizeHint() const
{
    const QFontMetricsF fm(sealFont());
    // Rounded up before the margins are added: a word 40.3 wide gives 41 + 22 = 63.
    return QSize(qCeil(fm.horizontalAdvance(::tr(m_look.word))) + 22, qCeil(fm.height()) + 8);
}

void StatusSeal::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange)
        updateGeometry();
}

void StatusSeal::paintEvent(QPaintEvent *)
{
    // The word is empty until the first setState(), and nothing is drawn.
    if (m_look.word.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withAlpha(m_look.color, 0.6), 1));
    p.setBrush(withAlpha(m_look.color, 0.10));
    // A radius of half the height makes the ends full semicircles.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(sealFont());
    p.setPen(m_look.color);
    p.drawText(r, Qt::AlignCenter, ::tr(m_look.word));
}
