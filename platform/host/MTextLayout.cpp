#include "host/MTextLayout.h"

#include "host/Host.h"

#include <algorithm>

namespace host {

QString ShownText(const QString& text)
{
    if (!text.contains(u'%') || !text.contains(u"%%"))
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%' || i + 2 >= text.size() || text[i + 1] != u'%') {
            out += text[i];
            continue;
        }
        switch (text[i + 2].toLower().unicode()) {
        case u'd':
            out += QChar(0x00B0);
            break;
        case u'c':
            out += QChar(0x2300);
            break;
        case u'p':
            out += QChar(0x00B1);
            break;
        case u'%':
            out += u'%';
            break;
        default:
            break;
        }
        i += 2;
    }
    return out;
}

std::vector<MTextLine> LayOutMText(const QString& s)
{
    std::vector<MTextLine> lines(1);
    std::vector<double> heights{1.0}; // a group's height factor, kept by braces
    auto add = [&](const QString& text) {
        MTextLine& line = lines.back();
        if (!line.empty() && !line.back().stack && line.back().factor == heights.back())
            line.back().text += text;
        else
            line.push_back({text, {}, false, false, heights.back()});
    };
    // The argument of a code that runs to ';' (or to the end).
    auto argument = [&](qsizetype& i) {
        const qsizetype end = s.indexOf(u';', i);
        const QString a = s.mid(i, end < 0 ? -1 : end - i);
        i = end < 0 ? s.size() : end + 1;
        return a;
    };
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c == u'{') {
            heights.push_back(heights.back());
            ++i;
        } else if (c == u'}') {
            if (heights.size() > 1)
                heights.pop_back();
            ++i;
        } else if (c == u'%' && i + 2 < s.size() && s[i + 1] == u'%') {
            add(ShownText(s.mid(i, 3)));
            i += 3;
        } else if (c != u'\\' || i + 1 >= s.size()) {
            add(QString(c));
            ++i;
        } else {
            const QChar code = s[i + 1];
            i += 2;
            switch (code.unicode()) {
            case u'P':
            case u'X':
                lines.emplace_back();
                break;
            case u'~':
                add(QStringLiteral(" "));
                break;
            case u'U':
                if (i + 5 <= s.size() && s[i] == u'+') {
                    bool ok = false;
                    const uint u = s.mid(i + 1, 4).toUInt(&ok, 16);
                    if (ok) {
                        add(QString(QChar(char16_t(u))));
                        i += 5;
                        break;
                    }
                }
                add(QStringLiteral("\\U"));
                break;
            case u'H': {
                const QString a = argument(i);
                const bool relative = a.endsWith(u'x', Qt::CaseInsensitive);
                bool ok = false;
                const double v = (relative ? a.chopped(1) : a).toDouble(&ok);
                if (ok && v > 0 && v < 1e6)
                    heights.back() = relative ? heights.back() * v : v / 2.5; // absolute: against the usual 2.5
                break;
            }
            case u'S': {
                const QString a = argument(i);
                qsizetype split = -1;
                for (qsizetype k = 0; k < a.size() && split < 0; ++k)
                    if ((a[k] == u'^' || a[k] == u'/' || a[k] == u'#') && (k == 0 || a[k - 1] != u'\\'))
                        split = k;
                MTextRun run;
                run.stack = true;
                run.factor = heights.back();
                run.text = ShownText(split < 0 ? a : a.left(split));
                run.lower = split < 0 ? QString() : ShownText(a.mid(split + 1));
                run.bar = split >= 0 && a[split] != u'^';
                lines.back().push_back(run);
                break;
            }
            case u'A':
            case u'C':
            case u'c':
            case u'F':
            case u'f':
            case u'Q':
            case u'T':
            case u'W':
            case u'p':
                argument(i);
                break;
            case u'L':
            case u'l':
            case u'O':
            case u'o':
            case u'K':
            case u'k':
                break;
            default: // \\, \{, \} and an unknown letter: the character itself
                add(QString(code));
                break;
            }
        }
    }
    return lines;
}

double RunWidth(const MTextRun& r, double height, double widthFactor)
{
    const double h = height * r.factor;
    const double upper = TextAdvance(r.text, h, widthFactor);
    return r.stack ? std::max(upper, TextAdvance(r.lower, h, widthFactor)) : upper;
}

MTextBox MeasureMText(const std::vector<MTextLine>& lines, double height, double widthFactor)
{
    MTextBox box;
    double top = height, bottom = 0; // against the first baseline, up positive
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const double base = -MTextLinePitch(height) * double(l);
        double w = 0;
        for (const MTextRun& r : lines[l]) {
            w += RunWidth(r, height, widthFactor);
            const double h = height * r.factor;
            if (r.stack) {
                if (l == 0)
                    top = std::max(top, StackUpperBase(height) + h);
                bottom = std::min(bottom, base + (r.lower.isEmpty() ? 0 : StackLowerBase(height, r.factor)));
            } else if (l == 0) {
                top = std::max(top, h);
            }
        }
        box.width = std::max(box.width, w);
        bottom = std::min(bottom, base);
    }
    box.height = top - bottom;
    box.ascent = top;
    return box;
}

} // namespace host
