#include "ui/shell/font_warmup.h"

#include "core/text/i18n.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_icons.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace FontWarmup {
namespace {

// The faces and sizes of the session list, the chat, the bars and the tabs.
QList<QFont> workspaceFonts()
{
    return {
        uiFont(12),      uiFont(12.5),      uiFont(13),      uiFont(11.5),      uiFont(11),
        uiFont(12, 600), uiFont(13, 600),   uiFont(11, 600), uiFont(13.5, 600), uiFont(14, 600),
        uiFont(14),      uiFont(12.5, 600), uiFont(13, 500), uiFont(13.5),      uiFont(11, 500),
        uiFont(11.5, 500), uiFont(13.5, 700), uiFont(14.5, 700), AppFonts::title(), AppFonts::mono(12),
        AppFonts::mono(12.5), AppFonts::mono(11.5), TourIcons::font(18), TourIcons::font(16),
    };
}

void step(QPointer<QObject> context, bool (*stillWaiting)(QObject *), std::shared_ptr<QList<QFont>> fonts,
          QString sample)
{
    if (!context || fonts->isEmpty() || !stillWaiting(context))
        return;
    // Shaping a sample loads the engine (and, for Chinese, the fallback face the text needs).
    QFontMetricsF(fonts->takeFirst()).horizontalAdvance(sample);
    QTimer::singleShot(0, context, [context, stillWaiting, fonts, sample] {
        step(context, stillWaiting, fonts, sample);
    });
}

} // namespace

void start(QObject *context, bool (*stillWaiting)(QObject *context))
{
    // "→" heads every chat row; the interface font may need a fallback face for it.
    const QString sample = appLang() == QLatin1String("zh") ? QStringLiteral("Ag → 中文") : QStringLiteral("Ag →");
    auto fonts = std::make_shared<QList<QFont>>(workspaceFonts());
    QTimer::singleShot(0, context, [context = QPointer<QObject>(context), stillWaiting, fonts, sample] {
        step(context, stillWaiting, fonts, sample);
    });
}

} // namespace FontWarmup
