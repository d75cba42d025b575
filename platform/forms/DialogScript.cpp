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
        if (!rest.isEmpty() && !ValidTarget(rest))
            return fail(QStringLiteral("press takes NAME or NAME[ITEM]"));
        pending.button = rest;
        return verb(DialogAnswer::Press);
    }
    if (first == u"click" || first == u"dblclick") {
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
