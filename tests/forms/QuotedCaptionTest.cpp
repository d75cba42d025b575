// Dialog lines with quoted captions and items: a button or menu item whose caption holds blanks or
// brackets, and list rows whose text holds brackets, "]=" or quotes, reached as a user would reach them.

#include "automation/Automation.h"
#include "forms/Forms.h"
#include "support/DialogScript.h"

#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace forms;

// A form whose button and menu items are known by their captions only, as a list menu's items are.
class CaptionForm : public Form {
public:
    CaptionForm()
    {
        setObjectName(QStringLiteral("frmCaptions"));
        auto* layout = new QVBoxLayout(this);
        lbNames = new QListWidget(this);
        lbNames->setObjectName(QStringLiteral("lbNames"));
        lbNames->addItems({QStringLiteral("Сталь"), QStringLiteral("Размер [мм]"), QStringLiteral("a]=b"),
                           QStringLiteral("\"45\" \\ x")});
        for (int i = 0; i < lbNames->count(); ++i)
            lbNames->item(i)->setFlags(lbNames->item(i)->flags() | Qt::ItemIsEditable);
        lbNames->setContextMenuPolicy(Qt::CustomContextMenu);
        layout->addWidget(lbNames);
        pmList = new QMenu(this);
        for (const QString& caption : {QStringLiteral("Сборочный чертеж"), QStringLiteral("Параметры наименования")})
            connect(pmList->addAction(caption), &QAction::triggered, this, [this, caption] { chosen = caption; });
        connect(lbNames, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { pmList->popup(lbNames->mapToGlobal(at)); });
        auto* assembly = new QPushButton(QStringLiteral("&Сборочный чертеж"), this);
        connect(assembly, &QPushButton::clicked, this, [this] { chosen = QStringLiteral("button"); });
        layout->addWidget(assembly);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("btnOk"));
        layout->addWidget(ok);
        SetButtonResult(ok, mrOk);
        SetDefaultButton(ok);
    }
    QListWidget* lbNames;
    QMenu* pmList;
    QString chosen;
};

class QuotedCaptions : public ::testing::Test {
protected:
    void SetUp() override { ClearDialogAnswers(); }
    void TearDown() override { ClearDialogAnswers(); }
};

TEST_F(QuotedCaptions, ReachTheButtonMenuItemOrRowTheCaptionNames)
{
    struct Case {
        std::initializer_list<const char*> script;
        const char* chosen;  // what the form recorded
        int row;             // the list's current row afterwards (-1: not looked at)
        const char* rowText; // the text of row 2 afterwards
    };
    const Case cases[] = {
        {{"press \"Сборочный чертеж\"", "press btnOk"}, "button", -1, "a]=b"},
        {{"menu lbNames", "press \"Параметры наименования\"", "press btnOk"}, "Параметры наименования", -1, "a]=b"},
        {{"menu lbNames", "press \"Сборочный чертеж\"", "press btnOk"}, "Сборочный чертеж", -1, "a]=b"},
        {{"press lbNames[\"Размер [мм]\"]", "press btnOk"}, "", 1, "a]=b"},
        {{"click lbNames[\"\\\"45\\\" \\\\ x\"]", "press btnOk"}, "", 3, "a]=b"},
        {{"lbNames[\"a]=b\"]=c [d]", "press btnOk"}, "", -1, "c [d]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.script.begin());
        CaptionForm f;
        testsupport::QueueDialogScript(c.script);
        int result = mrNone;
        try {
            result = f.ShowModal();
        } catch (const automation::Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(f.chosen, QString::fromUtf8(c.chosen));
        if (c.row >= 0) {
            EXPECT_EQ(f.lbNames->currentRow(), c.row);
        }
        EXPECT_EQ(f.lbNames->item(2)->text(), QString::fromUtf8(c.rowText));
        EXPECT_FALSE(HasDialogAnswer());
    }
}

TEST(QuotedCaptionLines, AreReadIntoTheTargetOrRefusedWithWhy)
{
    struct Case {
        const char* line;
        const char* button; // the target read; nullptr: refused
        const char* value;  // NAME=VALUE lines: "name|value"
        const char* why;    // part of the refusal
    };
    const Case cases[] = {
        {"press \"Сборочный чертеж\"", "Сборочный чертеж", nullptr, nullptr},
        {"press \"Размер [мм]\"", "Размер [мм]", nullptr, nullptr},
        {"press \"a \\\"b\\\" \\\\ c\"", "a \"b\" \\ c", nullptr, nullptr},
        {"press tvMaterials[\"Металлы/Сталь [45]\"]", "tvMaterials[Металлы/Сталь [45]]", nullptr, nullptr},
        {"dblclick lbNames[\"x y\"]", "lbNames[x y]", nullptr, nullptr},
        {"lbNames[\"a]=b\"]=c=d", nullptr, "lbNames[a]=b]|c=d", nullptr},
        {"press lbNames[2]", "lbNames[2]", nullptr, nullptr}, // the unquoted forms are read as before
        {"press \"Сборочный чертеж", nullptr, nullptr, "press takes"},
        {"press \"\"", nullptr, nullptr, "press takes"},
        {"press \"a\" b", nullptr, nullptr, "press takes"},
        {"press lbNames[\"a\"", nullptr, nullptr, "press takes"},
        {"press lbNames[\"a\"]x", nullptr, nullptr, "press takes"},
        {"click \"Сборочный чертеж\"", nullptr, nullptr, "click takes"},
        {"click lbNames[\"a\"] 1,2", nullptr, nullptr, "click takes"},
        {"lbNames[\"a\"]", nullptr, nullptr, "a quoted item"},
        {"\"caption\"=1", nullptr, nullptr, "a quoted item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DialogAnswer pending;
        bool finished = false;
        QString error;
        const bool read = ReadDialogLine(QString::fromUtf8(c.line), pending, &finished, &error);
        if (c.why) {
            EXPECT_FALSE(read);
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.why))) << error.toStdString();
        } else if (c.value) {
            ASSERT_TRUE(read) << error.toStdString();
            ASSERT_EQ(pending.values.size(), 1u);
            EXPECT_EQ(pending.values[0].first + u'|' + pending.values[0].second, QString::fromUtf8(c.value));
        } else {
            ASSERT_TRUE(read) << error.toStdString();
            EXPECT_TRUE(finished);
            EXPECT_EQ(pending.button, QString::fromUtf8(c.button));
        }
    }
}

} // namespace
