#pragma once
// An item-number callout as its block's attributes keep it: the hidden side flag and column width,
// and one "ITEM<n>" attribute per number, n being the number's line in the list it was typed in.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

inline constexpr const char16_t* PositionsSideTag = u"POSS-47A1-B8DE-7AC0F69B0B7E";
inline constexpr const char16_t* PositionsWidthTag = u"POSW-42F1-8C78-871704CE450F";
inline constexpr const char16_t* PositionsItemTag = u"ITEM";

struct TPositionsCallout {
    bool Valid = false;     // the side flag was found
    bool OnTheLeft = false; // the edge line at x = 0, the leader arriving from the left
    double Width = 0;
    QStringList Lines; // the other attributes' texts in the order of their numbers
};

using TTagText = std::pair<QString, QString>;

// The callout read from a block reference's attributes (tag, text), in the order the block has them.
TPositionsCallout ReadPositionsCallout(const std::vector<TTagText>& Attributes);

// The order of two attributes by the number after the first four characters of their tags (0 when
// that is not a whole number): -1, 0 or 1.
int CompareItemTags(const QString& Tag1, const QString& Tag2);

// The texts the side flag and the width are written as.
QString PositionsSideText(bool OnTheLeft);
QString PositionsWidthText(double Width);
