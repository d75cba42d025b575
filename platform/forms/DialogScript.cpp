// The "dialog ..." lines of scripts, read into DialogAnswer.

#include "forms/Forms.h"

#include <cmath>

namespace forms {

namespace {

// NAME or NAME[ITEM]: a name without blanks, an item closed by the last bracket.
bool ValidTarget(const QString& target)
{
    const qsizetype open = target.indexOf(u'[');
    const QString name = open < 0 ? target : target.left(open);
    if (name.isEmpty() || name.contains(u' ') || name.contains(u'=') || name.contains(u']'))
        return false;
    return open < 0 || (target.endsWith(u']') && target.size() > open + 2);
}

// A quoted caption or item starting at `from` (a double quote): its text, with \" a quote and \\ a
// backslash, and where the text after the closing quote begins; nullopt when the quote is not closed.
std::optional<QString> ReadQuoted(const QString& text, qsizetype from, qsizetype* end)
{
    QString out;
    for (qsizetype i = from + 1; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size() && (text[i + 1] == u'"' || text[i + 1] == u'\\')) {
            out += text[++i];
            continue;
        }
        if (text[i] == u'"') {
            *end = i + 1;
            return out;
        }
        out += text[i];
    }
    return std::nullopt;
}

// The quoted forms of a target at the start of text: "CAPTION" (a button or menu item by a caption that
// holds blanks or brackets) or NAME["ITEM"] (an item that does).
struct QuotedTarget {
    bool found = false;   // text starts with a quoted form
    bool valid = false;   // ... which is closed and not empty
    bool caption = false; // "CAPTION" rather than NAME["ITEM"]
    QString target;       // as the forms take it: CAPTION or NAME[ITEM]
    qsizetype end = 0;    // where the text after it begins
};
QuotedTarget ReadQuotedTarget(const QString& text)
{
    QuotedTarget q;
    if (text.startsWith(u'"')) {
        q.found = q.caption = true;
        const auto caption = ReadQuoted(text, 0, &q.end);
        q.valid = caption && !caption->trimmed().isEmpty();
        q.target = caption.value_or(QString());
        return q;
    }
    const qsizetype open = text.indexOf(u'[');
    if (open <= 0 || !QStringView(text).mid(open + 1).startsWith(u'"') || !ValidTarget(text.left(open)))
        return q;
    q.found = true;
    qsizetype close = 0;
    const auto item = ReadQuoted(text, open + 1, &close);
    q.valid = item && !item->isEmpty() && close < text.size() && text[close] == u']';
    if (q.valid) {
        q.target = text.left(open) + u'[' + *item + u']';
        q.end = close + 1;
    }
    return q;
}

std::optional<QPoint> ReadPoint(const QString& text)
{
    const QStringList xy = text.split(u',');
    if (xy.size() != 2)
        return std::nullopt;
    bool okX = false, okY = false;
    const double x = xy[0].trimmed().toDouble(&okX), y = xy[1].trimmed().toDouble(&okY);
    if (!okX || !okY || std::abs(x) > 1e6 || std::abs(y) > 1e6)
        return std::nullopt;
    return QPoint(qRound(x), qRound(y));
}

} // namespace

QString DecodeScriptValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size() && (text[i + 1] == u'n' || text[i + 1] == u'\\')) {
            out += text[++i] == u'n' ? u'\n' : u'\\';
            continue;
        }
        out += text[i];
    }
    return out;
}

bool ReadDialogLine(const QString& words, DialogAnswer& pending, bool* finished, QString* error)
{
    *finished = false;
    const QString line = words.trimmed();
    const QString first = line.section(u' ', 0, 0).toLower();
    const QString rest = line.section(u' ', 1).trimmed();
    auto fail = [error](const QString& why) {
        *error = why;
        return false;
    };
    auto verb = [&](DialogAnswer::Verb v) {
        pending.verb = v;
        *finished = true;
        return true;
    };
    if (first == u"press") {
        const QuotedTarget quoted = ReadQuotedTarget(rest);
        if (quoted.found ? !quoted.valid || quoted.end != rest.size() : !rest.isEmpty() && !ValidTarget(rest))
            return fail(QStringLiteral("press takes NAME, NAME[ITEM], \"CAPTION\" or NAME[\"ITEM\"]"));
        pending.button = quoted.found ? quoted.target : rest;
        return verb(DialogAnswer::Press);
    }
    if (first == u"click" || first == u"dblclick") {
        if (const QuotedTarget quoted = ReadQuotedTarget(rest); quoted.found) {
            if (!quoted.valid || quoted.caption || quoted.end != rest.size())
                return fail(QStringLiteral("%1 takes NAME[ITEM], NAME[\"ITEM\"] or NAME [X,Y]").arg(first));
            pending.button = quoted.target;
            return verb(first == u"click" ? DialogAnswer::Click : DialogAnswer::DoubleClick);
        }
        const qsizetype close = rest.lastIndexOf(u']');
        const bool item = rest.contains(u'[');
        const QString target = item ? rest.left(close + 1) : rest.section(u' ', 0, 0);
        const QString point = (item ? rest.mid(close + 1) : rest.section(u' ', 1)).trimmed();
        if (!ValidTarget(target))
            return fail(QStringLiteral("%1 takes NAME[ITEM] or NAME [X,Y]").arg(first));
        if (!point.isEmpty()) {
            pending.at = ReadPoint(point);
            if (item || !pending.at)
                return fail(QStringLiteral("%1 takes NAME[ITEM] or NAME [X,Y]").arg(first));
        }
        pending.button = target;
        return verb(first == u"click" ? DialogAnswer::Click : DialogAnswer::DoubleClick);
    }
    if (first == u"menu") {
        if (!ValidTarget(rest) || rest.contains(u'['))
            return fail(QStringLiteral("menu takes the name of a control"));
        pending.button = rest;
        return verb(DialogAnswer::Menu);
    }
    if (first == u"close") {
        if (!rest.isEmpty() && (!ValidTarget(rest) || rest.contains(u'[')))
            return fail(QStringLiteral("close takes nothing or the name of a form"));
        pending.button = rest;
        return verb(DialogAnswer::Close);
    }
    if (first == u"file") {
        if (!pending.values.empty())
            return fail(QStringLiteral("a file answer takes no values"));
        if (rest.isEmpty())
            return fail(QStringLiteral("file takes PATH[;PATH...] or cancel"));
        pending.files.clear();
        if (rest.compare(u"cancel", Qt::CaseInsensitive) != 0)
            for (const QString& path : rest.split(u';', Qt::SkipEmptyParts))
                if (!path.trimmed().isEmpty())
                    pending.files << path.trimmed();
        return verb(DialogAnswer::File);
    }
    // NAME["ITEM"]=VALUE: the item may hold anything.
    if (const QuotedTarget quoted = ReadQuotedTarget(line); quoted.found) {
        if (!quoted.valid || quoted.caption || !QStringView(line).mid(quoted.end).startsWith(u'='))
            return fail(QStringLiteral("a quoted item is NAME[\"ITEM\"]=VALUE"));
        pending.values.emplace_back(quoted.target, DecodeScriptValue(line.mid(quoted.end + 1)));
        return true;
    }
    // NAME=VALUE or NAME[ITEM]=VALUE; an item may hold '=' before its closing bracket.
    const qsizetype open = line.indexOf(u'[');
    qsizetype eq = line.indexOf(u'=');
    if (open >= 0 && (eq < 0 || open < eq)) {
        const qsizetype close = line.indexOf(QStringLiteral("]="), open);
        eq = close < 0 ? -1 : close + 1;
    }
    if (eq <= 0 || !ValidTarget(line.left(eq).trimmed()))
        return fail(QStringLiteral("a dialog line is NAME=VALUE, NAME[ITEM]=VALUE, press, click, dblclick, menu, "
                                   "close or file"));
    pending.values.emplace_back(line.left(eq).trimmed(), DecodeScriptValue(line.mid(eq + 1)));
    return true;
}

} // namespace forms
