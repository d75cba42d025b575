#include "DimEditSession.h"

#include "core/VeldorCommon.h"
#include "dimtext/SignFonts.h"
#include "dimtext/UfrmEditDim.h"
#include "fits/FitsFile.h"
#include "forms/Messages.h"
#include "support/DrawnEntities.h"

#include <QFile>

namespace dimedittest {

void DimEditSession::SetUp()
{
    HostSession::SetUp();
    savedModule = ModuleFileName;
    ModuleFileName = dir.filePath(QStringLiteral("Veldor.so"));
    savedFormat = FormatSettings();
    FormatSettings().DecimalSeparator = u'.';
    DimText = TDimTextRec();
    forms::ClearDialogAnswers();
    forms::ClearMessageLog();
    signfonts::Install(supportDir, QStringLiteral("signs.shx"), signfonts::SignsFont());
    doc.Get(u"TextStyles").Call(u"Item", QStringLiteral("Standard")).Put(u"FontFile", QStringLiteral("signs.shx"));
}

void DimEditSession::TearDown()
{
    forms::ClearDialogAnswers();
    forms::ClearMessageLog();
    DimText = TDimTextRec();
    FormatSettings() = savedFormat;
    ModuleFileName = savedModule;
    HostSession::TearDown();
}

void DimEditSession::CopyFitsDatabase() const
{
    ASSERT_TRUE(QFile::copy(FitsFile(), dir.filePath(QStringLiteral("fits.s3db"))));
}

Variant DimEditSession::Linear(double Length, int Precision) const
{
    const Variant dim = space.Call(u"AddDimRotated", Pt(0, 0), Pt(Length, 0), Pt(Length / 2, 10), 0.0);
    dim.Put(u"PrimaryUnitsPrecision", Precision);
    return dim;
}

int DimEditSession::Run(const std::vector<forms::DialogAnswer>& Answers, const char* Pick)
{
    Answer({Pick});
    for (const forms::DialogAnswer& a : Answers)
        forms::QueueDialogAnswer(a);
    return RunDimEdit();
}

forms::DialogAnswer DimEditSession::Press(const QString& Button, DialogValues Values)
{
    return {std::move(Values), Button};
}

forms::DialogAnswer DimEditSession::Menu(const QString& Control)
{
    forms::DialogAnswer a;
    a.verb = forms::DialogAnswer::Menu;
    a.button = Control;
    return a;
}

std::vector<Variant> DimEditSession::Record(const Variant& Dim)
{
    return testsupport::DimRecord(Dim);
}

} // namespace dimedittest
