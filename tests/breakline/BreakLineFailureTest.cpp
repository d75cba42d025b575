// A trim that the host refuses part way: every failing run gives 4, leaves each existing entity as it
// was and leaves no break line behind.

#include "BreakLineSession.h"

#include "commands/UfrmBreakLine.h"
#include "core/CommandResult.h"
#include "forms/Forms.h"
#include "host/Host.h"

#include <array>

using namespace breaklinetest;

namespace {

using BreakLineFailure = BreakLineSession;

struct TrimCase {
    const char* what;
    const char* button;
    std::vector<const char*> input;
    std::vector<std::array<double, 4>> lines;
    std::vector<std::array<double, 3>> circles;
    QStringList called; // the members of the sweep that this kind's run calls (a cut line is kept, not deleted)
};

class BreakLineFailureSweep : public BreakLineSession {
protected:
    void AddFixture(const TrimCase& c)
    {
        for (const auto& l : c.lines)
            AddLine(l[0], l[1], l[2], l[3]);
        for (const auto& k : c.circles)
            AddCircle(k[0], k[1], k[2]);
    }
    // Lines that a trim of each kind cuts, shortens and moves.
    std::vector<TrimCase> Cases() const
    {
        return {
            {"single",
             "btnSingle",
             {"point 20,-10", "point 20,10", "point 40,0"},
             {{0, 0, 50, 0}, {0, 5, 50, 5}, {50, -5, 0, -5}},
             {},
             {"StartPoint", "EndPoint", "AddSpline"}},
            {"double",
             "btnDouble",
             {"point 0,0", "point 0,20", "point 30,20", "select all"},
             {{-10, 10, 50, 10}, {-10, 5, 50, 5}, {40, 18, 50, 18}},
             {{40, 2, 1}},
             {"AddLine", "Move", "StartPoint", "EndPoint", "AddSpline"}},
            {"pocket",
             "btnPocket",
             {"point 40,0", "point 40,15", "point 70,0"},
             {{0, 0, 120, 0}, {0, 10, 120, 10}, {0, 5, 120, 5}, {55, 30, 55, 5}, {50, 8, 100, 8}},
             {},
             {"AddLine", "StartPoint", "EndPoint", "AddSpline"}},
        };
    }
};

TEST_F(BreakLineFailureSweep, EveryRefusedTrimLeavesTheDrawingAsItWas)
{
    const char* members[] = {"AddLine", "Move", "Delete", "StartPoint", "EndPoint", "AddSpline"};
    for (const TrimCase& c : Cases()) {
        for (const char* member : members) {
            int failed = 0;
            for (int n = 1; n < 100; ++n) {
                SCOPED_TRACE(QStringLiteral("%1: %2 #%3")
                                 .arg(QLatin1StringView(c.what), QLatin1StringView(member))
                                 .arg(n)
                                 .toStdString());
                NewDrawing();
                AddFixture(c);
                const QStringList before = Snapshot();
                host::FailCall(QString::fromLatin1(member), n, host::ErrInvalidInput);
                forms::QueueDialogAnswer({Kind(c.button, true), QStringLiteral("btnOk")});
                for (const char* line : c.input)
                    Answer({line});
                const int code = RunDrawBreakLine();
                host::ClearFaults();
                host::ClearAnswers();
                if (code == cr::Done)
                    break;
                ++failed;
                EXPECT_EQ(code, cr::DrawFailed);
                EXPECT_EQ(Snapshot(), before);
                EXPECT_TRUE(Splines().isEmpty());
                EXPECT_EQ(doc.Get(u"SelectionSets").Get(u"Count").ToInt(), 0);
            }
            if (c.called.contains(QLatin1StringView(member))) {
                EXPECT_GT(failed, 0) << c.what << ' ' << member;
            }
        }
    }
}

TEST_F(BreakLineFailure, ALockedLineStopsTheTrimBeforeAnythingChanges)
{
    struct Case {
        const char* what;
        const char* button;
        std::vector<const char*> input;
        double x1, y1, x2, y2; // the locked line
    };
    const Case cases[] = {
        {"single, a line to shorten", "btnSingle", {"point 20,-10", "point 20,10", "point 40,0"}, 0, 5, 50, 5},
        {"pocket, a line to cut in two", "btnPocket", {"point 40,0", "point 40,15", "point 70,0"}, 0, 10, 120, 10},
        {"pocket, a line to shorten", "btnPocket", {"point 40,0", "point 40,15", "point 70,0"}, 55, 30, 55, 5},
        {"double, a line to cut",
         "btnDouble",
         {"point 0,0", "point 0,20", "point 30,20", "select all"},
         -10,
         10,
         50,
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewDrawing();
        // Unlocked lines that the trim changes before it meets the locked one, and the locked line.
        AddLine(0, 0, 50, 0);
        AddLine(0, 8, 120, 8);
        AddLine(50, 12, 100, 12);
        AddCircle(40, 2, 1);
        doc.Get(u"Layers").Call(u"Add", u"ЗАКРЫТ");
        AddLine(c.x1, c.y1, c.x2, c.y2).Put(u"Layer", u"ЗАКРЫТ");
        doc.Get(u"Layers").Call(u"Item", u"ЗАКРЫТ").Put(u"Lock", true);
        const QStringList before = Snapshot();
        EXPECT_EQ(Run(Kind(c.button, true), c.input), cr::DrawFailed);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(Splines().isEmpty());
    }
}

} // namespace
