// Any bytes as the attributes of a picked block: one attribute a line, its tag up to the first tab and its
// text after it. The callout reader must not crash or hang, must give a finite width of 0 or more, keep
// every other attribute as a line, and read back what the writers write.
#include "commands/PositionsCallout.h"
#include "core/ulxUtils.h"

#include <QByteArray>
#include <QList>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

bool IsTag(const QString& Tag, const char16_t* Wanted)
{
    return Tag.compare(QStringView(Wanted), Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    std::vector<TTagText> attributes;
    bool sideFound = false;
    qsizetype others = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        const QString tag = QString::fromUtf8(tab < 0 ? line : line.left(tab));
        const QString text = tab < 0 ? QString() : QString::fromUtf8(line.mid(tab + 1));
        attributes.emplace_back(tag, text);
        sideFound = sideFound || IsTag(tag, PositionsSideTag);
        others += !IsTag(tag, PositionsSideTag) && !IsTag(tag, PositionsWidthTag);
    }

    const TPositionsCallout c = ReadPositionsCallout(attributes);
    Check(c.Valid == sideFound);
    Check(std::isfinite(c.Width) && c.Width >= 0);
    Check(c.Lines.size() == others);

    // What a rebuild writes reads back the same, the width to its 15 digits (a width next to the largest
    // double would round past it).
    const TPositionsCallout back =
        ReadPositionsCallout({{QString::fromUtf16(PositionsSideTag), PositionsSideText(c.OnTheLeft)},
                              {QString::fromUtf16(PositionsWidthTag), PositionsWidthText(c.Width)}});
    Check(back.Valid && back.OnTheLeft == c.OnTheLeft && back.Lines.isEmpty());
    Check(c.Width > 1e300 || std::abs(back.Width - c.Width) <= 1e-14 * c.Width);

    // The item order is one order: each pair compares the same both ways round.
    for (std::size_t i = 1; i < attributes.size() && i < 64; ++i) {
        const QString& a = attributes[i - 1].first;
        const QString& b = attributes[i].first;
        Check(CompareItemTags(a, b) == -CompareItemTags(b, a));
        Check(CompareItemTags(a, a) == 0);
    }

    // The lines as the dialog shows them read back the same, unless a text holds a line break or the last
    // one is empty (a final line break ends the last line).
    bool plain = c.Lines.isEmpty() || !c.Lines.last().isEmpty();
    for (const QString& line : c.Lines)
        plain = plain && !line.contains(u'\n') && !line.contains(u'\r');
    if (plain)
        Check(SetStringsText(c.Lines.join(u'\n')) == c.Lines);
    return 0;
}
