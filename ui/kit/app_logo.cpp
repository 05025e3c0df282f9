#include "ui/kit/app_logo.h"

#include <QImage>
#include <QImageReader>
#include <QThreadPool>

#include <future>

namespace AppLogo {
namespace {

QImage decode()
{
    // The format is named, so the reader does not load every image plug-in to guess it.
    QImageReader reader(QStringLiteral(":/assets/logo.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

std::shared_future<QImage> &pending()
{
    static std::shared_future<QImage> future;
    return future;
}

} // namespace

void preload()
{
    if (pending().valid())
        return;
    auto promise = std::make_shared<std::promise<QImage>>();
    pending() = promise->get_future().share();
    QThreadPool::globalInstance()->start([promise] { promise->set_value(decode()); });
}

QPixmap pixmap()
{
    static const QPixmap logo = QPixmap::fromImage(pending().valid() ? pending().get() : decode());
    return logo;
}

} // namespace AppLogo
