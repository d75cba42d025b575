// Materials libraries written by a hostile or unlucky hand: legacy code pages, broken UTF-8,
// references to no character, nesting far deeper than any library. Each is read whole or refused
// with the file's error; none is ever written back with characters lost.

#include "settings/UfrmEditMaterials.h"

#include "automation/Automation.h"
#include "forms/Messages.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString Steel = QStringLiteral("Сталь 45 ГОСТ 1050-2013");

QByteArray Library(const char* Declaration, const QString& Left)
{
    QString text = QString::fromLatin1(Declaration) +
                   QStringLiteral("<MaterialsTree-1.0>\n  <Item TL=\"%1\" TU=\"\" TD=\"\" TR=\"\" DP=\"\" H=\"3\" "
                                  "W=\"1\" />\n</MaterialsTree-1.0>\n")
                       .arg(Left);
    return text.toUtf8();
}

QByteArray Encoded(const char* Encoding, const QByteArray& Utf8)
{
    QStringEncoder encode(Encoding);
    return encode(QString::fromUtf8(Utf8));
}

class HostileLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        forms::SetMessageResponder([](const forms::MessageRecord&) { return forms::IDOK; });
    }
    void TearDown() override { forms::SetMessageResponder({}); }
    QString File() const { return dir.filePath(QStringLiteral("Materials.xml")); }
    void Write(const QByteArray& Bytes) const
    {
        QFile f(File());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Bytes);
    }
    QByteArray Bytes() const { return testsupport::Read(File()); }

    QTemporaryDir dir;
};

TEST_F(HostileLibrary, AFileIsDecodedFromItsDeclaredEncodingOrRefusedNeverRewrittenLossy)
{
    const char* const utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const char* const cp1251 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n";
    const char* const koi8 = "<?xml version='1.0' encoding = 'KOI8-R' ?>\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<QString> left; // the entry read, or nothing when the file is refused
        const char* place = "";      // of the refusal
    };
    const Case cases[] = {
        {"windows-1251, declared", Encoded("windows-1251", Library(cp1251, Steel)), Steel},
        {"KOI8-R, declared", Encoded("KOI8-R", Library(koi8, Steel)), Steel},
        {"windows-1251, declared as UTF-8", Encoded("windows-1251", Library(utf8, Steel)), std::nullopt,
         "строка 3, позиция 13"},
        {"windows-1251, undeclared", Encoded("windows-1251", Library("", Steel)), std::nullopt, "строка 2, позиция 13"},
        {"KOI8-R, undeclared", Encoded("KOI8-R", Library("", Steel)), std::nullopt, "строка 2"},
        {"an encoding nobody knows",
         Encoded("windows-1251", Library("<?xml version=\"1.0\" encoding=\"x-no\"?>", Steel)), std::nullopt, "x-no"},
        {"broken UTF-8", Library(utf8, QStringLiteral("A")).replace("TL=\"A\"", "TL=\"A\xC3(\""), std::nullopt,
         "строка 3, позиция 14"},
        {"an encoded surrogate", Library(utf8, QStringLiteral("A")).replace("TL=\"A\"", "TL=\"A\xED\xA0\x80\""),
         std::nullopt, "строка 3"},
        {"a cut-off character at the end", Library(utf8, QStringLiteral("A")) + "\xD0", std::nullopt, "строка 5"},
        {"a reference to the character 0", Library(utf8, QStringLiteral("A&#0;B")), std::nullopt,
         "строка 3, позиция 14: ссылка на символ с кодом 0"},
        {"the same in hexadecimal", Library(utf8, QStringLiteral("A&#x000;B")), std::nullopt, "строка 3, позиция 14"},
        {"the same after a section opening inside a value, which opens no section",
         Library(utf8, QStringLiteral("<![CDATA[A&#0;")), std::nullopt, "ссылка на символ с кодом 0"},
        {"a line break by reference", Library(utf8, QStringLiteral("A&#10;B&#x9;C")), QStringLiteral("A\nB\tC")},
        {"a reference to the first half of a surrogate pair", Library(utf8, QStringLiteral("A&#xD800;B")), std::nullopt,
         "строка 3, позиция 14: ссылка на половину суррогатной пары U+D800"},
        {"a reference to the last half", Library(utf8, QStringLiteral("A&#xdfff;B")), std::nullopt,
         "строка 3, позиция 14: ссылка на половину суррогатной пары U+DFFF"},
        {"a pair written as two references", Library(utf8, QStringLiteral("A&#55357;&#56832;")), std::nullopt,
         "строка 3, позиция 14: ссылка на половину суррогатной пары U+D83D"},
        {"a reference beyond Unicode", Library(utf8, QStringLiteral("AB&#x110000;")), std::nullopt,
         "строка 3, позиция 15: ссылка на код больше U+10FFFF"},
        {"a reference beyond every integer", Library(utf8, QStringLiteral("A&#99999999999;")), std::nullopt,
         "строка 3, позиция 14: ссылка на код больше U+10FFFF"},
        {"the same far beyond in hexadecimal", Library(utf8, QStringLiteral("A&#x100000000000D800;")), std::nullopt,
         "строка 3, позиция 14"},
        {"the edges of the sound codes", Library(utf8, QStringLiteral("&#xD7FF;&#xE000;&#x1F600;&#1114111;")),
         QStringLiteral("\uD7FF\uE000😀") + QChar(0xDBFF) + QChar(0xDFFF)},
        {"no references: a bad one in a comment, without its semicolon, with a capital X",
         Library(utf8, QStringLiteral("&#xD800&amp;#xD800;&#XD800;"))
             .replace("<MaterialsTree-1.0>", "<!-- &#xD800; --><MaterialsTree-1.0><![CDATA[&#0;]]>"),
         QStringLiteral("&#xD800&#xD800;&#XD800;")},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + Library(utf8, Steel), Steel},
        {"UTF-16 with a byte-order mark",
         [] {
             QStringEncoder encode(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
             return QByteArray(
                 encode(QString::fromUtf8(Library("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", Steel))));
         }(),
         Steel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMaterialTree tree;
        QString error;
        const bool read = MaterialsFromXml(c.bytes, tree, &error);
        ASSERT_EQ(read, c.left.has_value()) << error.toStdString();
        if (read) {
            ASSERT_EQ(tree.NodeCount(), 1);
            EXPECT_EQ(tree.First()->Data.ATLeft, *c.left);
        } else {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.place))) << error.toStdString();
            EXPECT_TRUE(tree.IsEmpty());
        }

        // Through the editor: a changed library that was read is written whole in UTF-8; one that was
        // refused is left as it was.
        Write(c.bytes);
        int count = -1;
        try {
            TfrmEditMaterials form;
            form.Tune(dir.path(), false);
            form.edLeft->setText(QStringLiteral("Бронза"));
            form.AddNode(TMaterialAttach::After);
        } catch (const automation::Exception& e) {
            EXPECT_FALSE(read);
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Ошибка в файле %1: ").arg(File())))
                << e.Message().toStdString();
            count = 0;
        }
        if (read) {
            TMaterialTree saved;
            LoadMaterials(File(), saved);
            ASSERT_EQ(saved.NodeCount(), 2);
            EXPECT_EQ(saved.First()->Data.ATLeft, *c.left);
            EXPECT_TRUE(Bytes().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        } else {
            EXPECT_EQ(count, 0);
            EXPECT_EQ(Bytes(), c.bytes);
        }
    }
}

// A chain of entries Levels deep, the deepest one named "дно".
QByteArray Chain(int Levels)
{
    TMaterialTree tree;
    TMaterialItem* parent = nullptr;
    for (int i = 1; i <= Levels; ++i)
        parent = tree.Insert(parent, TMaterialAttach::LastChild,
                             {i == Levels ? QStringLiteral("дно") : QString::number(i), {}, {}, {}, {}, 3, 1});
    return MaterialsToXml(tree);
}

TEST_F(HostileLibrary, DeepNestingIsSearchedUpToTheViewsLimitAndRefusedBeyondIt)
{
    // As deep as the tree shows: the deepest entry is found, focused and shown with every branch open.
    Write(Chain(MaterialsViewLevels));
    {
        TfrmEditMaterials form;
        form.Tune(dir.path(), false);
        form.show();
        form.FindDlg->SetFindText(QStringLiteral("дно"));
        form.FindDlg->SetWholeWord(true);
        form.FindNext();
        TMaterialItem* found = form.FocusedNode();
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Data.ATLeft, QStringLiteral("дно"));
        EXPECT_EQ(found->Depth(), MaterialsViewLevels - 1);
        EXPECT_EQ(form.edLeft->text(), QStringLiteral("дно"));
        EXPECT_TRUE(form.vtMaterials->isExpanded(form.vtMaterials->currentIndex().parent()));
        // Collapsing the top and searching again opens the chain once more.
        form.vtMaterials->collapseAll();
        form.FindNext(); // the search ended
        form.FindDlg->SetFindText(QStringLiteral("дн"));
        form.FindNext();
        EXPECT_EQ(form.FocusedNode(), found);
        EXPECT_FALSE(form.Modified());
    }

    // Deeper: refused with the file's error, and the file stays as it was.
    for (const int levels : {MaterialsViewLevels + 1, 30000}) {
        SCOPED_TRACE(levels);
        const QByteArray deep = Chain(levels);
        Write(deep);
        int count = -1;
        try {
            EditMaterialsLibrary(dir.path(), count, false);
            ADD_FAILURE() << "no error";
        } catch (const automation::Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Ошибка в файле %1: записи вложены на %2 уровней, а дерево "
                                                  "библиотеки показывает не больше %3.")
                                       .arg(File())
                                       .arg(levels)
                                       .arg(MaterialsViewLevels));
        }
        EXPECT_EQ(count, -1);
        EXPECT_EQ(Bytes(), deep);
        // The library itself reads it, searches it and writes it back unchanged.
        TMaterialTree tree;
        ASSERT_TRUE(MaterialsFromXml(deep, tree));
        EXPECT_EQ(tree.Levels(), levels);
        const TMaterialItem* found = FindMaterial(tree.First(), QStringLiteral("дно"), false);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Depth(), levels - 1);
        EXPECT_EQ(MaterialsToXml(tree), deep);
    }
}

TEST_F(HostileLibrary, ALinkedLibraryIsChangedWhereItLiesAndTheLinkStays)
{
    QTemporaryDir shared;
    const QString target = shared.filePath(QStringLiteral("Материалы.xml"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Library("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", Steel));
    }
    ASSERT_TRUE(QFile::link(target, File()));
    {
        TfrmEditMaterials form;
        form.Tune(dir.path(), false);
        form.edLeft->setText(QStringLiteral("Бронза"));
        form.AddNode(TMaterialAttach::After);
    }
    EXPECT_TRUE(QFileInfo(File()).isSymLink());
    EXPECT_EQ(QFileInfo(File()).symLinkTarget(), target);
    TMaterialTree saved;
    LoadMaterials(target, saved);
    EXPECT_EQ(saved.NodeCount(), 2);
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace
