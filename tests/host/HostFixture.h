#pragma once
// A fresh host application per test, with the session's input, transcript and faults cleared.

#include "automation/Automation.h"
#include "host/Host.h"

#include <gtest/gtest.h>

#include <QString>

namespace hosttest {

using automation::Variant;

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetSession();
        app = Variant(host::CreateApplication());
        doc = app.Get(u"ActiveDocument");
        space = doc.Get(u"ModelSpace");
        utility = doc.Get(u"Utility");
    }
    void TearDown() override { host::ResetSession(); }

    static Variant Pt(double x, double y, double z = 0) { return Variant::Doubles({x, y, z}); }
    // Queues the answers of script lines ("point 1,2", "esc" ...).
    static void Answer(std::initializer_list<const char*> lines)
    {
        for (const char* line : lines) {
            auto a = host::ParseAnswer(QString::fromUtf8(line));
            ASSERT_TRUE(a.has_value()) << line;
            host::QueueAnswer(*a);
        }
    }
    Variant AddLine(double x1, double y1, double x2, double y2) const
    {
        return space.Call(u"AddLine", Pt(x1, y1), Pt(x2, y2));
    }

    Variant app, doc, space, utility;
};

// The scode of the automation exception a call raised; 0 when it raised none.
template <class F> automation::HRESULT ErrorOf(F&& call)
{
    try {
        call();
    } catch (const automation::EOleSysError& e) {
        return e.ErrorCode();
    }
    return 0;
}

// The message of the host error the call raised; empty when it raised none.
template <class F> QString MessageOf(F&& call)
{
    try {
        call();
    } catch (const automation::Exception& e) {
        return e.Message();
    }
    return {};
}

} // namespace hosttest
