#pragma once
// The host fault sweep: a command run once without faults to count its host calls, then once more for
// each call with that one call failed. Every faulted run must
// - return one of the command's codes through its IMain method (a failed HRESULT is a finding unless an
//   allowance lets the failed call through),
// - leave the drawing as it found it: the entities and block definitions of the drawing compared as
//   the host writes them; only after a code that keeps what was drawn (4 by default) may entities
//   stay, and only entities that the clean run keeps too (a measuring text or a construction line
//   that a clean run deletes again must go on every path); a run that ends with the clean run's
//   code despite the fault must leave exactly the clean run's drawing; an allowance (`allowed`) names
//   the failed calls and codes after which a command rightly leaves more,
// - leave no selection set behind and every system variable as it was,
// - free the options object (VeldorOpt).
//
// Use it from a test whose fixture has connected the host (testsupport::HostSession):
//
//     testsupport::Sweep sweep;
//     sweep.method = QStringLiteral("DrawLeader");
//     sweep.setup = [&] { NewDrawing(); forms::QueueDialogAnswer({values, QStringLiteral("btnOk")}); };
//     sweep.input = {"point 0,0", "point 10,10"};
//     sweep.codes = {cr::Done, cr::Cancelled, cr::DrawFailed, cr::PrepareFailed};
//     const testsupport::SweepResult result = testsupport::FaultSweep(sweep);
//     EXPECT_GT(result.calls, 0);
//     EXPECT_THAT(result.findings, testing::IsEmpty());
//
// setup runs before every run and must bring back the same starting point each time (a new, empty
// drawing or the same fixture drawing, the dialog answers queued, the options file as before), so
// that the runs make the same calls up to the failed one.

#include "host/Host.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <set>
#include <vector>

namespace testsupport {

// A faulted run that a command answers, as it must, with more left in the drawing than keepsDrawn
// allows: which failed calls, the code the run ends with, and what may then stay.
struct SweepAllowance {
    QString member;    // the failed member; empty: any
    int nth = 0;       // which of its calls; 0: any
    QString afterLast; // only calls after the clean run's last call of this member (empty: anywhere)
    int code = 4;
    // Objects the drawing had may stay changed (a refused restore stops half way), a dimension's
    // picture drawn anew under new handles included.
    bool changes = false;
    bool keeps = false;   // what the run made may stay though a clean run deletes it (a kept callout)
    // Objects the drawing had may be gone (a command that finishes what it could before the failure).
    bool removes = false;
    // The run may end with a failing result instead of `code`: a command that lets a host failure
    // through (its method then fails, as the host reports any exception leaving a method).
    bool fails = false;
};

struct Sweep {
    QString method;                              // the IMain method, e.g. "DrawLeader"
    std::function<void()> setup;                 // before every run: drawing, dialog answers, files
    QStringList input;                           // answer lines queued after setup ("point 1,2", "esc" ...)
    std::set<int> codes;                         // every code a faulted run may return
    std::set<int> keepsDrawn = {4};              // codes after which entities drawn before the failure may stay
    host::HRESULT fault = host::ErrInvalidInput; // what the failed call raises
    // A command that repeats until the user stops ends with its clean code also when a failed prompt
    // stops it early: what it drew before may then stay, as after a code of keepsDrawn.
    bool repeats = false;
    // A command that changes what was there (a dimension's text, whose picture the host then draws
    // anew under new handles): the clean run's changes are its result, and a faulted run must end with
    // the clean run's drawing when it returns the clean run's code, else with the drawing it started
    // from; both compared by content, an item drawn anew with the same groups being the same. With
    // repeats, a run ending with the clean run's code may also leave the drawing as it started.
    bool changes = false;
    // A command that edits what the drawing has: its clean run may change or remove objects.
    bool edits = false;
    std::vector<SweepAllowance> allowed;
};

// One faulted run that broke a rule.
struct SweepFinding {
    int call = 0;   // 1-based, in the clean run's order
    QString member; // the failed member and which of its calls it was
    int nth = 0;
    QString problem; // what went wrong, in words
};
void PrintTo(const SweepFinding& Finding, std::ostream* Out);

struct SweepResult {
    int cleanCode = -1; // the code of the run without faults
    QStringList calls;  // the member names of the clean run's host calls, in order
    std::vector<SweepFinding> findings;
};

// Runs the sweep; the host's faults and the call record are cleared afterwards.
SweepResult FaultSweep(const Sweep& S);

} // namespace testsupport
