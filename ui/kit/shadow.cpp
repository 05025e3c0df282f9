/*
 * Paints a blurred shadow for a rounded rectangle, and the floating panel that stands on it. On a
 * cache miss the shadow is drawn as a black shape, its alpha is blurred, and the result is tinted
 * and stored; later paints with the same key just draw the pixmap. The callers' sizes are logical
 * pixels, while the stored image is made at the device's pixel ratio.
 */
#include "ui/kit/shadow.h"

#include "ui/kit/style.h"

#include <QImage>
#include <QPixmapCache>

#include <cmath>
#include <vector>

namespace {

// Three box blurs approximate a gaussian; only the alpha channel matters.
void boxBlurAlpha(QImage &img, int radius) {
  if (radius < 1)
    return;
  const int w = img.width(), h = img.height();
  // A copy of the row or column being blurred: the loops overwrite the image while the window
  // still needs the old values behind it.
  std::vector<int> line(size_t(std::max(w, h)));
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {
      auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
      for (int x = 0; x < w; ++x)
        line[size_t(x)] = qAlpha(row[x]);
      // acc is the sum of the window from x - radius to x + radius, so the cost doesn't grow with
      // the radius. With radius 2, going from x 5 to 6 drops index 3 and adds index 8. Pixels
      // outside the image count as 0.
      int acc = 0;
      for (int x = -radius; x <= radius; ++x)
        acc += (x >= 0 && x < w) ? line[size_t(x)] : 0;
      for (int x = 0; x < w; ++x) {
        row[x] = qRgba(0, 0, 0, acc / (2 * radius + 1));
        const int out = x - radius, in = x + radius + 1;
        acc -= (out >= 0) ? line[size_t(out)] : 0;
        acc += (in < w) ? line[size_t(in)] : 0;
      }
    }
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y)
        line[size_t(y)] = qAlpha(reinterpret_cast<QRgb *>(img.scanLine(y))[x]);
      int acc = 0;
      for (int y = -radius; y <= radius; ++y)
        acc += (y >= 0 && y < h) ? line[size_t(y)] : 0;
      for (int y = 0; y < h; ++y) {
        reinterpret_cast<QRgb *>(img.scanLine(y))[x] = qRgba(0, 0, 0, acc / (2 * radius + 1));
        const int out = y - radius, in = y + radius + 1;
        acc -= (out >= 0) ? line[size_t(out)] : 0;
        acc += (in < h) ? line[size_t(in)] : 0;
      }
    }
  }
}

} // namespace

void paintSoftShadow(QPainter &p, const QRectF &rect, double radius, double blur, QPointF offset, const QColor &color) {
  if (rect.isEmpty() || color.alpha() == 0)
    return;
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const int margin = int(std::ceil(blur));
  const QSize sz(int(std::ceil(rect.width())) + 2 * margin, int(std::ceil(rect.height())) + 2 * margin);
  // The offset is not part of the key, as it only moves the finished pixmap.
  const QString key = QStringLiteral("shadow:%1x%2:%3:%4:%5:%6")
                          .arg(sz.width())
                          .arg(sz.height())
                          .arg(radius)
                          .arg(blur)
                          .arg(color.name(QColor::HexArgb))
                          .arg(dpr);
  QPixmap pm;
  if (!QPixmapCache::find(key, &pm)) {
    const QSize px(int(sz.width() * dpr), int(sz.height() * dpr));
    QImage img(px, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
      // The scope ends this painter before the blur writes to the image's pixels directly.
      QPainter ip(&img);
      ip.setRenderHint(QPainter::Antialiasing);
      ip.scale(dpr, dpr);
      ip.setPen(Qt::NoPen);
      ip.setBrush(Qt::black);
      ip.drawRoundedRect(QRectF(margin, margin, rect.width(), rect.height()), radius, radius);
    }
    // Three passes spread the shape by three radii. Blur 24 at ratio 2 gives radius 16, so 48
    // device pixels, which is just the margin of 24.
    boxBlurAlpha(img, std::max(1, int(blur * dpr / 3)));
    // Tint: keep the blurred alpha, scaled by the colour's own alpha.
    for (int y = 0; y < img.height(); ++y) {
      auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        row[x] = qRgba(color.red(), color.green(), color.blue(), qAlpha(row[x]) * color.alpha() / 255);
    }
    pm = QPixmap::fromImage(img);
    pm.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pm);
  }
  // Taking the margin off puts the shape inside the pixmap right under the rectangle, before the
  // offset.
  p.drawPixmap(rect.topLeft() + offset - QPointF(margin, margin), pm);
}

void paintFloatingPanel(QPainter &p, const QRect &window, int margin, const FloatingPanelLook &look) {
  p.setRenderHint(QPainter::Antialiasing);
  const Theme &t = theme();
  if (margin == 0) {
    p.fillRect(window, t.surface);
    p.setPen(QPen(withAlpha(t.accent, 0.55), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1-wide pen on the outermost pixels, so the line stays sharp
    // and inside the window.
    p.drawRect(QRectF(window).adjusted(0.5, 0.5, -0.5, -0.5));
    return;
  }
  const QRectF panel = QRectF(window).adjusted(margin, margin, -margin, -margin);
  paintSoftShadow(p, panel, look.radius, look.blur, look.offset,
                  withAlpha(t.shadow, themeIsDark() ? look.darkShadow : look.lightShadow));
  p.setPen(QPen(withAlpha(t.accent, 0.55), look.border));
  p.setBrush(t.surface);
  // A pen straddles its path, so half its width inwards keeps the border within the panel.
  const double inset = look.border / 2;
  p.drawRoundedRect(panel.adjusted(inset, inset, -inset, -inset), look.radius, look.radius);
}
