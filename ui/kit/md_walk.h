#pragma once

// What the walks over a Markdown parse share (the document builder, the plain text, the code
// finder): the dialect, the lists open with their next numbers, and the parse itself. Private
// to the kit's Markdown files.

#include <md4c.h>

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

#include <optional>

// GitHub's dialect without www and e-mail autolinks (neither is a link the views open); raw
// HTML stays text.
unsigned mdDialectFlags();
// An HTML entity ("&amp;", "&#x41;") as the character it stands for.
QString decodeMdEntity(const QString &entity);

// The lists open around the walk, innermost last.
struct MdLists {
    struct List {
        bool ordered;
        unsigned next;
        QChar delim;
        bool tight;
    };
    QList<List> lists;
    // A list opens or closes; other blocks leave the lists alone.
    void enterList(MD_BLOCKTYPE type, void *detail);
    void leaveList(MD_BLOCKTYPE type);
    // The marker of an item entered now, as it shows ("3." or "3)" numbered, the number moving
    // on; "•", "◦" or "▪" by depth; " ☐" or " ☑" after a task's), or none outside a list.
    std::optional<QString> itemMarker(const MD_BLOCK_LI_DETAIL *item);
};

// Parses `utf8` and hands every event to the walker's enterBlock(type, detail),
// leaveBlock(type), enterSpan(type, detail), leaveSpan(type) and text(type, text, size).
template <class Walker>
void mdWalk(const QByteArray &utf8, Walker &walker)
{
    MD_PARSER parser{};
    parser.flags = mdDialectFlags();
    parser.enter_block = [](MD_BLOCKTYPE t, void *d, void *u) -> int {
        static_cast<Walker *>(u)->enterBlock(t, d);
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE t, void *, void *u) -> int {
        static_cast<Walker *>(u)->leaveBlock(t);
        return 0;
    };
    parser.enter_span = [](MD_SPANTYPE t, void *d, void *u) -> int {
        static_cast<Walker *>(u)->enterSpan(t, d);
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE t, void *, void *u) -> int {
        static_cast<Walker *>(u)->leaveSpan(t);
        return 0;
    };
    parser.text = [](MD_TEXTTYPE t, const MD_CHAR *s, MD_SIZE n, void *u) -> int {
        static_cast<Walker *>(u)->text(t, s, n);
        return 0;
    };
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &walker);
}
