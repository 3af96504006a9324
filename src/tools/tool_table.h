// The drawing tools: their menu entries, keys, the names of their undo steps and the
// pictures on their buttons, in one table.
#pragma once

#include <QKeySequence>
#include <array>

enum class Tool { toggle, pencil, line, rectangle, filled_rectangle, ellipse, fill, text };

struct ToolInfo {
    Tool tool;
    const char* name;     // objectName of its menu entry and button
    const char* caption;  // menu entry, with its access key
    QKeyCombination key;
    const char* step;  // the undo step it makes
    std::array<const char*, 9> icon;  // 9 x 9 pixels, '#' drawn
};

// clang-format off
inline const std::array<ToolInfo, 8> TOOLS{{
    {Tool::toggle, "tool_toggle", "&Toggle", Qt::Key_Q, "Draw",
     {"#########", "#...#...#", "#...#...#", "#...#...#", "#########", "#...#####", "#...#####", "#...#####", "#########"}},
    {Tool::pencil, "tool_pencil", "&Pencil", Qt::Key_B, "Pencil",
     {".......#.", "......###", ".....###.", "....###..", "...###...", "..###....", ".###.....", ".##......", "#........"}},
    {Tool::line, "tool_line", "&Line", Qt::Key_L, "Line",
     {"........#", ".......#.", "......#..", ".....#...", "....#....", "...#.....", "..#......", ".#.......", "#........"}},
    {Tool::rectangle, "tool_rectangle", "&Rectangle", Qt::Key_U, "Rectangle",
     {".........", "#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#########", "........."}},
    {Tool::filled_rectangle, "tool_filled_rectangle", "F&illed rectangle", Qt::SHIFT | Qt::Key_U, "Filled rectangle",
     {".........", "#########", "#########", "#########", "#########", "#########", "#########", "#########", "........."}},
    {Tool::ellipse, "tool_ellipse", "&Ellipse", Qt::Key_E, "Ellipse",
     {".........", "..#####..", ".#.....#.", "#.......#", "#.......#", "#.......#", ".#.....#.", "..#####..", "........."}},
    {Tool::fill, "tool_fill", "&Fill", Qt::Key_G, "Fill",
     {"....#....", "...###...", "..#####..", "..#####..", "...###...", ".........", "#########", "#########", "#########"}},
    {Tool::text, "tool_text", "Te&xt", Qt::Key_T, "Text",
     {".#######.", ".#..#..#.", "....#....", "....#....", "....#....", "....#....", "....#....", "...###...", "........."}},
}};
// clang-format on
