/*
 * Draws named single-colour icons at a requested size and pixel ratio, and keeps the results in
 * Qt's shared pixmap cache. A name is looked up first in a table of SVG fragments; one missing
 * there is drawn as a glyph of the Material Icons font when TourIcons has it. Both routes paint
 * into a transparent image measured in device pixels, mark it with its ratio and store it under
 * the same key. The QIcon builder goes through the pixmap function, so it fills and uses the same
 * cache.
 */
#include "ui/kit/icons.h"

#include "ui/kit/tour_icons.h"

#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace {

// 24 by 24 outlines drawn with the current colour; stroked so they read at 14 to 20 px.
const QHash<QString, QString> &svgs() {
  // Built on the first call and shared by later ones. A value is only the inside of an svg
  // element: pixmap() adds the wrapper with its 24 by 24 view box, so shapes must stay within 0 to
  // 24 or be cut off. The word currentColor is replaced as plain text before rendering, so a shape
  // that names another colour would not take the tint.
  static const QHash<QString, QString> s = {
      {QStringLiteral("expand_more"), QStringLiteral("<path d='M6 9.5l6 6 6-6' fill='none' stroke='currentColor' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'/>")},
      {QStringLiteral("expand_less"), QStringLiteral("<path d='M6 14.5l6-6 6 6' fill='none' stroke='currentColor' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'/>")},
      {QStringLiteral("close"), QStringLiteral("<path d='M6.5 6.5l11 11M17.5 6.5l-11 11' fill='none' stroke='currentColor' stroke-width='2' stroke-linecap='round'/>")},
      {QStringLiteral("person"), QStringLiteral("<circle cx='12' cy='8.2' r='3.7' fill='none' stroke='currentColor' stroke-width='1.9'/><path d='M4.8 19.6c0-3.6 3.2-5.6 7.2-5.6s7.2 2 7.2 5.6' fill='none' stroke='currentColor' stroke-width='1.9' stroke-linecap='round'/>")},
      {QStringLiteral("folder"), QStringLiteral("<path d='M3.5 7A1.5 1.5 0 0 1 5 5.5h4l2 2h8A1.5 1.5 0 0 1 20.5 9v8.5A1.5 1.5 0 0 1 19 19H5a1.5 1.5 0 0 1-1.5-1.5z' fill='none' stroke='currentColor' stroke-width='1.8' stroke-linejoin='round'/>")},
      {QStringLiteral("list"), QStringLiteral("<path d='M9 7h11M9 12h11M9 17h11' fill='none' stroke='currentColor' stroke-width='1.9' stroke-linecap='round'/><circle cx='4.8' cy='7' r='1.2' fill='currentColor'/><circle cx='4.8' cy='12' r='1.2' fill='currentColor'/><circle cx='4.8' cy='17' r='1.2' fill='currentColor'/>")},
      {QStringLiteral("send"), QStringLiteral("<path d='M4 12l16-7-6 15-2.5-6.5z' fill='none' stroke='currentColor' stroke-width='1.9' stroke-linejoin='round'/>")},
      {QStringLiteral("check"), QStringLiteral("<path d='M5 12.5l4.5 4.5L19 7.5' fill='none' stroke='currentColor' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'/>")},
      {QStringLiteral("terminal"), QStringLiteral("<rect x='3.5' y='5' width='17' height='14' rx='2' fill='none' stroke='currentColor' stroke-width='1.8'/><path d='M7.5 10l2.5 2-2.5 2M12.5 15h4' fill='none' stroke='currentColor' stroke-width='1.8' stroke-linecap='round' stroke-linejoin='round'/>")},
      {QStringLiteral("add"), QStringLiteral("<path d='M12 5v14M5 12h14' fill='none' stroke='currentColor' stroke-width='2' stroke-linecap='round'/>")},
      {QStringLiteral("fork"), QStringLiteral("<circle cx='7' cy='5.5' r='2' fill='none' stroke='currentColor' stroke-width='1.8'/><circle cx='7' cy='18.5' r='2' fill='none' stroke='currentColor' stroke-width='1.8'/><circle cx='17' cy='5.5' r='2' fill='none' stroke='currentColor' stroke-width='1.8'/><path d='M7 7.5v9M17 7.5v1a4 4 0 0 1-4 4h-2a4 4 0 0 0-4 4' fill='none' stroke='currentColor' stroke-width='1.8' stroke-linecap='round'/>")},
      // Git: pull, push and previewing a file.
      {QStringLiteral("download"), QStringLiteral("<path d='M12 4v11M7.5 10.5L12 15l4.5-4.5M5 19.5h14' fill='none' stroke='currentColor' stroke-width='1.9' stroke-linecap='round' stroke-linejoin='round'/>")},
      {QStringLiteral("upload"), QStringLiteral("<path d='M12 15V4M7.5 8.5L12 4l4.5 4.5M5 19.5h14' fill='none' stroke='currentColor' stroke-width='1.9' stroke-linecap='round' stroke-linejoin='round'/>")},
      {QStringLiteral("visibility"), QStringLiteral("<path d='M2.5 12s3.5-6.5 9.5-6.5 9.5 6.5 9.5 6.5-3.5 6.5-9.5 6.5S2.5 12 2.5 12z' fill='none' stroke='currentColor' stroke-width='1.8' stroke-linejoin='round'/><circle cx='12' cy='12' r='3' fill='none' stroke='currentColor' stroke-width='1.8'/>")},
      {QStringLiteral("more"), QStringLiteral("<circle cx='5.5' cy='12' r='1.7' fill='currentColor'/><circle cx='12' cy='12' r='1.7' fill='currentColor'/><circle cx='18.5' cy='12' r='1.7' fill='currentColor'/>")},
      // The workspace frame's bars and headers.
      {QStringLiteral("sidebar"), QStringLiteral("<rect x='3.5' y='5' width='17' height='14' rx='2' fill='none' stroke='currentColor' stroke-width='1.8'/><path d='M15 5v14' fill='none' stroke='currentColor' stroke-width='1.8'/>")},
      {QStringLiteral("settings"), QStringLiteral("<path d='M21.08 10.53 L21.08 13.47 L18.81 13.61 L17.96 15.67 L19.46 17.39 L17.39 19.46 L15.67 17.96 L13.61 18.81 L13.47 21.08 L10.53 21.08 L10.39 18.81 L8.33 17.96 L6.61 19.46 L4.54 17.39 L6.04 15.67 L5.19 13.61 L2.92 13.47 L2.92 10.53 L5.19 10.39 L6.04 8.33 L4.54 6.61 L6.61 4.54 L8.33 6.04 L10.39 5.19 L10.53 2.92 L13.47 2.92 L13.61 5.19 L15.67 6.04 L17.39 4.54 L19.46 6.61 L17.96 8.33 L18.81 10.39Z' fill='none' stroke='currentColor' stroke-width='1.6' stroke-linejoin='round'/><circle cx='12' cy='12' r='2.8' fill='none' stroke='currentColor' stroke-width='1.7'/>")},
      {QStringLiteral("create_new_folder"), QStringLiteral("<path d='M3.5 7A1.5 1.5 0 0 1 5 5.5h4l2 2h8A1.5 1.5 0 0 1 20.5 9v8.5A1.5 1.5 0 0 1 19 19H5a1.5 1.5 0 0 1-1.5-1.5z' fill='none' stroke='currentColor' stroke-width='1.8' stroke-linejoin='round'/><path d='M12 10.5v5M9.5 13h5' fill='none' stroke='currentColor' stroke-width='1.8' stroke-linecap='round'/>")},
      {QStringLiteral("refresh"), QStringLiteral("<path d='M19 12a7 7 0 1 1-2.1-5' fill='none' stroke='currentColor' stroke-width='1.9' stroke-linecap='round'/><path d='M17.5 3.8v3.6h-3.6' fill='none' stroke='currentColor' stroke-width='1.9' stroke-linecap='round' stroke-linejoin='round'/>")},
      {QStringLiteral("unfold_less"), QStringLiteral("<path d='M8 5l4 4 4-4M8 19l4-4 4 4' fill='none' stroke='currentColor' stroke-width='1.9' stroke-linecap='round' stroke-linejoin='round'/>")},
      {QStringLiteral("chevron_right"), QStringLiteral("<path d='M9.5 6l6 6-6 6' fill='none' stroke='currentColor' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'/>")},
      {QStringLiteral("search"), QStringLiteral("<circle cx='10.5' cy='10.5' r='6' fill='none' stroke='currentColor' stroke-width='1.9'/><path d='M15 15l5 5' fill='none' stroke='currentColor' stroke-width='1.9' stroke-linecap='round'/>")},
  };
  return s;
}

} // namespace

namespace Icons {

// The table answers first, so the font is asked only about names the table lacks, the same
// precedence as in pixmap().
bool exists(const QString &name) { return svgs().contains(name) || !TourIcons::glyph(name).isNull(); }

// The size is in device-independent pixels, and the image gets size times dpr on each side: 18 at
// 1.5 makes 27. A name that neither source knows takes the SVG route with an empty body and comes
// out fully transparent, so callers who need to tell must ask exists() first.
QPixmap pixmap(const QString &name, const QColor &color, int size, qreal dpr) {
  // Everything that changes the result has to be in the key. The colour includes its alpha, so two
  // opacities of one tint stay apart. The ratio is needed beside the size: 18 at 2.0 and 36 at 1.0
  // both have 36 pixels but lay out differently.
  const QString key = QStringLiteral("icon:%1:%2:%3:%4").arg(name, color.name(QColor::HexArgb)).arg(size).arg(dpr);
  QPixmap pm;
  if (QPixmapCache::find(key, &pm))
    return pm;
  // An outline in the table wins over a glyph of the same name.
  if (!svgs().contains(name) && !TourIcons::glyph(name).isNull()) {
    // Names without an outline of our own come from the Material Icons font.
    const int px = qMax(1, qRound(size * dpr));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is painted over
    // it.
    img.fill(Qt::transparent);
    {
      // The inner block destroys the painter, which ends the painting before the image is turned
      // into a pixmap.
      QPainter p(&img);
      p.setRenderHint(QPainter::TextAntialiasing);
      // The font is asked for with px, not size, because the image carries no pixel ratio yet and
      // is painted in device pixels.
      p.setFont(TourIcons::font(px));
      // The pen keeps the colour's alpha, so this route needs no separate opacity.
      p.setPen(color);
      p.drawText(QRect(0, 0, px, px), Qt::AlignCenter, QString(TourIcons::glyph(name)));
    }
    pm = QPixmap::fromImage(img);
    // Set after the drawing: a ratio on the image would make the painter scale its coordinates and
    // enlarge the glyph a second time. From here on 36 pixels at 2.0 count as 18 in a layout.
    pm.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pm);
    return pm;
  }
  const QString body = svgs().value(name);
  // The colour is written without its alpha, which the painter's opacity supplies below. The body
  // is copied first because replace() edits the string it is called on.
  const QString svg = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>") %
                      QString(body).replace(QStringLiteral("currentColor"), color.name(QColor::HexRgb)) %
                      QStringLiteral("</svg>");
  // At least one pixel, since an image with no width or height is null and cannot be painted on.
  const int px = qMax(1, qRound(size * dpr));
  QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    // Opacity runs from 0 to 1, so an alpha of 128 gives about 0.5.
    p.setOpacity(color.alphaF());
    QSvgRenderer r(svg.toUtf8());
    // The target rectangle stretches the 24 unit view box over the whole image: at 36 pixels a
    // unit is 1.5 pixels, and a stroke of width 2 becomes 3 pixels wide.
    r.render(&p, QRectF(0, 0, px, px));
  }
  pm = QPixmap::fromImage(img);
  pm.setDevicePixelRatio(dpr);
  QPixmapCache::insert(key, pm);
  return pm;
}

// Holds the picture at ratios 1 and 2, for size 18 as 18 and 36 pixels, so that Qt can pick the
// sharper one on a dense screen. The tint is part of the pixels: a new colour needs a new icon.
QIcon icon(const QString &name, const QColor &color, int size) {
  QIcon i;
  i.addPixmap(pixmap(name, color, size, 1.0));
  i.addPixmap(pixmap(name, color, size, 2.0));
  return i;
}

} // namespace Icons
