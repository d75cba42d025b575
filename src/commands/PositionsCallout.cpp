#include "commands/PositionsCallout.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

int ItemNumber(const QString& Tag)
{
    bool ok = false;
    const int n = Tag.mid(4).toInt(&ok);
    return ok ? n : 0;
}

// A plain decimal with "." as its separator; anything else, and what is not finite, reads 0.
double WidthOf(const QString& Text)
{
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+(\\.[0-9]*)?([eE][+-]?[0-9]+)?$"));
    if (!decimal.match(Text).hasMatch())
        return 0;
    const double v = QLocale::c().toDouble(Text);
    return std::isfinite(v) ? v : 0;
}

} // namespace

int CompareItemTags(const QString& Tag1, const QString& Tag2)
{
    const int a = ItemNumber(Tag1), b = ItemNumber(Tag2);
    return a < b ? -1 : a > b ? 1 : 0;
}

TPositionsCallout ReadPositionsCallout(const std::vector<TTagText>& Attributes)
{
    TPositionsCallout c;
    std::vector<TTagText> items;
    for (const auto& [tag, text] : Attributes) {
        if (tag.compare(QStringView(PositionsSideTag), Qt::CaseInsensitive) == 0) {
            c.Valid = true;
            bool ok = false;
            const int side = text.toInt(&ok);
            c.OnTheLeft = ok && side != 0;
        } else if (tag.compare(QStringView(PositionsWidthTag), Qt::CaseInsensitive) == 0) {
            c.Width = WidthOf(text);
        } else {
            items.emplace_back(tag, text);
        }
    }
    std::ranges::stable_sort(
        items, [](const TTagText& a, const TTagText& b) { return CompareItemTags(a.first, b.first) < 0; });
    for (const TTagText& item : items)
        c.Lines << item.second;
    return c;
}

QString PositionsSideText(bool OnTheLeft)
{
    return OnTheLeft ? QStringLiteral("-1") : QStringLiteral("0");
}

QString PositionsWidthText(double Width)
{
    return QString::number(Width, 'g', 15);
}
