/*
 * Turns an icon name into a glyph of the icon font, and the glyph into a tinted pixmap kept in the
 * application-wide QPixmapCache. paint() takes the size from its box and the pixel ratio from the
 * paint device, then pixmap() answers from the cache or draws. An unknown name yields a
 * transparent pixmap.
 */
#include "ui/project/files/file_icon.h"

#include "ui/kit/tour_icons.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>

namespace FileIconPainter {

QChar glyph(const QString &name)
{
    // Code points of the Material Icons font.
    static const QHash<QString, char16_t> table = {
        {QStringLiteral("folder"), 0xe2c7},         {QStringLiteral("folder_open"), 0xe2c8},
        {QStringLiteral("image"), 0xe3f4},          {QStringLiteral("picture_as_pdf"), 0xe415},
        {QStringLiteral("description"), 0xe873},    {QStringLiteral("table_chart"), 0xe265},
        {QStringLiteral("slideshow"), 0xe41b},      {QStringLiteral("movie"), 0xe02c},
        {QStringLiteral("music_note"), 0xe405},     {QStringLiteral("folder_zip"), 0xeb2c},
        {QStringLiteral("auto_stories"), 0xe666},   {QStringLiteral("code"), 0xe86f},
        {QStringLiteral("data_object"), 0xead3},    {QStringLiteral("insert_drive_file"), 0xe24d},
        {QStringLiteral("expand_more"), 0xe5cf},    {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("refresh"), 0xe5d5},        {QStringLiteral("fact_check"), 0xf0c5},
        {QStringLiteral("alternate_email"), 0xe0e6}, {QStringLiteral("open_in_new"), 0xe89e},
        {QStringLiteral("download"), 0xf090},       {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("content_copy"), 0xe14d},
    };
    // The table holds single UTF-16 units, so a code point above 0xffff would not fit.
    const auto it = table.constFind(name);
    return it == table.constEnd() ? QChar() : QChar(*it);
}

QPixmap pixmap(const QString &name, const QColor &color, int size, qreal dpr)
{
    // Holds everything that changes the pixels; HexArgb includes alpha, so two opacities of one
    // colour get separate entries.
    const QString key = QStringLiteral("fileicon:%1:%2:%3:%4").arg(name, color.name(QColor::HexArgb)).arg(size).arg(dpr);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    // Size in device pixels: 18 at ratio 1.5 gives 27. At least 1, as a painter cannot open an
    // empty image.
    const int px = qMax(1, qRound(size * dpr));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const QChar g = glyph(name);
    if (!g.isNull()) {
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(TourIcons::font(px));
        p.setPen(color);
        p.drawText(QRect(0, 0, px, px), Qt::AlignCenter, QString(g));
    }
    pm = QPixmap::fromImage(img);
    // Set only after drawing, which worked in device pixels; from here on the pixmap counts as
    // `size` logical pixels wide.
    pm.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pm);
    return pm;
}

void paint(QPainter &p, const QRectF &box, const QString &name, const QColor &color)
{
    // The largest square that fits, centred: a 20 x 16 box gives size 16, moved 2 to the right.
    const int size = qRound(qMin(box.width(), box.height()));
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.drawPixmap(QPointF(box.x() + (box.width() - size) / 2, box.y() + (box.height() - size) / 2),
                 pixmap(name, color, size, dpr));
}

} // namespace FileIconPainter
