// Rows of the settings dialog addressed by path in every order: each value lands in its own row, also
// when expanding a group puts the next row where the previous one stood.
#include "commands/UfrmLeaders.h"
#include "core/VeldorOptions.h"
#include "forms/Forms.h"
#include "support/CommandSession.h"
#include "support/ShownForm.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

class InspectorOrder : public testsupport::OptionGroupSession<&TVeldorOpt::Leaders> {};

struct RowCase {
    const char* path;
    const char* value;
    double (*read)(const TLeadersOpt&);
};

const std::array<RowCase, 4> Rows{{
    {"Leaders.Leader.Lines.Scale", "2", [](const TLeadersOpt& o) -> double { return o.Leader.Lines.Scale; }},
    {"Leaders.Text.Oblique", "15", [](const TLeadersOpt& o) -> double { return o.Text.Oblique; }},
    {"Leaders.Text.Height", "7", [](const TLeadersOpt& o) -> double { return o.Text.Height; }},
    {"Leaders.TextGap", "2.5", [](const TLeadersOpt& o) -> double { return o.TextGap; }},
}};

TEST_F(InspectorOrder, EveryOrderOfPathsSetsEachRow)
{
    TfrmLeaders form;
    testsupport::ShowForm(form);
    ASSERT_NE(VeldorOpt, nullptr);
    std::array<int, Rows.size()> order{0, 1, 2, 3};
    do {
        std::string named;
        TLeadersOpt& options = VeldorOpt->Leaders;
        options.Leader.Lines.Scale = 1;
        options.Text.Oblique = 0;
        options.Text.Height = 3;
        options.TextGap = 1.5;
        forms::DialogAnswer answer{.verb = forms::DialogAnswer::Close}; // the values, then the close box
        for (const int i : order) {
            answer.values.emplace_back(QStringLiteral("ObjectInspector[%1]").arg(QLatin1String(Rows[i].path)),
                                       QString::fromLatin1(Rows[i].value));
            named += std::string(Rows[i].path) + " ";
        }
        SCOPED_TRACE(named);
        forms::QueueDialogAnswer(answer);
        form.btnSettings->click();
        EXPECT_FALSE(forms::HasDialogAnswer());
        forms::ClearDialogAnswers();
        for (const RowCase& row : Rows)
            EXPECT_DOUBLE_EQ(row.read(options), QString::fromLatin1(row.value).toDouble()) << row.path;
    } while (std::next_permutation(order.begin(), order.end()));
}

} // namespace
