#include "automation/Automation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace automation;

namespace {

// A small automation object: a read/write property, a method with an out argument, and members
// that fail in each way an object can.
class Sample : public Object {
public:
    enum : DISPID { idValue = 1, idTwice, idSwap, idRaise, idBare, idCrash };
    std::int32_t value = 0;

protected:
    const MemberTable& Members() const override
    {
        static const MemberTable table{{"Value", idValue}, {"Twice", idTwice}, {"Swap", idSwap},
                                       {"Raise", idRaise}, {"Bare", idBare},   {"Crash", idCrash}};
        return table;
    }
    Variant InvokeMember(DISPID id, std::uint16_t flags, const Args& args) override
    {
        switch (id) {
        case idValue:
            if (flags & DISPATCH_PROPERTYPUT) {
                args.Require(1, 1);
                value = args[0].ToInt();
                return {};
            }
            return value;
        case idTwice: args.Require(1, 1); return args[0].ToDouble() * 2;
        case idSwap:
            args.Require(2, 2);
            args.SetOut(1, args[0]);
            return true;
        case idRaise: throw EOleException(QStringLiteral("Ключ не найден"), MakeHResult(0x80210064u), QStringLiteral("Host"));
        case idBare: throw InvokeFailure{E_INVALIDARG};
        case idCrash: throw std::runtime_error("boom");
        }
        throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
    }
    QString SourceName() const override { return QStringLiteral("Sample"); }
};

TEST(LateBinding, FindsMembersWithoutRegardToCase)
{
    const Variant obj(MakePtr<Sample>());
    obj.Put(u"VALUE", 7);
    EXPECT_EQ(obj.Get("value").ToInt(), 7);
    EXPECT_EQ(obj.Call(QStringLiteral("vAlUe")).ToInt(), 7);
    EXPECT_DOUBLE_EQ(obj.Call(u"Twice", 1.25).ToDouble(), 2.5);
}

TEST(MemberTable, MatchesWholeNamesWithoutRegardToCase)
{
    const MemberTable table{{"Value", 1}, {"Twice", 2}, {"Kind", 3}, {"TextAlignmentPoint", 4}, {"", 5}};
    struct Case {
        QAnyStringView name;
        HRESULT found;
        DISPID id;
    };
    const Case cases[] = {
        {u"Value", S_OK, 1},
        {u"VALUE", S_OK, 1},
        {u"vAlUe", S_OK, 1},
        {QLatin1StringView("tWICE"), S_OK, 2},
        {"textalignmentpoint", S_OK, 4},
        {u"", S_OK, 5},
        // Folding is Unicode's: the Kelvin sign folds to k.
        {u"\u212Aind", S_OK, 3},
        {u"Valu", DISP_E_UNKNOWNNAME, 0},
        {u"Values", DISP_E_UNKNOWNNAME, 0},
        // The same length, first, middle and last letters as a member.
        {u"Vxlue", DISP_E_UNKNOWNNAME, 0},
        {u"V\u0430lue", DISP_E_UNKNOWNNAME, 0}, // a Cyrillic a
        {u"Value ", DISP_E_UNKNOWNNAME, 0},
    };
    for (const Case& c : cases) {
        DISPID id = 0;
        EXPECT_EQ(table.Find(c.name, &id), c.found) << c.name.toString().toStdString();
        EXPECT_EQ(id, c.id) << c.name.toString().toStdString();
    }
}

TEST(MemberTable, FindsEveryMemberOfALargeTable)
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < 300; ++i)
            n.push_back("Member" + std::to_string(i) + (i % 2 ? "Point" : ""));
        return n;
    }();
    std::vector<MemberTable::Entry> entries;
    for (std::size_t i = 0; i < names.size(); ++i)
        entries.push_back({names[i].c_str(), DISPID(i + 100)});
    const MemberTable table(entries);
    for (std::size_t i = 0; i < names.size(); ++i) {
        DISPID id = 0;
        ASSERT_EQ(table.Find(QString::fromStdString(names[i]).toUpper(), &id), S_OK) << names[i];
        EXPECT_EQ(id, DISPID(i + 100));
        EXPECT_STREQ(table.NameOf(id), names[i].c_str());
    }
    DISPID id = 0;
    EXPECT_EQ(table.Find(u"Member300", &id), DISP_E_UNKNOWNNAME);
}

TEST(LateBinding, WritesOutArguments)
{
    const Variant obj(MakePtr<Sample>());
    Variant out;
    EXPECT_TRUE(obj.Call(u"Swap", u"текст", Variant::ByRef(&out)).ToBool());
    EXPECT_EQ(out.ToString(), QStringLiteral("текст"));
    // An out argument passed by value is the caller's type mismatch.
    EXPECT_THROW(obj.Call(u"Swap", 1, 2), EOleSysError);
}

TEST(LateBinding, FailuresRaiseTheRuntimesExceptions)
{
    const Variant obj(MakePtr<Sample>());
    try {
        obj.Call(u"NoSuchMember");
        FAIL();
    } catch (const EOleSysError&) {
        FAIL() << "an unknown member is not a system error";
    } catch (const EOleError& e) {
        EXPECT_TRUE(e.Message().contains(u"NoSuchMember"));
    }
    try {
        obj.Call(u"Raise");
        FAIL();
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ключ не найден"));
        EXPECT_EQ(e.Source(), QStringLiteral("Host"));
    }
    try {
        obj.Call(u"Bare");
        FAIL();
    } catch (const EOleException&) {
        FAIL() << "a bare HRESULT is not an object's exception";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode(), E_INVALIDARG);
    }
    try {
        obj.Call(u"Crash");
        FAIL();
    } catch (const EOleException& e) {
        EXPECT_EQ(e.ErrorCode(), E_FAIL);
        EXPECT_EQ(e.Source(), QStringLiteral("Sample"));
    }
    EXPECT_THROW(obj.Call(u"Twice"), EOleSysError); // missing argument
    EXPECT_THROW(obj.Call(u"Twice", u"не число"), EOleException);
}

TEST(LateBinding, CallsOnAVariantWithoutAnObjectAreInvalid)
{
    const Variant cases[] = {Variant(), Variant(3), Variant(u"ActiveDocument"), Variant(Ptr<IDispatch>())};
    for (const Variant& v : cases)
        EXPECT_THROW(v.Get(u"ActiveDocument"), EVariantInvalidOpError);
}

TEST(LateBinding, ByReferenceObjectsAreCalledThrough)
{
    Variant obj(MakePtr<Sample>());
    const Variant ref = Variant::ByRef(&obj);
    ref.Put(u"Value", 3);
    EXPECT_EQ(obj.Get(u"Value").ToInt(), 3);
}

TEST(SafeCall, MapsExceptionsToHResults)
{
    struct Case {
        std::exception_ptr error;
        HRESULT expected;
        QString message;
    };
    const Case cases[] = {
        {std::make_exception_ptr(EOleException(QStringLiteral("host"), MakeHResult(0x80200000u), QStringLiteral("AutoCAD"))),
         MakeHResult(0x80200000u), QStringLiteral("host")},
        {std::make_exception_ptr(EOleSysError(QStringLiteral("sys"), E_INVALIDARG)), E_INVALIDARG, QStringLiteral("sys")},
        {std::make_exception_ptr(EOleSysError(QStringLiteral("positive"), 5)), E_UNEXPECTED, QStringLiteral("positive")},
        {std::make_exception_ptr(EAbort(QStringLiteral("abort"))), MakeHResult(0xA0004004u), QStringLiteral("abort")},
        {std::make_exception_ptr(Exception(QStringLiteral("plain"), 77)), E_UNEXPECTED, QStringLiteral("plain")},
        {std::make_exception_ptr(std::runtime_error("std")), E_UNEXPECTED, QStringLiteral("std")},
        {std::make_exception_ptr(42), E_UNEXPECTED, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SafeCallException(c.error, IID_IDispatch, QStringLiteral("Veldor.Main")), c.expected) << c.message.toStdString();
        const auto info = GetErrorInfo();
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->description, c.message);
        EXPECT_EQ(info->source, QStringLiteral("Veldor.Main"));
        EXPECT_FALSE(GetErrorInfo().has_value()) << "reading the error information takes it";
    }
    SafeCallException(std::make_exception_ptr(Exception(QStringLiteral("ctx"), 77)), IID_IDispatch, QString());
    EXPECT_EQ(GetErrorInfo()->helpContext, 77u);
}

} // namespace
