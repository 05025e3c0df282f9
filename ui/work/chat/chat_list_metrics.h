#pragma once

// The chat list's measures and small helpers, shared by its files (private to the list).

#include "core/model/records.h"
#include "core/text/clock.h"
#include "core/text/format.h"
#include "ui/kit/style.h"
#include "ui/work/chat/chat_list.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <algorithm>
#include <cmath>

namespace ChatListMetrics {

inline constexpr int padSide = 16, padTop = 8, padBottom = 16;
inline constexpr int avatarColumn = 46;       // 36 px column and the 10 px gap
inline constexpr int collapsedBody = 280;
// What a collapsed body lays out of its text: enough lines to fill its 280 px at any width.
inline constexpr int collapsedLines = 40;
inline constexpr int collapsedChars = 8000;
inline constexpr int bandHeight = 58;         // 30 px of fade above the 28 px "Show more" strip
inline constexpr int nearEnd = 80;
inline constexpr double bodySize = 13.5;
inline constexpr int liveBoxExpanded = 260, liveBoxCollapsed = 60;
inline constexpr int keepAround = 30;         // rows either side of the view that keep their layout
inline constexpr int aheadBudgetMs = 4;       // idle layout works in slices this long, then yields
inline constexpr int estimatedBody = 60;      // a body not laid out yet: three lines
inline constexpr int dotsCycleMs = 1200;      // the lit dot walks across the three once per cycle
inline constexpr int dotsFrameMs = dotsCycleMs / 3;
inline constexpr int dotsWidth = 3 * 8;
// A live row's parts, from its top: the 12 px gap, the name line, 4 px, then the bubble, whose
// status strip (8 px, the 20 px label line, 8 px) comes first.
inline constexpr int liveBubbleTop = 12 + 20 + 4;
inline constexpr int liveStatusHeight = 8 + 20 + 8;

inline int ceilInt(double v)
{
    return int(std::ceil(v));
}

inline QString elapsedSince(const LiveActivity &a)
{
    const auto since = a.since();
    if (!since)
        return QString();
    return fmtDuration(std::max<qint64>(0, currentMsSinceEpoch() - *since));
}

inline bool showsLiveText(const LiveActivity &a)
{
    const QString phase = a.phase();
    return !a.text().isEmpty() && (phase == QLatin1String("thinking") || phase == QLatin1String("writing"));
}

inline QColor linkInk()
{
    return AppButtons::themeText().color;
}

} // namespace ChatListMetrics

struct ChatList::HeaderPiece {
    enum class Kind { Text, Badge } kind = Kind::Text;
    QPoint at;        // relative to the header's top left
    QString text;
    QFont font;
    QColor color;
    QPixmap badge;
    int width = 0;
};
