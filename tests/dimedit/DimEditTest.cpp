// The dimension text editor: the pick, the dialog's signs, insert rows, value, views and fits, and what
// OK, Cancel and the host's refusals leave on the dimension.

#include "DimEditSession.h"

#include "core/CommandResult.h"
#include "core/ulxTtfUtils.h"
#include "dimtext/SignFonts.h"
#include "dimtext/UdmFits.h"
#include "dimtext/UfrmEditDim.h"
#include "forms/Messages.h"
#include "support/ShownForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace dimedittest;

namespace {

using Make = std::function<Variant(const Variant& space)>;

// The form over a dimension with its data module, read as the runner reads it.
struct OpenForm {
    explicit OpenForm(const Variant& Dim) : fits(Module(Dim))
    {
        ok = form.ReadDimension();
        if (ok) // the runner opens the dialog only then
            testsupport::ShowForm(form);
    }
    ~OpenForm() { dmFits = nullptr; }
    static TdmFits* Module(const Variant& Dim)
    {
        DimText.CurDim = Dim;
        dmFits = new TdmFits;
        return dmFits;
    }
    QAction* Action(const char* name) const { return form.findChild<QAction*>(QLatin1StringView(name)); }
    std::unique_ptr<TdmFits> fits;
    TfrmEditDim form;
    bool ok = false;
};

class DimEdit : public DimEditSession {};

// The dark pixels of a button's glyph over a white ground.
int GlyphInk(const QToolButton* Button)
{
    QImage ground(16, 16, QImage::Format_RGB32);
    ground.fill(Qt::white);
    QPainter p(&ground);
    p.drawPixmap(0, 0, Button->icon().pixmap(16, 16));
    p.end();
    return signfonts::DarkPixels(ground);
}

TEST_F(DimEdit, ThePickOpensTheDialogOnlyOnADimension)
{
    struct Case {
        const char* name;
        const char* pick;
        bool dialog;
    };
    const Case cases[] = {
        {"Esc", "esc", false},
        {"a miss", "pick 200,200", false},
        {"a line", "pick 0,-20", false},
        {"a rotated dimension", "pick 12.5,10", true},
        {"an angular dimension", "pick 60,5", true},
    };
    space.Call(u"AddLine", Pt(-10, -20), Pt(10, -20));
    Linear();
    space.Call(u"AddDimAngular", Pt(50, 0), Pt(70, 0), Pt(50, 20), Pt(60, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forms::ClearDialogAnswers();
        EXPECT_EQ(Run({Press(QStringLiteral("btnCancel"))}, c.pick), cr::DialogCancelled);
        EXPECT_EQ(forms::HasDialogAnswer(), !c.dialog);
        EXPECT_TRUE(forms::MessageLog().empty());
    }
}

TEST_F(DimEdit, CaptionAndScaleByTheDimensionsKind)
{
    struct Case {
        const char* name;
        Make make;
        const char16_t* caption;
        const char16_t* scale;
    };
    const auto rotated = [](double scale) {
        return [scale](const Variant& s) {
            const Variant d = s.Call(u"AddDimRotated", Pt(0, 0), Pt(25, 0), Pt(10, 10), 0.0);
            d.Put(u"LinearScaleFactor", scale);
            return d;
        };
    };
    const Case cases[] = {
        {"rotated", rotated(1), u"Линейный", u"M 1:1"},
        {"rotated at 0.5", rotated(0.5), u"Линейный", u"M 2:1"},
        {"rotated at 2", rotated(2), u"Линейный", u"M 0.5:1"},
        {"aligned", [](const Variant& s) { return s.Call(u"AddDimAligned", Pt(0, 0), Pt(3, 4), Pt(0, 5)); },
         u"Линейный", u"M 1:1"},
        {"angular", [](const Variant& s) { return s.Call(u"AddDimAngular", Pt(0, 0), Pt(10, 0), Pt(0, 10), Pt(5, 5)); },
         u"Угловой", u"-"},
        {"three-point angular",
         [](const Variant& s) { return s.Call(u"AddDim3PointAngular", Pt(0, 0), Pt(10, 0), Pt(0, 10), Pt(5, 5)); },
         u"Угловой", u"-"},
        {"diametric", [](const Variant& s) { return s.Call(u"AddDimDiametric", Pt(-10, 0), Pt(10, 0), 5.0); },
         u"Диаметр", u"M 1:1"},
        {"radial", [](const Variant& s) { return s.Call(u"AddDimRadial", Pt(0, 0), Pt(6, 8), 5.0); }, u"Радиус",
         u"M 1:1"},
        {"large radial",
         [](const Variant& s) { return s.Call(u"AddDimRadialLarge", Pt(0, 0), Pt(6, 8), Pt(20, 20), Pt(10, 10), 0.5); },
         u"Радиус с изломом", u"M 1:1"},
        {"ordinate", [](const Variant& s) { return s.Call(u"AddDimOrdinate", Pt(12, 7), Pt(12, 30), true); },
         u"Ординатный", u"M 1:1"},
        {"arc length", [](const Variant& s) { return s.Call(u"AddDimArc", Pt(0, 0), Pt(10, 0), Pt(0, 10), Pt(8, 8)); },
         u"Длина дуги", u"M 1:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenForm f(c.make(space));
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.form.windowTitle(), QString::fromUtf16(c.caption));
        EXPECT_EQ(f.form.pnlScale->text(), QString::fromUtf16(c.scale));
    }
}

TEST_F(DimEdit, EachSignKindFromTheMenuGoesIntoItsSlot)
{
    const Variant dim = Linear();
    OpenForm f(dim);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(GlyphInk(f.form.btnSymbol[1]), 0);
    const char* names[] = {"skNone", "skDiameter", "skDegree", "skPlusMinus", "skMetric", "skRadius"};
    for (int kind = skNone; kind <= skRadius; ++kind) {
        SCOPED_TRACE(names[kind]);
        f.form.PopupSymbolMenu(1);
        f.Action(names[kind])->trigger();
        EXPECT_EQ(DimText.Symbols[1].Kind, kind);
        EXPECT_EQ(DimText.Symbols[0].Kind, skNone);
        EXPECT_EQ(GlyphInk(f.form.btnSymbol[1]) > 0, kind != skNone);
        // The menu ticks the slot's kind when it opens again.
        f.form.PopupSymbolMenu(1);
        EXPECT_TRUE(f.Action(names[kind])->isChecked());
        f.form.pmSymbol->hide();
    }
}

TEST_F(DimEdit, AnyCharacterThroughTheCharacterMapOrNothingOnCancel)
{
    const Variant dim = Linear();
    // The map opens on the slot's font at its code; the second cell of signs.shx is shape 0x52.
    EXPECT_EQ(Run({Menu(QStringLiteral("btnSymbol1")), Press(QStringLiteral("skOther")),
                   Press(QStringLiteral("btnOk"), {{QStringLiteral("dgCharMap"), QStringLiteral("1,0")}}),
                   Press(QStringLiteral("btnOk"))}),
              cr::Done);
    std::vector<Variant> r = Record(dim);
    ASSERT_EQ(r.size(), 34u);
    EXPECT_EQ(r[8].ToInt(), skOther);
    EXPECT_EQ(r[9].ToString(), u"signs.shx");
    EXPECT_EQ(r[10].ToInt(), 0x52);
    EXPECT_EQ(dim.Get(u"TextOverride").ToString(), u"<> \\U+0052 ");

    // Cancelled: the slot keeps its kind and its glyph; the menu ticks that kind again.
    OpenForm f(dim);
    ASSERT_TRUE(f.ok);
    const QImage before = f.form.btnSymbol[1]->icon().pixmap(16, 16).toImage();
    forms::QueueDialogAnswer(Press(QStringLiteral("btnCancel")));
    f.form.PopupSymbolMenu(1);
    f.Action("skOther")->trigger();
    EXPECT_FALSE(forms::HasDialogAnswer());
    EXPECT_EQ(DimText.Symbols[1].Kind, skOther);
    EXPECT_EQ(DimText.Symbols[1].Number, 0x52);
    EXPECT_EQ(f.form.btnSymbol[1]->icon().pixmap(16, 16).toImage(), before);
    f.form.PopupSymbolMenu(0);
    f.Action("skOther")->trigger(); // slot 0 had no sign
    EXPECT_TRUE(f.Action("skNone")->isChecked());
    EXPECT_EQ(DimText.Symbols[0].Kind, skNone);
}

TEST_F(DimEdit, AMissingSlotFontOpensTheMapAsTrueTypeForAnInstalledFont)
{
    doc.Get(u"TextStyles").Call(u"Item", QStringLiteral("Standard")).Put(u"FontFile", QStringLiteral("gone.shx"));
    const Variant dim = Linear();
    const forms::DialogAnswer map =
        Press(QStringLiteral("btnOk"), {{QStringLiteral("cbFontNames"), QStringLiteral("DejaVu Sans")},
                                        {QStringLiteral("dgCharMap"), QStringLiteral("1,0")}});
    EXPECT_EQ(Run({Menu(QStringLiteral("btnSymbol1")), Press(QStringLiteral("skOther")), map,
                   Press(QStringLiteral("btnOk"))}),
              cr::Done);
    EXPECT_TRUE(forms::MessageLog().empty()) << forms::MessageLog().front().text.toStdString();
    const std::vector<Variant> r = Record(dim);
    ASSERT_EQ(r.size(), 34u);
    EXPECT_EQ(r[8].ToInt(), skOther);
    EXPECT_EQ(r[9].ToString(), u"DejaVu Sans");
    EXPECT_EQ(r[10].ToInt(), TtfRanges->GetCharNum(1));

    // Cancelled in the map: the slot keeps its font, missing as it is.
    OpenForm f(dim);
    ASSERT_TRUE(f.ok);
    DimText.Symbols[1] = {skOther, QStringLiteral("gone.shx"), 0x52};
    forms::QueueDialogAnswer(Press(QStringLiteral("btnCancel")));
    f.form.PopupSymbolMenu(1);
    f.Action("skOther")->trigger();
    EXPECT_FALSE(forms::HasDialogAnswer()) << "the map was shown";
    EXPECT_TRUE(forms::MessageLog().empty());
    EXPECT_EQ(DimText.Symbols[1].Font, QStringLiteral("gone.shx"));
}

TEST_F(DimEdit, InsertRowsReplaceTheWholeTextAndSetTheirSign)
{
    struct Case {
        const char* name;
        const char* styleFont;
        const char* edit;
        const char* item;
        const char16_t* text;
        int slot, kind, number;
    };
    const Case cases[] = {
        {"x45° with an SHX style font", "signs.shx", "edSuffix", "miInsert1", u"x45", 2, skDegree, 0xB0},
        {"x45° with a TrueType style font", "DejaVuSans.ttf", "edSuffix", "miInsert1", u"x45", 2, skDegree, 0xB0},
        {"±0.1", "signs.shx", "edSuffix", "miInsert9", u"0.1", 1, skPlusMinus, 0xB1},
        {"8 мест over the whole prefix", "signs.shx", "edPrefix", "miInsert6", u"8 мест", -1, 0, 0},
        {"a note", "signs.shx", "edNotes", "miInsert2", u"*1", -1, 0, 0},
        {"under the line as the prefix", "signs.shx", "edDownText", "miInsert0", u"2 отв.", -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        doc.Get(u"TextStyles")
            .Call(u"Item", QStringLiteral("Standard"))
            .Put(u"FontFile", QString::fromLatin1(c.styleFont));
        const Variant dim = Linear();
        forms::DialogAnswer menu = Menu(QString::fromLatin1(c.edit));
        menu.values = {{QString::fromLatin1(c.edit), QStringLiteral("abc")}};
        ASSERT_EQ(Run({menu, Press(QString::fromLatin1(c.item)), Press(QStringLiteral("btnOk"))}), cr::Done);
        const std::vector<Variant> r = Record(dim);
        ASSERT_EQ(r.size(), 34u);
        const int item = std::string_view(c.edit) == "edSuffix"   ? 11
                         : std::string_view(c.edit) == "edPrefix" ? 3
                         : std::string_view(c.edit) == "edNotes"  ? 18
                                                                  : 19;
        EXPECT_EQ(r[std::size_t(item)].ToString(), QString::fromUtf16(c.text));
        for (int slot = 0; slot < 3; ++slot) {
            const std::size_t at = std::size_t(4 + slot * 4);
            EXPECT_EQ(r[at].ToInt(), slot == c.slot ? c.kind : 0) << slot;
            if (slot == c.slot) {
                EXPECT_EQ(r[at + 2].ToInt(), c.number);
            }
        }
    }
}

TEST_F(DimEdit, TheValuesColourTellsTypedFromMeasuredAndLeavingResetsAnEmptyValue)
{
    OpenForm f(Linear());
    ASSERT_TRUE(f.ok);
    QLineEdit* value = f.form.edValue;
    const QColor typed = f.form.palette().color(QPalette::WindowText),
                 measured = f.form.palette().color(QPalette::Link);
    ASSERT_NE(typed, measured);
    EXPECT_EQ(value->text(), u"25.00");
    EXPECT_EQ(value->palette().color(QPalette::Text), measured);
    value->setText(QStringLiteral("30"));
    EXPECT_TRUE(DimText.ValueOverridden);
    EXPECT_EQ(value->palette().color(QPalette::Text), typed);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(value, &leave);
    EXPECT_EQ(value->text(), u"30"); // typed text stays
    for (const char* measuredText : {"", "<>", "25.00"}) {
        value->setText(QString::fromLatin1(measuredText));
        EXPECT_FALSE(DimText.ValueOverridden) << measuredText;
        EXPECT_EQ(value->palette().color(QPalette::Text), measured);
        QCoreApplication::sendEvent(value, &leave);
        EXPECT_EQ(value->text(), u"25.00");
    }
}

TEST_F(DimEdit, ViewsFillTheToleranceEditsFromTheFit)
{
    OpenForm f(Linear());
    ASSERT_TRUE(f.ok);
    auto view = [&](int n) { f.Action(QStringLiteral("miTolView%1").arg(n).toLatin1().constData())->trigger(); };
    auto edits = [&] {
        return QStringList{f.form.edSuffix->text(), f.form.edTolerance->text(), f.form.edUpDeviation->text(),
                           f.form.edDownDeviation->text()};
    };
    // The editor's default fit: hole H12, +0.21 / 0.
    view(1);
    EXPECT_EQ(edits(), QStringList({"", "H12", "", ""}));
    for (QLineEdit* e : {f.form.edSuffix, f.form.edTolerance, f.form.edUpDeviation, f.form.edDownDeviation})
        e->setText(QStringLiteral("x"));
    view(0);
    EXPECT_EQ(edits(), QStringList({"", "", "", ""}));
    // A hole fit in the assembly's view turns to view 5, and the view button shows it.
    view(2);
    EXPECT_EQ(DimText.TolView, 5);
    EXPECT_EQ(f.form.btnTolView->icon().pixmap(65, 17).toImage(), TolViewPicture(5).toImage());
    EXPECT_EQ(edits(), QStringList({"", "H12", "+0.21", ""}));
    // A symmetric shaft fit puts the plus-minus sign into slot 2 over the sign there.
    DimText.Symbols[2].Kind = skDiameter;
    DimText.Fit.Kind = fkShaft;
    DimText.Fit.ShaftTolCls = QStringLiteral("js6");
    DimText.Fit.ShaftUpDev = 0.0065;
    DimText.Fit.ShaftDownDev = -0.0065;
    view(4);
    EXPECT_EQ(edits(), QStringList({"", "0.0065", "", ""}));
    EXPECT_EQ(DimText.Symbols[2].Kind, skPlusMinus);
    view(5);
    EXPECT_EQ(edits(), QStringList({"js6", "0.0065", "", ""}));
}

TEST_F(DimEdit, TheFitsNominalSizeIsTheSizeShown)
{
    CopyFitsDatabase();
    const Variant dim = Linear(25, 0);
    dim.Put(u"LinearScaleFactor", 2.0);
    struct Case {
        const char* value;
        double nominal;
    };
    const Case cases[] = {{"", 50}, {"<>", 50}, {"25,5", 25.5}, {"25.5", 25.5}, {"%%c30", 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        OpenForm f(dim);
        ASSERT_TRUE(f.ok);
        f.form.edValue->setText(QString::fromLatin1(c.value));
        EXPECT_DOUBLE_EQ(f.form.FitNominal(), c.nominal);
    }
    // Through the fit dialog: g6 at 50 (the measured 25 at scale 2), shown in view 5.
    OpenForm f(dim);
    ASSERT_TRUE(f.ok);
    f.Action("miTolView5")->trigger();
    forms::QueueDialogAnswer(Press(QStringLiteral("btnOk"), {{QStringLiteral("btnShaft"), QStringLiteral("1")},
                                                             {QStringLiteral("lbShaftDev"), QStringLiteral("g")},
                                                             {QStringLiteral("lbShaftGrade"), QStringLiteral("6")}}));
    f.form.btnSelFit->click();
    EXPECT_FALSE(forms::HasDialogAnswer());
    EXPECT_DOUBLE_EQ(DimText.Fit.Value, 50);
    EXPECT_EQ(DimText.Fit.Kind, fkShaft);
    EXPECT_EQ(f.form.edTolerance->text(), u"g6");
    EXPECT_EQ(f.form.edUpDeviation->text(), u"-0.009");
    EXPECT_EQ(f.form.edDownDeviation->text(), u"-0.025");
    EXPECT_EQ(f.form.imKind->toolTip(), u"Вал");
}

TEST_F(DimEdit, WithoutTheFitsDatabaseTheFitButtonDoesNothing)
{
    OpenForm f(Linear());
    ASSERT_TRUE(f.ok);
    forms::QueueDialogAnswer(Press(QStringLiteral("btnOk")));
    f.form.btnSelFit->click();
    EXPECT_TRUE(forms::HasDialogAnswer());
    EXPECT_TRUE(forms::MessageLog().empty());
    EXPECT_EQ(f.form.imKind->toolTip(), u"Отверстие");
}

TEST_F(DimEdit, OkWritesTheComposedOverrideAndTheWholeRecord)
{
    const Variant dim = Linear();
    const DialogValues values = {{QStringLiteral("edPrefix"), QStringLiteral("2 отв.")},
                                 {QStringLiteral("edValue"), QStringLiteral("30")},
                                 {QStringLiteral("edSuffix"), QStringLiteral("H7")},
                                 {QStringLiteral("edUpDeviation"), QStringLiteral("+0.021")},
                                 {QStringLiteral("edNotes"), QStringLiteral("*")},
                                 {QStringLiteral("edDownText"), QStringLiteral("ГОСТ")}};
    ASSERT_EQ(Run({Press(QStringLiteral("btnBrackets"), values), Press(QStringLiteral("btnBrackets")),
                   Press(QStringLiteral("btnOk"))}),
              cr::Done);
    EXPECT_EQ(dim.Get(u"TextOverride").ToString(),
              u"{\\H1.5x;[}2 отв. 30 H7 {\\H0.6x;\\S+0.021^;}{\\H1.5x;]} {\\H0.6x;\\S*^;}\\XГОСТ");
    const std::vector<Variant> r = Record(dim);
    ASSERT_EQ(r.size(), 34u);
    const QStringList expected = {"DIM0-4DEA-B040-D2F8ED94A83A",
                                  "{",
                                  "1",
                                  "2 отв.",
                                  "0",
                                  "signs.shx",
                                  "32",
                                  "30",
                                  "0",
                                  "signs.shx",
                                  "32",
                                  "H7",
                                  "0",
                                  "signs.shx",
                                  "32",
                                  "",
                                  "+0.021",
                                  "",
                                  "*",
                                  "ГОСТ",
                                  "2",
                                  "0",
                                  "11",
                                  "203",
                                  "11",
                                  "203",
                                  "0",
                                  "H12",
                                  "0.21",
                                  "0",
                                  "h12",
                                  "0",
                                  "-0.21",
                                  "}"};
    for (std::size_t i = 0; i < r.size(); ++i)
        EXPECT_EQ(r[i].ToString(), expected[qsizetype(i)]) << i;

    // Typed codes, per cent signs and braces go in as typed; a measured value is kept as "<>".
    ASSERT_EQ(Run({Press(QStringLiteral("btnOk"), {{QStringLiteral("edPrefix"), QStringLiteral("%1 {\\}%")},
                                                   {QStringLiteral("edValue"), QString()},
                                                   {QStringLiteral("edSuffix"), QString()},
                                                   {QStringLiteral("edUpDeviation"), QString()},
                                                   {QStringLiteral("edNotes"), QString()},
                                                   {QStringLiteral("edDownText"), QString()}})}),
              cr::Done);
    EXPECT_EQ(dim.Get(u"TextOverride").ToString(), u"[%1 {\\}% <> ] ");
    EXPECT_EQ(Record(dim).at(7).ToString(), u"<>");
}

TEST_F(DimEdit, CancelChangesNothingButSavesTheOptions)
{
    const Variant dim = Linear();
    dim.Put(u"TextOverride", u"%%c<>");
    QFile::remove(iniFile);
    EXPECT_EQ(Run({Press(QStringLiteral("btnCancel"), {{QStringLiteral("edPrefix"), QStringLiteral("x")}})}),
              cr::DialogCancelled);
    EXPECT_EQ(dim.Get(u"TextOverride").ToString(), u"%%c<>");
    EXPECT_TRUE(Record(dim).empty());
    EXPECT_TRUE(QFile::exists(iniFile));
}

TEST_F(DimEdit, ARefusedWriteLeavesTheDimensionAsItWas)
{
    struct Case {
        const char* name;
        std::function<void()> fault;
        DialogValues values;
    };
    const Case cases[] = {
        {"the record refused",
         [] { host::FailCall(QStringLiteral("SetXData"), 1, host::ErrInvalidInput); },
         {{QStringLiteral("edSuffix"), QStringLiteral("H7")}}},
        {"a prefix of 256 characters", [] {}, {{QStringLiteral("edPrefix"), QString(256, u'a')}}},
        {"the override refused",
         [] { host::FailCall(QStringLiteral("TextOverride"), 2, host::ErrInvalidInput); },
         {{QStringLiteral("edSuffix"), QStringLiteral("H7")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        const Variant dim = Linear();
        // An earlier edit: the diameter sign.
        ASSERT_EQ(Run({Menu(QStringLiteral("btnSymbol0")), Press(QStringLiteral("skDiameter")),
                       Press(QStringLiteral("btnOk"))}),
                  cr::Done);
        const QString override_ = dim.Get(u"TextOverride").ToString();
        const std::vector<Variant> record = Record(dim);
        ASSERT_EQ(override_, u"%%c<> ");
        c.fault();
        EXPECT_EQ(Run({Press(QStringLiteral("btnOk"), c.values)}), cr::DrawFailed);
        host::ClearFaults();
        EXPECT_EQ(dim.Get(u"TextOverride").ToString(), override_);
        EXPECT_EQ(Record(dim), record);
    }
}

TEST_F(DimEdit, ADamagedRecordIsShownAndTheDialogDoesNotOpen)
{
    const Variant dim = Linear();
    dim.Put(u"TextOverride", u"<>H7");
    std::vector<std::int16_t> codes(34, 1000);
    std::vector<Variant> values(34, Variant(QStringLiteral("")));
    codes[0] = 1001;
    values[0] = QString::fromUtf16(DimXDataAppName);
    codes[4] = 1070;
    values[4] = Variant::I2(99); // no sign kind
    dim.Call(u"SetXData", Variant::Shorts(codes), Variant::Variants(values));
    const std::vector<Variant> record = Record(dim);
    EXPECT_EQ(Run({Press(QStringLiteral("btnOk"))}), cr::DrawFailed);
    EXPECT_TRUE(forms::HasDialogAnswer());
    ASSERT_EQ(forms::MessageLog().size(), 1u);
    EXPECT_FALSE(forms::MessageLog().front().text.isEmpty());
    EXPECT_EQ(dim.Get(u"TextOverride").ToString(), u"<>H7");
    EXPECT_EQ(Record(dim), record);

    // A host refusal while reading: the same.
    forms::ClearDialogAnswers();
    forms::ClearMessageLog();
    const Variant other = Linear(40);
    host::FailCall(QStringLiteral("Measurement"), 1, host::ErrInvalidInput);
    EXPECT_EQ(Run({Press(QStringLiteral("btnOk"))}, "pick 20,10"), cr::DrawFailed);
    EXPECT_EQ(forms::MessageLog().size(), 1u);
    EXPECT_TRUE(Record(other).empty());
}

TEST_F(DimEdit, AMeasuredValueFollowsTheGeometryAfterAnEdit)
{
    const Variant dim = Linear();
    ASSERT_EQ(Run({Press(QStringLiteral("btnOk"), {{QStringLiteral("edSuffix"), QStringLiteral("H7")}})}), cr::Done);
    EXPECT_EQ(dim.Get(u"TextOverride").ToString(), u"<> H7 ");
    EXPECT_EQ(Record(dim).at(7).ToString(), u"<>");
    dim.Call(u"ScaleEntity", Pt(0, 0), 2.0);
    OpenForm f(dim);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.form.edValue->text(), u"50.00");
    EXPECT_FALSE(DimText.ValueOverridden);
    EXPECT_EQ(f.form.ApplyDimEdit(), cr::Done);
    EXPECT_EQ(dim.Get(u"TextOverride").ToString(), u"<> H7 ");
}

} // namespace
