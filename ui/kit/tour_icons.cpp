/*
 * Maps icon names to characters of the Material Icons font and builds the font that draws them.
 * The two functions belong together: the character from glyph() shows its icon only when it is
 * drawn with the font from font(), since in an ordinary text font the same code point has no
 * agreed picture. The only state is the name table, built once and read-only afterwards.
 */
#include "ui/kit/tour_icons.h"

#include <QHash>

namespace TourIcons {

// The match is exact and case-sensitive: "groups" gives U+F233, while "Groups" falls through to
// the null QChar. A new icon needs one more row here. Each code point has to fit a single UTF-16
// unit, because both the table's value type and the returned QChar hold just one.
QChar glyph(const QString &name)
{
    // Code points of the Material Icons font for the icons the tours and their card use.
    static const QHash<QString, char16_t> table = {
        {QStringLiteral("groups"), 0xf233},          {QStringLiteral("view_sidebar"), 0xf114},
        {QStringLiteral("data_usage"), 0xe1af},      {QStringLiteral("image"), 0xe3f4},
        {QStringLiteral("settings"), 0xe8b8},        {QStringLiteral("tab"), 0xe8d8},
        {QStringLiteral("tune"), 0xe429},            {QStringLiteral("edit"), 0xe3c9},
        {QStringLiteral("forum"), 0xe0bf},           {QStringLiteral("filter_list"), 0xe152},
        {QStringLiteral("alternate_email"), 0xe0e6}, {QStringLiteral("bolt"), 0xea0b},
        {QStringLiteral("send"), 0xe163},            {QStringLiteral("verified_user"), 0xe8e8},
        {QStringLiteral("timeline"), 0xe922},        {QStringLiteral("call_split"), 0xe0b6},
        {QStringLiteral("account_tree"), 0xe97a},    {QStringLiteral("merge"), 0xeb98},
        {QStringLiteral("difference"), 0xeb7d},      {QStringLiteral("save"), 0xe161},
        {QStringLiteral("add"), 0xe145},             {QStringLiteral("terminal"), 0xeb8e},
        {QStringLiteral("person_outline"), 0xe7ff},  {QStringLiteral("label_outline"), 0xe893},
        {QStringLiteral("event_seat"), 0xe903},      {QStringLiteral("power_settings_new"), 0xe8ac},
        {QStringLiteral("pause"), 0xe034},           {QStringLiteral("play_arrow"), 0xe037},
        {QStringLiteral("badge"), 0xea67},           {QStringLiteral("undo"), 0xe166},
        {QStringLiteral("logout"), 0xe9ba},          {QStringLiteral("delete_outline"), 0xe92e},
        {QStringLiteral("person_remove"), 0xef66},   {QStringLiteral("checklist"), 0xe6b1},
        {QStringLiteral("add_task"), 0xf23a},        {QStringLiteral("fact_check"), 0xf0c5},
        {QStringLiteral("rate_review"), 0xe560},     {QStringLiteral("how_to_vote"), 0xe175},
        {QStringLiteral("menu_book"), 0xea19},       {QStringLiteral("note_add"), 0xe89c},
        {QStringLiteral("lock_outline"), 0xe899},    {QStringLiteral("folder_special"), 0xe617},
        {QStringLiteral("lock_clock"), 0xef57},      {QStringLiteral("assignment_ind"), 0xe85e},
        {QStringLiteral("speed"), 0xe9e4},           {QStringLiteral("table_chart"), 0xe265},
        {QStringLiteral("shield"), 0xe9e0},          {QStringLiteral("close"), 0xe5cd},
        // The session bar's buttons.
        {QStringLiteral("play_circle"), 0xe1c4},     {QStringLiteral("pan_tool"), 0xe925},
        {QStringLiteral("person_add"), 0xe7fe},      {QStringLiteral("outbox"), 0xef5f},
        {QStringLiteral("more_horiz"), 0xe5d3},
        {QStringLiteral("chat_bubble_outline"), 0xe0cb}, {QStringLiteral("cloud"), 0xe2bd},
        {QStringLiteral("cloud_off"), 0xe2c1},
        // Keys, links, sharing and rulings.
        {QStringLiteral("vpn_key"), 0xe0da},         {QStringLiteral("public"), 0xe80b},
        {QStringLiteral("open_in_new"), 0xe89e},     {QStringLiteral("wifi"), 0xe63e},
        {QStringLiteral("content_copy"), 0xe14d},    {QStringLiteral("link_off"), 0xe16f},
        {QStringLiteral("gavel"), 0xe90e},
    };
    // One lookup serves both the test and the value, so an unknown name is neither inserted nor
    // read through the end iterator.
    const auto it = table.constFind(name);
    return it == table.constEnd() ? QChar() : QChar(*it);
}

// The size is in pixels, so it does not change with the screen's DPI as a point size would. It
// must be greater than zero, as Qt rejects other pixel sizes.
QFont font(int pixelSize)
{
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixelSize);
    // Without this flag Qt would fill in a glyph the font lacks from some other installed font,
    // and a foreign symbol could appear in place of the icon.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

} // namespace TourIcons
