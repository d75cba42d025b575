// The marking and stamping command against the stand-in host: the sign's geometry by kind and leader
// direction, the code text, the item list, the dialog and what each cancel or failure leaves behind.

#include "commands/UfrmLabeling.h"
#include "core/CommandResult.h"
#include "core/IniFile.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"
#include "support/CommandSession.h"
#include "support/DrawnEntities.h"
#include "support/ShownForm.h"

#include <QComboBox>
#include <QFile>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using automation::Variant;
using testsupport::DialogValues;
using testsupport::Num;

const QString Done = QStringLiteral("Выполнение завершено.");

class Labeling : public testsupport::OptionGroupSession<&TVeldorOpt::Labeling> {
protected:
    void SetUp() override
    {
        OptionGroupSession::SetUp();
        // Round sizes for the geometry: a sign 10 high, texts 2 high one unit off.
        Preset([](TLabelingOpt& o) {
            o.Symbol.Size = 10;
            o.TextGap = 1;
            o.Text.Height = 2;
        });
    }
    static int Run(const DialogValues& Values, std::initializer_list<const char*> Input,
                   const QString& Button = QStringLiteral("btnOk"))
    {
        return RunCommand(RunDrawLabeling, Values, Input, Button);
    }
    QStringList Drawn() const { return testsupport::Drawn(Entities()); }
    // The rotation of the last text, in degrees within 0..360.
    double LastTextRotation() const
    {
        const double r = Entities().back().Get(u"Rotation").ToDouble() * 180 / std::numbers::pi;
        return std::fmod(std::fmod(r, 360) + 360, 360);
    }
};

TEST_F(Labeling, SignAndTextsStandAsTheKindAndTheLeadersDirectionSay)
{
    // sin 60° = 0.866..: the triangle's side is 11.547005384, half of it 5.773502692.
    struct Case {
        const char* kind;
        const char* p1;
        const char* p2;
        QStringList drawn;
        double codeRotation;
    };
    const Case cases[] = {
        {"btnLabeling",
         "point 0,0",
         "point 40,0",
         {"LEADER 0,0 40,0", "CIRCLE 45,0 r=5", "TEXT 'п.2' 45,0", "TEXT 'Ту' 20,2"},
         0},
        {"btnLabeling",
         "point 40,0",
         "point 0,0",
         {"LEADER 40,0 0,0", "CIRCLE -5,0 r=5", "TEXT 'п.2' -5,0", "TEXT 'Ту' 20,2"},
         0},
        {"btnLabeling",
         "point 0,0",
         "point 0,40",
         {"LEADER 0,0 0,40", "CIRCLE 0,45 r=5", "TEXT 'п.2' 0,45", "TEXT 'Ту' -2,20"},
         90},
        {"btnLabeling",
         "point 0,40",
         "point 0,0",
         {"LEADER 0,40 0,0", "CIRCLE 0,-5 r=5", "TEXT 'п.2' 0,-5", "TEXT 'Ту' 2,20"},
         270},
        {"btnStamping",
         "point 0,0",
         "point 40,0",
         {"LEADER 0,0 40,0", "LINE 40,0 51.547005384,0", "LINE 40,0 45.773502692,10",
          "LINE 51.547005384,0 45.773502692,10", "TEXT 'п.2' 45.773502692,2", "TEXT 'Ту' 20,2"},
         0},
        {"btnStamping",
         "point 40,0",
         "point 0,0",
         {"LEADER 40,0 0,0", "LINE 0,0 -11.547005384,0", "LINE 0,0 -5.773502692,10",
          "LINE -11.547005384,0 -5.773502692,10", "TEXT 'п.2' -5.773502692,2", "TEXT 'Ту' 20,2"},
         0},
        // Straight up counts as running right: the triangle stands to the right of its end point.
        {"btnStamping",
         "point 0,0",
         "point 0,30",
         {"LEADER 0,0 0,30", "LINE 0,30 11.547005384,30", "LINE 0,30 5.773502692,40",
          "LINE 11.547005384,30 5.773502692,40", "TEXT 'п.2' 5.773502692,32", "TEXT 'Ту' -2,15"},
         90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(QLatin1StringView(c.kind), QLatin1StringView(c.p1), QLatin1StringView(c.p2))
                         .toStdString());
        NewDrawing();
        ASSERT_EQ(Run({{QString::fromLatin1(c.kind), QStringLiteral("1")}}, {c.p1, c.p2}), cr::Done);
        EXPECT_EQ(Drawn(), c.drawn);
        EXPECT_NEAR(LastTextRotation(), c.codeRotation, 1e-9);
    }
}

TEST_F(Labeling, TheCodeIsTheContentsCodeAndTheMethodsCode)
{
    struct Case {
        const char* content;
        const char* method;
        QString code; // empty: no code text
    };
    const Case cases[] = {
        {"Т - товарный знак", "у - Ударный", QStringLiteral("Ту")},
        {"Клеймо ОТК", "г - Гравированием", QStringLiteral("Клеймо ОТКг")},
        {"Ш - индекс изделия", "", QStringLiteral("Ш")},
        {"А - б - в", "к - Краской - синей", QStringLiteral("Ак")},
        {" - нет кода", "", QString()},
        {"", "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        NewDrawing();
        ASSERT_EQ(Run({{QStringLiteral("cbContent"), QString::fromUtf8(c.content)},
                       {QStringLiteral("cbMethod"), QString::fromUtf8(c.method)}},
                      {"point 0,0", "point 40,0"}),
                  cr::Done);
        const QStringList drawn = Drawn();
        if (c.code.isEmpty()) {
            EXPECT_EQ(drawn.size(), 3) << drawn.join(u'|').toStdString();
        } else {
            ASSERT_EQ(drawn.size(), 4);
            EXPECT_EQ(drawn.last(), QStringLiteral("TEXT '%1' 20,2").arg(c.code));
        }
    }
    EXPECT_EQ(CodeOf(QStringLiteral("Т-товарный")), QStringLiteral("Т-товарный"));
}

TEST_F(Labeling, ItemListIsThePrefixAsTextFollowedByOneToTwenty)
{
    for (const char* prefix : {"п.", "", "%", "%d", "%s%s", "поз. %"}) {
        SCOPED_TRACE(prefix);
        Preset([&](TLabelingOpt& o) { o.ItemsPrefix = QString::fromUtf8(prefix); });
        TfrmLabeling form;
        testsupport::ShowForm(form);
        ASSERT_EQ(form.cbItem->count(), 20);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(form.cbItem->itemText(i), QString::fromUtf8(prefix) + QString::number(i + 1));
        EXPECT_EQ(form.cbItem->currentText(), QStringLiteral("п.2"));
    }
}

TEST_F(Labeling, KindButtonsRefillTheContentListAndKeepTheShownText)
{
    TfrmLabeling form;
    testsupport::ShowForm(form);
    EXPECT_TRUE(form.btnLabeling->isChecked());
    EXPECT_EQ(form.cbContent->count(), 11);
    EXPECT_EQ(form.cbContent->currentText(), QStringLiteral("Т - товарный знак"));
    EXPECT_EQ(form.cbMethod->count(), 5);
    form.btnStamping->click();
    EXPECT_EQ(form.cbContent->count(), 2);
    EXPECT_EQ(form.cbContent->itemText(1), QStringLiteral("К - окончательная приемка"));
    EXPECT_EQ(form.cbContent->toolTip(), QStringLiteral("Содержание клейма"));
    EXPECT_EQ(form.cbContent->currentText(), QStringLiteral("Т - товарный знак"));
    form.btnLabeling->click();
    EXPECT_EQ(form.cbContent->count(), 11);
    EXPECT_EQ(form.cbContent->toolTip(), QStringLiteral("Содержание маркировки"));
}

TEST_F(Labeling, OkStoresEveryControlAndAManyLineContentShowsOnOneLine)
{
    Preset([](TLabelingOpt& o) { o.Content = {QStringLiteral("Т - товар"), QStringLiteral("ный знак")}; });
    {
        TfrmLabeling form;
        testsupport::ShowForm(form);
        EXPECT_EQ(form.cbContent->currentText(), QStringLiteral("Т - товарный знак"));
    }
    ASSERT_EQ(Run({{QStringLiteral("btnStamping"), QStringLiteral("1")},
                   {QStringLiteral("cbContent"), QStringLiteral("И - испытания (контроль)")},
                   {QStringLiteral("cbMethod"), QStringLiteral("г - Гравированием")},
                   {QStringLiteral("cbItem"), QStringLiteral("п.5")},
                   {QStringLiteral("cbArrowhead"), QStringLiteral("acArrowOpen30")}},
                  {"point 0,0", "point 40,0"}),
              cr::Done);
    const auto saved = Saved();
    EXPECT_EQ(saved->LabelingKind, lkStamping);
    EXPECT_EQ(saved->Content, QStringList{QStringLiteral("И - испытания (контроль)")});
    EXPECT_EQ(saved->Method, QStringLiteral("г - Гравированием"));
    EXPECT_EQ(saved->Item, QStringLiteral("п.5"));
    EXPECT_EQ(saved->Leader.ArrowHead, 10);
    EXPECT_EQ(Drawn().last(), QStringLiteral("TEXT 'Иг' 20,2"));
}

TEST_F(Labeling, AnEmptiedContentIsStoredEmptyAndComesBackWithItsDefault)
{
    ASSERT_EQ(Run({{QStringLiteral("cbContent"), QString()}}, {"point 0,0", "point 40,0"}), cr::Done);
    const TIniFile ini(iniFile);
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("Labeling.Content")), QStringList{QStringLiteral("Count=0")});
    EXPECT_EQ(Saved()->Content, QStringList{QStringLiteral("Т - товарный знак")});
    // The next run shows the default again and draws the code with its letter.
    TfrmLabeling form;
    EXPECT_EQ(form.cbContent->currentText(), QStringLiteral("Т - товарный знак"));
}

TEST_F(Labeling, WithoutItemAndCodeNoTextStyleIsResolved)
{
    ASSERT_EQ(Run({{QStringLiteral("cbContent"), QString()},
                   {QStringLiteral("cbMethod"), QString()},
                   {QStringLiteral("cbItem"), QString()}},
                  {"point 0,0", "point 40,0"}),
              cr::Done);
    EXPECT_EQ(Drawn(), (QStringList{"LEADER 0,0 40,0", "CIRCLE 45,0 r=5"}));
    EXPECT_TRUE(FindTextStyle(QStringLiteral("АТРИБУТЫ")).IsClear());
    EXPECT_FALSE(testsupport::HasLayer(doc, QStringLiteral("АТРИБУТЫ")));
}

TEST_F(Labeling, CodesOfCancelsAndFailures)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::initializer_list<const char*> input;
        const char* button;
        CommandResult code;
        QStringList kinds;
        bool said;
    };
    const Case cases[] = {
        {"Esc at the first point", [] {}, {"esc"}, "btnOk", cr::Cancelled, {}, true},
        {"Esc at the second point", [] {}, {"point 0,0", "esc"}, "btnOk", cr::Cancelled, {}, true},
        {"a layer refused",
         [] { host::FailCall(QStringLiteral("Add"), 1, host::ErrInvalidInput); },
         {"point 0,0", "point 40,0"},
         "btnOk",
         cr::PrepareFailed,
         {},
         false},
        {"the sign refused",
         [] { host::FailCall(QStringLiteral("AddCircle"), 1, host::ErrInvalidInput); },
         {"point 0,0", "point 40,0"},
         "btnOk",
         cr::DrawFailed,
         {"LEADER"},
         false},
        {"the code text refused",
         [] { host::FailCall(QStringLiteral("AddText"), 2, host::ErrInvalidInput); },
         {"point 0,0", "point 40,0"},
         "btnOk",
         cr::DrawFailed,
         {"LEADER", "CIRCLE", "TEXT"},
         false},
        {"Cancel", [] {}, {}, "btnCancel", cr::DialogCancelled, {}, false},
        {"not connected", [] { AcadApp = Variant(); }, {}, "btnOk", cr::Cancelled, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        const Variant connected = AcadApp;
        QFile::remove(iniFile);
        c.arrange();
        EXPECT_EQ(Run({}, c.input, QString::fromLatin1(c.button)), c.code);
        AcadApp = connected;
        EXPECT_EQ(testsupport::DrawnKinds(Entities()), c.kinds);
        EXPECT_EQ(host::Transcript().contains(Done), c.said);
        EXPECT_TRUE(QFile::exists(iniFile)) << "the options are saved on every path";
        host::ClearFaults();
        host::ClearAnswers();
    }
}

} // namespace
