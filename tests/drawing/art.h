// Logos drawn in tests as rows of '#' (set) and '.' (clear), and shown as such when a
// comparison fails.
#pragma once

#include "model/logo.h"

#include <QTest>
#include <initializer_list>
#include <string>

// The rows placed with their top-left corner at (left, top); the rest of the logo clear.
inline logo::Bitmap art(std::initializer_list<std::string> rows, int left = 0, int top = 0)
{
    logo::Bitmap b;
    int y = top;
    for (const std::string& row : rows) {
        for (std::size_t x = 0; x < row.size(); ++x)
            b.set_pixel(left + static_cast<int>(x), y, row[x] == '#');
        ++y;
    }
    return b;
}

inline logo::Bitmap full_logo()
{
    logo::Bitmap b;
    b.invert();
    return b;
}

Q_DECLARE_METATYPE(logo::Bitmap)

namespace QTest {
template <>
inline char* toString(const logo::Bitmap& b)
{
    return qstrdup(("\n" + logo::text_picture(b.bits())).c_str());
}
}  // namespace QTest
