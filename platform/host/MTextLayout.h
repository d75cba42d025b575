#pragma once
// A multiline text's contents laid out as the host draws and measures it: lines of runs, each run
// plain text or a stack (upper over lower) at a height factor of the text's height. Glyphs advance by
// the extent rule of single-line texts (TextAdvance), so a picture, a dimension's text gap and a
// selection agree on how wide a text is.

#include <QString>

#include <vector>

namespace host {

struct MTextRun {
    QString text, lower; // lower: the stack's lower part
    bool stack = false, bar = false;
    double factor = 1; // of the text's height
};
using MTextLine = std::vector<MTextRun>;

// Signs and Unicode escapes become their characters; the codes of fonts, colours, widths and the like
// show nothing.
std::vector<MTextLine> LayOutMText(const QString& contents);

// A text as the host shows it: %%d, %%c and %%p are the degree, diameter and plus-minus signs, %%% a
// per cent sign; the other control codes (underline and overline switches) show nothing.
QString ShownText(const QString& text);

// The distance from one baseline to the next, for a text height.
inline double MTextLinePitch(double height)
{
    return height * 5 / 3;
}

// A run's width: a stack is as wide as its wider part.
double RunWidth(const MTextRun& run, double height, double widthFactor);

// The box the laid-out text takes: the widest line, and from the top of the first line to the
// lowest point of the last (a stack's lower part hangs below its baseline); ascent is how far the top
// stands above the first baseline.
struct MTextBox {
    double width = 0, height = 0, ascent = 0;
};
MTextBox MeasureMText(const std::vector<MTextLine>& lines, double height, double widthFactor);

// Where a stack's parts stand against the baseline (up positive), in text heights: the upper part's
// baseline, the lower part's baseline for a factor, and the bar.
inline double StackUpperBase(double height)
{
    return height / 2;
}
inline double StackLowerBase(double height, double factor)
{
    return height / 2 - height * factor - height * 0.2;
}
inline double StackBar(double height)
{
    return height / 2 - height * 0.1;
}

} // namespace host
