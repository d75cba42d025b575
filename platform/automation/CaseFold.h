#pragma once
// Names compared without regard to case, one UTF-16 unit at a time: the member names of the automation
// objects and the host's table names fold alike.

#include <QChar>

namespace automation {

// An ASCII capital as its small letter; every other unit as it is.
constexpr char16_t FoldAscii(char16_t c)
{
    return char16_t(c + ((unsigned(c) - u'A' < 26u) << 5));
}

// A unit as QString::toCaseFolded folds it, ASCII without Qt's table.
inline char16_t FoldUnit(char16_t c)
{
    if (c < 128) [[likely]]
        return FoldAscii(c);
    return QChar(c).toCaseFolded().unicode();
}

} // namespace automation
