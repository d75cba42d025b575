// Characters XML 1.0 cannot hold: a library we write never holds them (other XML parsers read every
// file we write), and a library that holds them is read with a space in their place, the rest whole.

#include "settings/MaterialsLibrary.h"

#include "support/FileBytes.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What other parsers say of the file: empty when both take it as XML 1.0.
QString OtherParsersRefuse(const QString& file)
{
    QString said;
    const std::pair<QString, QStringList> parsers[] = {
        {QStringLiteral("/usr/bin/python3"),
         {QStringLiteral("-c"), QStringLiteral("import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])"), file}},
        {QStringLiteral("/usr/bin/xmllint"), {QStringLiteral("--noout"), file}},
    };
    for (const auto& [program, arguments] : parsers) {
        if (!QFile::exists(program))
            continue;
        QProcess run;
        run.start(program, arguments);
        if (!run.waitForFinished(30000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
            said += program + QStringLiteral(": ") + QString::fromUtf8(run.readAllStandardError());
    }
    return said;
}

TEST(XmlChars, EveryLibraryWrittenIsXml10)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Materials.xml"));
    // Every control character, the two codes that are no characters, halves of surrogate pairs.
    QString controls, spaced;
    for (char16_t c = 0; c < 0x20; ++c) {
        controls += QChar(c);
        spaced += c == u'\t' || c == u'\n' || c == u'\r' ? QChar(c) : QChar(u' ');
    }
    controls += QChar(0x7f);
    spaced += QChar(0x7f);
    const struct {
        const char* what;
        QString text, read; // as typed, as read back
    } cases[] = {
        {"vertical tab, as Word breaks a line", QStringLiteral("Сталь\v45"), QStringLiteral("Сталь 45")},
        {"the character 1", QStringLiteral("a") + QChar(1) + u'b', QStringLiteral("a b")},
        {"every control character", controls, spaced},
        {"no characters", QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + u'y', QStringLiteral("x  y")},
        {"halves of pairs", QStringLiteral("x") + QChar(0xDC00) + QChar(0xD800), QStringLiteral("x\uFFFD\uFFFD")},
        {"a pair and the characters next to the no characters",
         QStringLiteral("😀") + QChar(0xFFFD) + QChar(0xE000) + QChar(0xD7FF) + QChar(0x85),
         QStringLiteral("😀") + QChar(0xFFFD) + QChar(0xE000) + QChar(0xD7FF) + QChar(0x85)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMaterialTree tree;
        TMaterialItem* group = tree.Insert(nullptr, TMaterialAttach::LastChild, {QStringLiteral("Стали")});
        tree.Insert(group, TMaterialAttach::LastChild, {c.text, c.text, c.text, c.text, c.text, 3, 1});
        ASSERT_TRUE(SaveMaterials(file, tree));
        EXPECT_EQ(OtherParsersRefuse(file), QString());
        TMaterialTree back;
        LoadMaterials(file, back);
        ASSERT_EQ(back.NodeCount(), 2);
        const TMaterialNode& d = back.Root()->Child(0)->Child(0)->Data;
        for (const QString* part : {&d.ATLeft, &d.ATUp, &d.ATDown, &d.ATRight, &d.AComment})
            EXPECT_EQ(*part, c.read);
        EXPECT_EQ(KeepXmlChars(c.text), c.text.contains(QChar(0xD800)) ? c.text : c.read);
    }
}

// A file with such characters, as an earlier save wrote them or another program did: each reads as a
// space, every other text and entry as it was, and the library saved again is XML 1.0.
TEST(XmlChars, ALibraryHoldingThemIsReadWhole)
{
    const struct {
        const char* what;
        QByteArray written;
        QString read;
    } cases[] = {
        {"a vertical tab by reference", "Сталь&#11;45", QStringLiteral("Сталь 45")},
        {"the character 1 by reference", "a&#1;b&#x1F;c", QStringLiteral("a b c")},
        {"raw control bytes",
         "a\x01"
         "b\x0B"
         "c\x1F",
         QStringLiteral("a b c ")},
        {"the no characters, raw and by reference", "x\xEF\xBF\xBE&#xFFFF;y", QStringLiteral("x  y")},
        {"tab and line breaks by reference are kept", "a&#9;b&#10;c&#13;", QStringLiteral("a\tb\nc\r")},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Materials.xml"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MaterialsTree-1.0>\n"
                    "  <Item TL=\"Стали\" DP=\"группа\" H=\"2.5\">\n"
                    "    <Item TL=\"" +
                    c.written + "\" TU=\"В 20\" DP=\"" + c.written +
                    "\" W=\"0.9\" />\n"
                    "    <Item TL=\"Ст3\" />\n"
                    "  </Item>\n</MaterialsTree-1.0>\n");
        }
        TMaterialTree tree;
        TMaterialsSource read;
        LoadMaterials(file, tree, &read);
        ASSERT_EQ(tree.NodeCount(), 3);
        const TMaterialItem* group = tree.First();
        EXPECT_EQ(group->Data,
                  (TMaterialNode{QStringLiteral("Стали"), {}, {}, {}, QStringLiteral("группа"), 2.5, 0.8}));
        EXPECT_EQ(group->Child(0)->Data, (TMaterialNode{c.read, QStringLiteral("В 20"), {}, {}, c.read, 3, 0.9}));
        EXPECT_EQ(group->Child(1)->Data.ATLeft, QStringLiteral("Ст3"));
        tree.Insert(nullptr, TMaterialAttach::LastChild, {QStringLiteral("Бронзы")});
        QString error;
        ASSERT_TRUE(SaveMaterials(file, tree, &error, &read)) << error.toStdString();
        EXPECT_EQ(OtherParsersRefuse(file), QString());
        TMaterialTree back;
        LoadMaterials(file, back);
        EXPECT_EQ(MaterialsToXml(back), MaterialsToXml(tree));
    }
}

} // namespace
