// Markdown rows: 5,000 chat-sized texts laid out and painted into fixed-width rows, cold (nothing
// cached) and warm (cache filled, one new text added), against md4c's bare parse of the same text.

#include "ui/kit/rich_md.h"
#include "ui/kit/style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <md4c.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 560;
constexpr int kViewport = 800;

// The generator is seeded from i alone, so the same i gives the same text on every call and every
// run. warmUs relies on this when it builds a text twice, once for the row and once for the cache
// lookup. The unsigned product simply wraps for large i.
QString makeText(int i) {
  QRandomGenerator rng(quint32(i) * 2654435761u + 17);
  static const QStringList words = {
      QStringLiteral("agent"),   QStringLiteral("review"),  QStringLiteral("merge"),    QStringLiteral("the"),
      QStringLiteral("plan"),    QStringLiteral("**done**"), QStringLiteral("`flag`"),  QStringLiteral("tests"),
      QStringLiteral("_now_"),   QStringLiteral("api"),     QStringLiteral("docs/setup.md:12"),
      QStringLiteral("修复"),     QStringLiteral("测试"),     QStringLiteral("合并请求"), QStringLiteral("计划"),
      QStringLiteral("[link](https://example.org/x)"),      QStringLiteral("branch"),   QStringLiteral("ok")};
  auto para = [&](int n) {
    QString s;
    for (int k = 0; k < n; ++k)
      s += words.at(int(rng.bounded(words.size()))) + QLatin1Char(' ');
    return s.trimmed();
  };
  // The opening paragraph has 6 to 45 words, since the upper bound is exclusive. The other blocks
  // depend on the divisors of i: 1 gets the paragraph alone, 30 gets a list, a code block and a
  // second paragraph but no quote, and 0 gets everything.
  QString t = para(6 + int(rng.bounded(40)));
  if (i % 3 == 0)
    t += QStringLiteral("\n\n1. ") + para(5) + QStringLiteral("\n2. ") + para(7) + QStringLiteral("\n   - ") + para(4);
  if (i % 5 == 0)
    t += QStringLiteral("\n\n```cpp\nint f(int x) {\n  return x * 2; // 注释\n}\n```");
  if (i % 7 == 0)
    t += QStringLiteral("\n\n> ") + para(12);
  if (i % 2 == 0)
    t += QStringLiteral("\n\n") + para(10 + int(rng.bounded(30)));
  return t;
}

double bareParseMs(const std::vector<QByteArray> &texts) {
  // Zeroing the struct leaves abi_version at 0, which md_parse requires, and the optional
  // debug_log null.
  MD_PARSER p{};
  p.flags = MD_DIALECT_GITHUB;
  // md4c calls these without a null check, so each needs a function, and a nonzero return would
  // abort the parse.
  p.enter_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
  p.leave_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
  p.enter_span = [](MD_SPANTYPE, void *, void *) { return 0; };
  p.leave_span = [](MD_SPANTYPE, void *, void *) { return 0; };
  p.text = [](MD_TEXTTYPE, const MD_CHAR *, MD_SIZE, void *) { return 0; };
  QElapsedTimer t;
  t.start();
  for (int rep = 0; rep < 5; ++rep)
    for (const QByteArray &b : texts)
      md_parse(b.constData(), MD_SIZE(b.size()), &p, nullptr);
  // Milliseconds for one pass over all the texts, averaged over the five.
  return double(t.nsecsElapsed()) / 1e6 / 5;
}

struct Row {
  QString text;
  // Shared ownership keeps the layout alive for painting even if the cache lets go of it.
  std::shared_ptr<const MdLayout> layout;
};

// One frame of a chat list that follows its newest row: paint the rows that fit the viewport.
void paintVisible(const std::vector<Row> &rows, QImage &canvas) {
  QPainter p(&canvas);
  // Rows are placed upwards from the bottom edge until one reaches the top, so the work depends on
  // the viewport and not on the list's length. With rows 92 high, each step is 100 and eight are
  // painted.
  double y = kViewport;
  for (auto it = rows.rbegin(); it != rows.rend() && y > 0; ++it) {
    y -= it->layout->height() + 8;
    it->layout->paint(p, QPointF(0, y));
  }
}

// Average time of "append one new text, lay it out, repaint the visible rows" with n rows present.
double warmUs(int n, int base) {
  std::vector<Row> rows;
  // Room for the 30 timed appends as well, so that no reallocation of the vector falls into the
  // measurement.
  rows.reserve(size_t(n) + 40);
  for (int i = 0; i < n; ++i)
    rows.push_back({makeText(i), MdCache::instance().get(makeText(i), kWidth, 13)});
  QImage canvas(kWidth, kViewport, QImage::Format_ARGB32_Premultiplied);
  paintVisible(rows, canvas);  // the frame before
  const int reps = 30;
  QElapsedTimer t;
  t.start();
  for (int r = 0; r < reps; ++r) {
    // base must lie beyond n, or these texts would repeat rows already cached. Generating the text
    // is part of the measured time.
    const QString fresh = makeText(base + r);
    rows.push_back({fresh, MdCache::instance().get(fresh, kWidth, 13)});
    paintVisible(rows, canvas);
  }
  return double(t.nsecsElapsed()) / 1e3 / reps;
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  AppFonts::loadAvailableFonts();
  AppFonts::use(std::nullopt);
  ThemeManager::instance().applyTo(&app);

  const int n = 5000;
  std::vector<QString> texts;
  std::vector<QByteArray> utf8;
  qint64 bytes = 0;
  for (int i = 0; i < n; ++i) {
    texts.push_back(makeText(i));
    utf8.push_back(texts.back().toUtf8());
    bytes += utf8.back().size();
  }
  const double mb = double(bytes) / (1024.0 * 1024.0);

  const double bare = bareParseMs(utf8);

  MdCache::instance().setCapacity(12000);
  MdCache::instance().clear();
  QImage canvas(kWidth, kViewport, QImage::Format_ARGB32_Premultiplied);
  QElapsedTimer t;
  t.start();
  {
    QPainter p(&canvas);
    for (const QString &s : texts) {
      const auto lay = MdCache::instance().get(s, kWidth, 13);
      lay->paint(p, QPointF(0, 0));
    }
  }
  const double cold = double(t.nsecsElapsed()) / 1e6;

  MdCache::instance().clear();
  const double warm50 = warmUs(50, 100000);
  // Without this, the first 50 rows and the appended texts of the previous run would still be
  // cached.
  MdCache::instance().clear();
  const double warm5000 = warmUs(n, 200000);

  std::printf("md_texts: %d\n", n);
  std::printf("md_bytes: %lld\n", static_cast<long long>(bytes));
  std::printf("md_bare_parse_ms: %.2f\n", bare);
  std::printf("md_bare_parse_mb_s: %.1f\n", mb / (bare / 1000.0));
  std::printf("md_cold_ms: %.1f\n", cold);
  std::printf("md_cold_mb_s: %.2f\n", mb / (cold / 1000.0));
  std::printf("md_warm_50_us: %.0f\n", warm50);
  std::printf("md_warm_5000_us: %.0f\n", warm5000);
  // Near 1 means an append costs the same however many rows exist: 210 us over 200 us gives 1.05.
  std::printf("md_warm_ratio: %.2f\n", warm5000 / warm50);
  std::printf("md_cold_ratio: %.1f\n", cold / bare);
  return 0;
}
