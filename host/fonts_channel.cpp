/*
 * Answers one channel method with the font database's family list, looked up afresh for each call;
 * the returned pointer makes the caller the channel's owner.
 */
#include "host/fonts_channel.h"

#include "engine/method_channel.h"

#include <QFontDatabase>

std::unique_ptr<MethodChannel> attachFontsChannel(BinaryMessenger *messenger)
{
    auto channel = std::make_unique<MethodChannel>(messenger, QStringLiteral("velquora/fonts"));
    channel->setMethodCallHandler([](const MethodCall &call, MethodResult result) {
        if (call.method == QLatin1String("families")) {
            result.success(QFontDatabase::families());
            return;
        }
        result.notImplemented();
    });
    return channel;
}
