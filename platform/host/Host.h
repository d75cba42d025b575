#pragma once
// The stand-in CAD host: an in-memory drawing behind the host's automation objects, reached only by
// member name through automation::IDispatch, as a real host's client reaches them. This header is the
// whole contract for the host's own client (tools/veldor-host) and for tests: creating the
// application, scripting the user's input, reading the command line, injecting faults and writing files.
//
// Behaviour a caller can rely on:
// - Esc at any request raises ErrCancelled; Enter at a point, angle, real or entity request raises
//   ErrNullInput (32 in its low 16 bits, as the host answers an empty point request); Enter at
//   GetKeyword returns "". A keyword given where InitializeUserInput allowed keywords raises
//   ErrNullInput too, and Utility.GetInput returns the keyword.
// - An answer of the wrong kind for a request fails like Esc; the transcript says why.
// - A pick (GetEntity, "select X,Y") takes the entity nearest the point within PickAperture drawing
//   units of it; nothing that near is a miss (ErrNotPicked).
// - Text extents follow TextExtentRule below, so measured texts are testable to the last digit.
// - An entity on a locked layer refuses every change (a property write, Move, Rotate, ScaleEntity,
//   Delete, Erase, SetXData) with ErrOnLockedLayer; adding entities to a locked layer is allowed.

#include "automation/Automation.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace host {

using automation::HRESULT;

// The host's own error codes (scode of the automation exception).
inline constexpr HRESULT ErrCancelled = automation::MakeHResult(0x80020009);   // Esc, no answer
inline constexpr HRESULT ErrNullInput = automation::MakeHResult(0x80210020);   // Enter, or a keyword
inline constexpr HRESULT ErrNotPicked = automation::MakeHResult(0x80210064);   // a pick on empty space
inline constexpr HRESULT ErrKeyNotFound = automation::MakeHResult(0x8020000F); // Item of a missing name
inline constexpr HRESULT ErrDuplicateKey = automation::MakeHResult(0x80200010); // Add of a taken name
inline constexpr HRESULT ErrInvalidInput = automation::MakeHResult(0x80200000); // a value the host refuses
inline constexpr HRESULT ErrObjectErased = automation::MakeHResult(0x80200011); // a deleted object
inline constexpr HRESULT ErrReferenced = automation::MakeHResult(0x80200012);   // delete of a used record
inline constexpr HRESULT ErrFile = automation::MakeHResult(0x80200013);         // a file not read or written

// A change to an entity on a locked layer.
inline constexpr HRESULT ErrOnLockedLayer = automation::MakeHResult(0x80200014);

inline constexpr double PickAperture = 3.0;

// Creates the application with one new, empty drawing as its active document. The input queue, the
// transcript and the faults are the process's (one host per process, as a real one).
automation::Ptr<automation::IDispatch> CreateApplication();

// The support path a new application starts with: the "support" folder beside the running program,
// where the build puts the host's own LIN files ("acad.lin" in inches, "acadiso.lin" in millimetres),
// as a real host ships them in its support folder.
QString DefaultSupportPath();

// ---- Scripted input ----------------------------------------------------------------------------
struct Answer {
    enum Kind { Point, Angle, Real, Keyword, String, Enter, Esc, Pick, SelectPoints, SelectWindow, SelectAll };
    Kind kind = Enter;
    std::vector<double> values; // point: x, y, z; angle: degrees; real; pick/select: x, y per point
    QString text;               // keyword, string
};
// Parses one answer line ("point 1,2", "angle 45", "keyword Да", "select 0,0 10,10", "select window
// 0,0 10,10", "select all", "enter", "esc"...); nullopt when the line is no answer.
std::optional<Answer> ParseAnswer(const QString& line, QString* error = nullptr);
void QueueAnswer(Answer answer);
void ClearAnswers();
std::size_t PendingAnswers();
// Asked when the queue is empty (the terminal); without one an empty queue answers Esc.
using AnswerSource = std::function<std::optional<Answer>(const QString& prompt, const QString& wanted)>;
void SetAnswerSource(AnswerSource source);

// ---- The command line --------------------------------------------------------------------------
// Everything written (prompts, echoed answers, messages) as raw text with its CR and LF.
QString Transcript();
// The same as lines: a CR starts a new line unless the line is empty; no leading empty lines.
QStringList TranscriptLines();
void ClearTranscript();
// Called with every piece of text as it is written (the terminal prints it).
void SetTranscriptListener(std::function<void(const QString&)> listener);

// ---- Fault injection ---------------------------------------------------------------------------
// The n-th call (1-based, counted from now) of the member of that name, on any host object, fails
// with the code (an automation exception with the host's source).
void FailCall(const QString& member, int nth, HRESULT code);
void ClearFaults();
// While on, every call on a host object is recorded by its member name, in order, so that a test can
// count a command's calls and fail each of them in turn. Switching clears the record.
void RecordCalls(bool on);
QStringList RecordedCalls();
// The names of every system variable the host knows (GetVariable / SetVariable).
QStringList SystemVariableNames();

// ---- Text extents ------------------------------------------------------------------------------
// TextExtentRule: every character (a "%%" code such as %%c, %%d, %%p counts as one) advances
// 0.6 x height x width factor; the box runs from the baseline up to the height, from the
// insertion point along the text's direction; an oblique angle slants the box's top edge forward by
// height x tan(angle). An empty text has zero width.
double TextAdvance(const QString& text, double height, double widthFactor);

// ---- Files -------------------------------------------------------------------------------------
// Reading (Documents.Open): polylines, multiline texts, points, solids, ellipses and construction
// lines are kept as read and written back; other kinds the model does not hold are left out and
// named on the command line. Texts are written in the Windows-1251 code page.
// The drawing of a document object as AutoCAD 2000 text DXF; false with the reason on failure.
bool SaveDxf(const automation::Ptr<automation::IDispatch>& document, const QString& path, QString* error);
// A picture of the model space for people to look at.
bool SaveSvg(const automation::Ptr<automation::IDispatch>& document, const QString& path, QString* error);

// Clears input, transcript, faults and the call record (tests call it between cases).
void ResetSession();

} // namespace host
