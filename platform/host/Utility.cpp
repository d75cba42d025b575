#include "host/Utility.h"

#include "host/Document.h"
#include "host/SelectionSet.h"

#include <deque>
#include <numbers>

namespace host {

using namespace automation;

namespace {

struct Session {
    std::deque<Answer> answers;
    AnswerSource source;
    QString transcript;
    std::function<void(const QString&)> listener;
    QString lastInput; // the keyword of the last request, for GetInput
};
Session& session()
{
    static Session s;
    return s;
}

enum UtilityMember : DISPID {
    uGetPoint = 1,
    uGetEntity,
    uGetAngle,
    uGetReal,
    uGetInteger,
    uGetKeyword,
    uGetString,
    uGetInput,
    uInitializeUserInput,
    uPolarPoint,
    uAngleFromXAxis,
    uTranslateCoordinates,
    uRealToString,
    uAngleToString,
    uPrompt,
    uGetDistance,
};

// InitializeUserInput bits.
constexpr std::int32_t NoNull = 1, NoZero = 2, NoNegative = 4, Arbitrary = 128;

QString Number(double v) { return QString::number(v, 'g', 12); }

} // namespace

// ---- Session ------------------------------------------------------------------------------------

void QueueAnswer(Answer answer) { session().answers.push_back(std::move(answer)); }
void ClearAnswers() { session().answers.clear(); }
std::size_t PendingAnswers() { return session().answers.size(); }
void SetAnswerSource(AnswerSource source) { session().source = std::move(source); }
QString Transcript() { return session().transcript; }
void ClearTranscript() { session().transcript.clear(); }
void SetTranscriptListener(std::function<void(const QString&)> listener) { session().listener = std::move(listener); }

void ResetSession()
{
    ClearAnswers();
    ClearTranscript();
    ClearFaults();
    RecordCalls(false);
    session().lastInput.clear();
}

QStringList TranscriptLines()
{
    QStringList lines{QString()};
    const QString& t = session().transcript;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == u'\n') {
            lines.append(QString());
        } else if (t[i] == u'\r') {
            if (i + 1 < t.size() && t[i + 1] == u'\n')
                continue;
            if (!lines.back().isEmpty())
                lines.append(QString());
        } else {
            lines.back() += t[i];
        }
    }
    if (lines.back().isEmpty())
        lines.removeLast();
    while (!lines.isEmpty() && lines.front().isEmpty())
        lines.removeFirst();
    return lines;
}

void WriteCommandLine(const QString& text)
{
    session().transcript += text;
    if (session().listener)
        session().listener(text);
}

std::optional<Answer> TakeAnswer(const QString& prompt, const QString& wanted)
{
    Session& s = session();
    if (!s.answers.empty()) {
        Answer a = std::move(s.answers.front());
        s.answers.pop_front();
        return a;
    }
    if (s.source)
        return s.source(prompt, wanted);
    return std::nullopt;
}

const Answer* PeekAnswer() { return session().answers.empty() ? nullptr : &session().answers.front(); }

void CancelRequest(const QString& why)
{
    WriteCommandLine(QStringLiteral("*Прервано*%1\n").arg(why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why)));
    Raise(ErrCancelled, why.isEmpty() ? QStringLiteral("User cancelled the input") : why);
}

QString EchoOf(const Answer& a)
{
    switch (a.kind) {
    case Answer::Point:
    case Answer::Pick:
    case Answer::SelectPoints:
    case Answer::SelectWindow: {
        QStringList points;
        const std::size_t step = a.kind == Answer::Point ? a.values.size() : 2;
        for (std::size_t i = 0; i + step <= a.values.size(); i += step) {
            QStringList c;
            for (std::size_t k = 0; k < step; ++k)
                c << Number(a.values[i + k]);
            points << c.join(u',');
        }
        return (a.kind == Answer::SelectWindow ? QStringLiteral("W ") : QString()) + points.join(u' ');
    }
    case Answer::Angle:
    case Answer::Real:
        return Number(a.values.empty() ? 0.0 : a.values[0]);
    case Answer::Keyword:
    case Answer::String:
        return a.text;
    case Answer::SelectAll:
        return QStringLiteral("ALL");
    case Answer::Enter:
    case Answer::Esc:
        return {};
    }
    return {};
}

namespace {

const char* KindName(Answer::Kind k)
{
    static constexpr const char* names[] = {"point", "angle", "real", "keyword", "string", "enter", "esc", "pick",
                                            "select", "select", "select"};
    return names[k];
}

bool ParseNumber(const QString& s, double& v)
{
    bool ok = false;
    v = s.toDouble(&ok);
    return ok && std::isfinite(v);
}

bool ParseXY(const QString& s, std::vector<double>& out, bool allowZ)
{
    const QStringList parts = s.split(u',');
    if (parts.size() < 2 || parts.size() > (allowZ ? 3 : 2))
        return false;
    for (const QString& p : parts) {
        double v;
        if (!ParseNumber(p.trimmed(), v))
            return false;
        out.push_back(v);
    }
    if (allowZ && parts.size() == 2)
        out.push_back(0);
    return true;
}

} // namespace

std::optional<Answer> ParseAnswer(const QString& line, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<Answer> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QString trimmed = line.trimmed();
    const qsizetype space = trimmed.indexOf(u' ');
    const QString verb = (space < 0 ? trimmed : trimmed.left(space)).toLower();
    const QString rest = space < 0 ? QString() : trimmed.mid(space + 1).trimmed();
    Answer a;
    if (verb == u"enter" || verb == u"esc") {
        a.kind = verb == u"enter" ? Answer::Enter : Answer::Esc;
        return a;
    }
    if (verb == u"point" || verb == u"pick") {
        a.kind = verb == u"point" ? Answer::Point : Answer::Pick;
        if (!ParseXY(rest, a.values, a.kind == Answer::Point))
            return fail(QStringLiteral("a point is X,Y[,Z]"));
        return a;
    }
    if (verb == u"angle" || verb == u"real") {
        a.kind = verb == u"angle" ? Answer::Angle : Answer::Real;
        double v;
        if (!ParseNumber(rest, v))
            return fail(QStringLiteral("a number is required"));
        a.values = {v};
        return a;
    }
    if (verb == u"keyword" || verb == u"string") {
        a.kind = verb == u"keyword" ? Answer::Keyword : Answer::String;
        a.text = rest;
        if (a.kind == Answer::Keyword && a.text.isEmpty())
            return fail(QStringLiteral("a keyword is required"));
        return a;
    }
    if (verb == u"select") {
        QStringList parts = rest.split(u' ', Qt::SkipEmptyParts);
        if (parts.size() == 1 && parts[0].compare(u"all", Qt::CaseInsensitive) == 0) {
            a.kind = Answer::SelectAll;
            return a;
        }
        a.kind = Answer::SelectPoints;
        if (!parts.isEmpty() && parts[0].compare(u"window", Qt::CaseInsensitive) == 0) {
            a.kind = Answer::SelectWindow;
            parts.removeFirst();
            if (parts.size() != 2)
                return fail(QStringLiteral("a window is two corners X1,Y1 X2,Y2"));
        }
        if (parts.isEmpty())
            return fail(QStringLiteral("select all, select window X1,Y1 X2,Y2 or select X,Y ..."));
        for (const QString& p : parts)
            if (!ParseXY(p, a.values, false))
                return fail(QStringLiteral("a point is X,Y"));
        return a;
    }
    return fail(QStringLiteral("not an answer: %1").arg(trimmed));
}

// ---- Number and angle texts ---------------------------------------------------------------------

namespace {

// Inches as a whole number and a fraction with denominator 2^precision ("3 1/4").
QString Fraction(double value, std::int32_t precision)
{
    const std::int64_t den = std::int64_t(1) << std::clamp(precision, 0, 8);
    std::int64_t total = std::llround(std::abs(value) * static_cast<double>(den));
    std::int64_t whole = total / den, num = total % den;
    std::int64_t d = den;
    while (num && num % 2 == 0) {
        num /= 2;
        d /= 2;
    }
    QString s = QString::number(whole);
    if (num)
        s = whole ? QStringLiteral("%1 %2/%3").arg(whole).arg(num).arg(d) : QStringLiteral("%1/%2").arg(num).arg(d);
    return (value < 0 && total ? QStringLiteral("-") : QString()) + s;
}

} // namespace

QString RealToString(double value, std::int32_t unit, std::int32_t precision)
{
    precision = std::clamp(precision, 0, 8);
    switch (unit) {
    case 1:
        return QString::number(value, 'E', precision);
    case 2:
        return QString::number(value, 'f', precision);
    case 3:
    case 4: {
        const double a = std::abs(value);
        const auto feet = static_cast<std::int64_t>(std::floor(a / 12));
        const double inches = a - 12.0 * static_cast<double>(feet);
        const QString in = unit == 3 ? QString::number(inches, 'f', precision) : Fraction(inches, precision);
        return QStringLiteral("%1%2'-%3\"").arg(value < 0 ? QStringLiteral("-") : QString()).arg(feet).arg(in);
    }
    case 5:
        return Fraction(value, precision);
    default:
        RaiseInvalid("Invalid argument: units");
    }
}

QString AngleToString(double radians, std::int32_t unit, std::int32_t precision)
{
    precision = std::clamp(precision, 0, 8);
    const double deg = radians * 180 / std::numbers::pi;
    switch (unit) {
    case 0:
        return QString::number(deg, 'f', precision);
    case 1: {
        // Degrees, minutes, seconds: the precision says which fields and how many decimals of seconds.
        const QString sign = deg < 0 ? QStringLiteral("-") : QString();
        const double a = std::abs(deg);
        if (precision == 0)
            return sign + QStringLiteral("%1d").arg(std::llround(a));
        if (precision <= 2) {
            const std::int64_t m = std::llround(a * 60);
            return sign + QStringLiteral("%1d%2'").arg(m / 60).arg(m % 60);
        }
        const int decimals = precision <= 4 ? 0 : precision - 4;
        const double scale = std::pow(10.0, decimals);
        const std::int64_t units = std::llround(a * 3600 * scale);
        const std::int64_t whole = units / static_cast<std::int64_t>(scale);
        const double seconds = static_cast<double>(units % (60 * static_cast<std::int64_t>(scale))) / scale;
        return sign + QStringLiteral("%1d%2'%3\"").arg(whole / 3600).arg((whole / 60) % 60).arg(seconds, 0, 'f', decimals);
    }
    case 2:
        return QString::number(deg * 400 / 360, 'f', precision) + u'g';
    case 3:
        return QString::number(radians, 'f', precision) + u'r';
    case 4: {
        const double a = NormalizeAngle(radians) * 180 / std::numbers::pi;
        const bool north = a <= 180;
        const double fromNorth = north ? std::abs(90 - a) : std::abs(270 - a);
        const bool east = a < 90 || a > 270;
        return QStringLiteral("%1 %2d %3").arg(north ? u'N' : u'S').arg(fromNorth, 0, 'f', precision).arg(east ? u'E' : u'W');
    }
    default:
        RaiseInvalid("Invalid argument: angle units");
    }
}

// ---- Utility ------------------------------------------------------------------------------------

const MemberTable& Utility::Members() const
{
    static const MemberTable table = {
        {"GetPoint", uGetPoint},
        {"GetEntity", uGetEntity},
        {"GetAngle", uGetAngle},
        {"GetReal", uGetReal},
        {"GetInteger", uGetInteger},
        {"GetKeyword", uGetKeyword},
        {"GetString", uGetString},
        {"GetInput", uGetInput},
        {"GetDistance", uGetDistance},
        {"InitializeUserInput", uInitializeUserInput},
        {"PolarPoint", uPolarPoint},
        {"AngleFromXAxis", uAngleFromXAxis},
        {"TranslateCoordinates", uTranslateCoordinates},
        {"RealToString", uRealToString},
        {"AngleToString", uAngleToString},
        {"Prompt", uPrompt},
    };
    return table;
}

Variant Utility::InvokeMember(DISPID id, std::uint16_t, const Args& args)
{
    if (!doc_ || doc_->Closed())
        Raise(ErrObjectErased, QStringLiteral("The drawing is closed"));
    // The bits and keywords of InitializeUserInput hold for the next request only.
    const std::int32_t bits = bits_;
    const QStringList keywords = keywords_;
    auto request = [&](int promptIndex) {
        bits_ = 0;
        keywords_.clear();
        const QString prompt = args.Has(static_cast<std::size_t>(promptIndex)) ? ToText(args[static_cast<std::size_t>(promptIndex)]) : QString();
        WriteCommandLine(prompt);
        return prompt;
    };
    // The keyword an answer names, from the initialized list (a whole word or a unique beginning).
    auto matchKeyword = [&](const QString& text) -> QString {
        QStringList beginning;
        for (const QString& k : keywords) {
            if (SameName(k, text))
                return k;
            if (!text.isEmpty() && k.startsWith(text, Qt::CaseInsensitive))
                beginning << k;
        }
        return beginning.size() == 1 ? beginning.front() : QString();
    };
    // Takes answers until one is usable; handles Esc, Enter and keywords the same way for every request.
    auto next = [&](const QString& prompt, const char* wanted, std::initializer_list<Answer::Kind> kinds) -> Answer {
        for (;;) {
            std::optional<Answer> a = TakeAnswer(prompt, QString::fromLatin1(wanted));
            if (!a)
                CancelRequest(QStringLiteral("no answer for the %1 request").arg(QLatin1StringView(wanted)));
            if (a->kind == Answer::Esc)
                CancelRequest({});
            if (a->kind == Answer::Enter) {
                if (bits & NoNull) {
                    WriteCommandLine(QStringLiteral("\nAn answer is required.\n") + prompt);
                    continue;
                }
                WriteCommandLine(QStringLiteral("\n"));
                session().lastInput.clear();
                return *a;
            }
            if ((a->kind == Answer::Keyword || a->kind == Answer::String) &&
                std::find(kinds.begin(), kinds.end(), Answer::Keyword) == kinds.end()) {
                const QString k = matchKeyword(a->text);
                if (!keywords.isEmpty() && !k.isEmpty()) {
                    WriteCommandLine(a->text + u'\n');
                    session().lastInput = k;
                    Raise(ErrNullInput, QStringLiteral("User input is a keyword"));
                }
            }
            if (std::find(kinds.begin(), kinds.end(), a->kind) == kinds.end()) {
                WriteCommandLine(EchoOf(*a) + u'\n');
                CancelRequest(QStringLiteral("a %1 answer where a %2 was asked").arg(QLatin1StringView(KindName(a->kind)), QLatin1StringView(wanted)));
            }
            WriteCommandLine(EchoOf(*a) + u'\n');
            return *a;
        }
    };
    auto nullInput = [] { Raise(ErrNullInput, QStringLiteral("Null input")); };
    // A number request (GetReal, GetInteger, GetDistance) with the zero and negative checks.
    auto number = [&](const QString& prompt, const char* wanted) -> double {
        for (;;) {
            const Answer a = next(prompt, wanted, {Answer::Real});
            if (a.kind == Answer::Enter)
                nullInput();
            const double v = a.values[0];
            if ((bits & NoZero) && v == 0) {
                WriteCommandLine(QStringLiteral("Значение должно быть ненулевым.\n") + prompt);
                continue;
            }
            if ((bits & NoNegative) && v < 0) {
                WriteCommandLine(QStringLiteral("Значение должно быть положительным.\n") + prompt);
                continue;
            }
            return v;
        }
    };

    switch (id) {
    case uGetPoint: {
        const QString prompt = request(1);
        const Answer a = next(prompt, "point", {Answer::Point});
        if (a.kind == Answer::Enter)
            nullInput();
        return PointVariant({a.values[0], a.values[1], a.values[2]});
    }
    case uGetAngle: {
        const QString prompt = request(1);
        const bool hasBase = args.Has(0) && !args[0].IsEmpty();
        const Point3 base = hasBase ? ToPoint(args[0]) : Point3{};
        const Answer a = next(prompt, "angle", {Answer::Angle, Answer::Real, Answer::Point});
        if (a.kind == Answer::Enter)
            nullInput();
        if (a.kind != Answer::Point)
            return Variant(NormalizeAngle(a.values[0] * std::numbers::pi / 180));
        if (hasBase)
            return Variant(AngleOf(base, {a.values[0], a.values[1], a.values[2]}));
        const Answer b = next(QStringLiteral("Specify second point: "), "point", {Answer::Point});
        if (b.kind == Answer::Enter)
            nullInput();
        return Variant(AngleOf({a.values[0], a.values[1], 0}, {b.values[0], b.values[1], 0}));
    }
    case uGetReal:
        return Variant(number(request(0), "real"));
    case uGetDistance:
        return Variant(number(request(1), "real"));
    case uGetInteger: {
        const QString prompt = request(0);
        for (;;) {
            const double v = number(prompt, "integer");
            if (v == std::floor(v) && std::abs(v) < 2147483648.0)
                return Variant(static_cast<std::int32_t>(v));
            WriteCommandLine(QStringLiteral("Requires an integer value.\n") + prompt);
        }
    }
    case uGetKeyword: {
        const QString prompt = request(0);
        if (keywords.isEmpty() && !(bits & Arbitrary))
            Raise(ErrInvalidInput, QStringLiteral("No keywords were initialized"));
        for (;;) {
            const Answer a = next(prompt, "keyword", {Answer::Keyword, Answer::String});
            if (a.kind == Answer::Enter)
                return Variant(QString());
            const QString k = matchKeyword(a.text);
            if (!k.isEmpty()) {
                session().lastInput = k;
                return Variant(k);
            }
            if (bits & Arbitrary)
                return Variant(a.text);
            WriteCommandLine(QStringLiteral("Invalid option keyword.\n") + prompt);
        }
    }
    case uGetString: {
        const QString prompt = request(1);
        const Answer a = next(prompt, "string", {Answer::String, Answer::Keyword});
        return Variant(a.kind == Answer::Enter ? QString() : a.text);
    }
    case uGetInput:
        return Variant(session().lastInput);
    case uGetEntity: {
        args.Require(2, 3);
        const QString prompt = request(2);
        const Answer a = next(prompt, "entity", {Answer::Pick});
        if (a.kind == Answer::Enter)
            nullInput();
        const Point3 p{a.values[0], a.values[1], 0};
        Entity* e = PickEntity(*doc_, p);
        if (!e) {
            WriteCommandLine(QStringLiteral("Nothing picked.\n"));
            Raise(ErrNotPicked, QStringLiteral("Nothing was picked"));
        }
        args.SetOut(0, Variant(Ptr<IDispatch>(e)));
        args.SetOut(1, PointVariant(p));
        return {};
    }
    case uInitializeUserInput:
        args.Require(1, 2);
        bits_ = args[0].ToInt();
        keywords_ = args.Has(1) ? ToText(args[1]).split(u' ', Qt::SkipEmptyParts) : QStringList();
        return {};
    case uPolarPoint: {
        args.Require(3, 3);
        const Point3 p = ToPoint(args[0]);
        const double a = ToFinite(args[1]), d = ToFinite(args[2]);
        return PointVariant({p.x + d * std::cos(a), p.y + d * std::sin(a), p.z});
    }
    case uAngleFromXAxis:
        args.Require(2, 2);
        return Variant(AngleOf(ToPoint(args[0]), ToPoint(args[1])));
    case uTranslateCoordinates: {
        // The drawing has no user coordinate system of its own: every system is the world's.
        args.Require(4, 5);
        const Point3 p = ToPoint(args[0]);
        for (std::size_t i : {std::size_t(1), std::size_t(2)})
            if (const std::int32_t cs = args[i].ToInt(); cs < 0 || cs > 4)
                RaiseInvalid("Invalid argument: coordinate system");
        return PointVariant(p);
    }
    case uRealToString:
        args.Require(3, 3);
        return Variant(RealToString(ToFinite(args[0]), args[1].ToInt(), args[2].ToInt()));
    case uAngleToString:
        args.Require(3, 3);
        return Variant(AngleToString(ToFinite(args[0]), args[1].ToInt(), args[2].ToInt()));
    case uPrompt:
        args.Require(1, 1);
        WriteCommandLine(ToText(args[0]));
        return {};
    default:
        throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
    }
}

} // namespace host
