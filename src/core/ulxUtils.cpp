#include "core/ulxUtils.h"

#include "core/ulxOpenFolder.h"
#include "forms/Forms.h"

#include <QColor>
#include <QFile>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStringDecoder>
#include <QWidget>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

bool SameText(QStringView A, QStringView B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

QString RemoveChars(const QString& S, const std::bitset<256>& Chars)
{
    QString result;
    result.reserve(S.size());
    for (QChar c : S)
        if (c.unicode() >= 256 || !Chars.test(c.unicode()))
            result.append(c);
    return result;
}

QStringView TrimControls(QStringView Text)
{
    qsizetype a = 0, b = Text.size();
    while (a < b && Text[a].unicode() <= u' ')
        ++a;
    while (b > a && Text[b - 1].unicode() <= u' ')
        --b;
    return Text.mid(a, b - a);
}

QString TrimControls(const QString& Text)
{
    return TrimControls(QStringView(Text)).toString();
}

int LevenshteinDistance(const QString& S, const QString& T)
{
    const qsizetype n = S.size(), m = T.size();
    if (n == 0)
        return int(m);
    if (m == 0)
        return int(n);
    // One row of the table at a time: row i-1 in prev, row i in cur.
    std::vector<int> prev(m + 1), cur(m + 1);
    std::iota(prev.begin(), prev.end(), 0);
    for (qsizetype i = 1; i <= n; ++i) {
        cur[0] = int(i);
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = S[i - 1] == T[j - 1] ? 0 : 1;
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
        }
        std::swap(prev, cur);
    }
    return prev[m];
}

int LevenshteinDistance(QStringView S, QStringView T, int Limit)
{
    const qsizetype n = S.size(), m = T.size();
    // The distance is at least the difference of the lengths, and no row of the table has a cell below
    // the least cell of the row before it.
    if (Limit <= 0 || std::abs(n - m) >= Limit)
        return std::max(Limit, 0);
    thread_local std::vector<int> prev, cur;
    prev.resize(size_t(m) + 1);
    cur.resize(size_t(m) + 1);
    std::iota(prev.begin(), prev.end(), 0);
    for (qsizetype i = 1; i <= n; ++i) {
        cur[0] = int(i);
        int least = cur[0];
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = S[i - 1] == T[j - 1] ? 0 : 1;
            cur[size_t(j)] = std::min({prev[size_t(j)] + 1, cur[size_t(j - 1)] + 1, prev[size_t(j - 1)] + cost});
            least = std::min(least, cur[size_t(j)]);
        }
        if (least >= Limit)
            return Limit;
        std::swap(prev, cur);
    }
    return std::min(prev[size_t(m)], Limit);
}

void SetHostIcon(QWidget* Form)
{
    if (Form)
        Form->setWindowIcon(forms::Application::Icon());
}

namespace {

// A drafting sheet with a red centre cross and a blue circle, painted on demand so that nothing is
// drawn before a window needs it.
class HostIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const double u = r.width() / 16;
        painter->setPen(QPen(QColor(40, 40, 40), std::max(1.0, u)));
        painter->setBrush(QColor(250, 250, 240));
        painter->drawRect(r.adjusted(u, u, -u, -u));
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(0, 70, 200), std::max(1.0, 1.5 * u)));
        painter->drawEllipse(r.center(), 4.5 * u, 4.5 * u);
        painter->setPen(QPen(QColor(200, 0, 0), std::max(1.0, u)));
        painter->drawLine(QPointF(r.center().x(), r.top() + 2 * u), QPointF(r.center().x(), r.bottom() - 2 * u));
        painter->drawLine(QPointF(r.left() + 2 * u, r.center().y()), QPointF(r.right() - 2 * u, r.center().y()));
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paint(&p, QRect(QPoint(), size), mode, state);
        p.end();
        return QPixmap::fromImage(image);
    }
    QIconEngine* clone() const override { return new HostIconEngine; }
};

} // namespace

QIcon DrawnHostIcon()
{
    return QIcon(new HostIconEngine);
}

QString ByteToBinStr(std::uint8_t B)
{
    QString s(8, u'0');
    for (int i = 0; i < 8; ++i)
        if (B & (0x80 >> i))
            s[i] = u'1';
    return s;
}

bool TextLess(const QString& A, const QString& B)
{
    const int c = A.compare(B, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : A < B;
}

namespace {

template <class Key> void FoldInto(QStringView Text, Key& Out)
{
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t u = Text[i].unicode();
        if (u < 0x80) {
            Out.push_back(char16_t(u >= u'A' && u <= u'Z' ? u + 32 : u));
            continue;
        }
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && i + 1 < Text.size() && Text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(u, Text[++i].unicode());
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f)) {
            Out.push_back(QChar::highSurrogate(f));
            Out.push_back(QChar::lowSurrogate(f));
        } else {
            Out.push_back(char16_t(f));
        }
    }
}

} // namespace

QString FoldedText(QStringView Text)
{
    QString key;
    key.reserve(Text.size());
    FoldInto(Text, key);
    return key;
}

void AppendFoldedKey(QStringView Text, std::string& Key)
{
    struct BigEndian {
        std::string& Bytes;
        void push_back(char16_t U)
        {
            Bytes.push_back(char(U >> 8));
            Bytes.push_back(char(U & 0xFF));
        }
    } out{Key};
    Key.reserve(Key.size() + 2 * std::size_t(Text.size()));
    FoldInto(Text, out);
}

void SortTexts(QStringList& Texts)
{
    if (Texts.size() < 2)
        return;
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(size_t(Texts.size()));
    for (QString& text : Texts) {
        QString key = FoldedText(text);
        keyed.emplace_back(std::move(key), std::move(text));
    }
    std::sort(keyed.begin(), keyed.end());
    for (qsizetype i = 0; i < Texts.size(); ++i)
        Texts[i] = std::move(keyed[size_t(i)].second);
}

QStringList FindFilesByExt(const QString& Folder, QStringView Ext)
{
    QStringList names;
    for (TOpenFolder::TFile& file : TOpenFolder(Folder).FindFiles({Ext}).front())
        names.append(std::move(file.Name));
    SortTexts(names);
    return names;
}

QString GetCommaText(const QStringList& List)
{
    if (List.size() == 1 && List[0].isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < List.size(); ++i) {
        const QString& s = List[i];
        if (i > 0)
            out += u',';
        const bool quote =
            std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() <= u' ' || c == u'"' || c == u','; });
        if (quote) {
            out += u'"';
            out += QString(s).replace(u'"', QStringLiteral("\"\""));
            out += u'"';
        } else {
            out += s;
        }
    }
    return out;
}

QStringList SetStringsText(const QString& Text)
{
    QString t = Text;
    t.remove(u'\r');
    QStringList lines = t.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList SetCommaText(QStringView Text)
{
    // The platform reads up to a NUL character.
    if (const qsizetype nul = Text.indexOf(QChar(0)); nul >= 0)
        Text = Text.left(nul);
    const qsizetype n = Text.size();
    const auto blank = [&](qsizetype i) { return i < n && Text[i].unicode() <= u' '; };
    QStringList list;
    qsizetype i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString s;
        if (Text[i] == u'"') {
            for (++i; i < n; ++i) {
                if (Text[i] == u'"') {
                    if (i + 1 < n && Text[i + 1] == u'"') {
                        s += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                s += Text[i];
            }
        } else {
            const qsizetype start = i;
            while (i < n && Text[i].unicode() > u' ' && Text[i] != u',')
                ++i;
            s = Text.mid(start, i - start).toString();
        }
        list << s;
        while (blank(i))
            ++i;
        if (i < n && Text[i] == u',') {
            if (i + 1 == n)
                list << QString();
            do
                ++i;
            while (blank(i));
        }
    }
    return list;
}

QColor ColorFromTColor(int Value)
{
    const auto v = static_cast<std::uint32_t>(Value);
    if ((v >> 24) != 0xFF)
        return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    // The system colours by their index, as the palette's roles stand for them.
    const QPalette palette;
    switch (v & 0xFF) {
    case 1: case 12: case 15: case 4: return palette.color(QPalette::Window);
    case 5: return palette.color(QPalette::Base);
    case 7: case 8: return palette.color(QPalette::Text);
    case 9: case 14: return palette.color(QPalette::HighlightedText);
    case 2: case 13: case 26: return palette.color(QPalette::Highlight);
    case 16: case 21: return palette.color(QPalette::Dark);
    case 17: return palette.color(QPalette::Disabled, QPalette::Text);
    case 18: return palette.color(QPalette::ButtonText);
    case 20: case 22: return palette.color(QPalette::Light);
    case 23: return palette.color(QPalette::ToolTipText);
    case 24: return palette.color(QPalette::ToolTipBase);
    default: return palette.color(QPalette::Window);
    }
}
