#pragma once
// Small SHX fonts for the dimension tools' tests, written into the session's support folder and listed
// in the font list as the connection lists them.

#include "core/ulxAcadIntf.h"
#include "core/ulxShxFont.h"
#include "support/ShxFontBuilder.h"

#include <QImage>

#include <gtest/gtest.h>

namespace signfonts {

// A square of 4 units drawn from the origin.
inline QByteArray Square()
{
    return Bytes({1, 0x40, 0x44, 0x48, 0x4C, 0});
}
// A square with a diagonal.
inline QByteArray Slashed()
{
    return Bytes({1, 0x40, 0x44, 0x48, 0x4C, 0x42, 0});
}

// A unifont with the degree, plus-minus, diameter and the letters M and R.
inline QByteArray SignsFont()
{
    return ShxFontBuilder::UniFont({ShxFontBuilder::UniFontInfo("SIGNS", 4, 1),
                                    {0x4D, "M", Square()},
                                    {0x52, "R", Slashed()},
                                    {0xB0, "DEG", Square()},
                                    {0xB1, "PM", Slashed()},
                                    {0x2205, "DIA", Slashed()}});
}

// Writes the font into Folder and lists the folder's fonts again.
inline void Install(const QString& Folder, const QString& Name, const QByteArray& Data)
{
    ASSERT_TRUE(ShxFontBuilder::Write(Folder + u'/' + Name, Data));
    EnumFonts(IsShxFontFile);
}

// Pixels darker than mid grey.
inline int DarkPixels(const QImage& Image)
{
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            n += qGray(Image.pixel(x, y)) < 128;
    return n;
}

} // namespace signfonts
