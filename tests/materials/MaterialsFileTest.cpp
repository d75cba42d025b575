// The materials library's file, tree operations, search and the title block's MText.

#include "settings/MaterialsLibrary.h"

#include "automation/Automation.h"
#include "core/FormatSettings.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/HostProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Doc(const char* items)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MaterialsTree-1.0>") + items +
           "</MaterialsTree-1.0>\n";
}

TMaterialTree Read(const QByteArray& bytes)
{
    TMaterialTree tree;
    QString error;
    EXPECT_TRUE(MaterialsFromXml(bytes, tree, &error)) << error.toStdString();
    return tree;
}

// The tree as text: one line per node, indented by depth.
QString Dump(const TMaterialTree& tree)
{
    QString out;
    for (const TMaterialItem* n = tree.First(); n; n = TMaterialTree::Next(n)) {
        const TMaterialNode& d = n->Data;
        out += QString(n->Depth(), u' ') +
               QStringList{d.ATLeft,
                           d.ATUp,
                           d.ATDown,
                           d.ATRight,
                           d.AComment,
                           QString::number(d.AHeight),
                           QString::number(d.AWidth)}
                   .join(u'|') +
               u'\n';
    }
    return out;
}

class DecimalSeparator {
public:
    explicit DecimalSeparator(QChar c) : saved_(FormatSettings().DecimalSeparator)
    {
        FormatSettings().DecimalSeparator = c;
    }
    ~DecimalSeparator() { FormatSettings().DecimalSeparator = saved_; }

private:
    QChar saved_;
};

// A library of groups of materials, texts of every kind of character and of many lengths.
TMaterialTree Library(int Groups, int PerGroup)
{
    TMaterialTree tree;
    for (int g = 0; g < Groups; ++g) {
        TMaterialItem* group = tree.Insert(nullptr, TMaterialAttach::LastChild, {QStringLiteral("Группа %1").arg(g)});
        for (int m = 0; m < PerGroup; ++m)
            tree.Insert(group, TMaterialAttach::LastChild,
                        {QStringLiteral("Сталь %1 😀").arg(m),
                         QString(m % 5, u'в'),
                         {},
                         QStringLiteral("<%1>").arg(g),
                         QString(m * 7 % 301, QChar(u'а' + m % 32)),
                         1 + m / 8.0,
                         0.5 + g / 4.0});
    }
    return tree;
}

TEST(MaterialsFile, AttributesReadWithTheirDefaults)
{
    struct Case {
        const char* name;
        const char* item;
        QChar separator;
        double height, width;
    } cases[] = {
        {"H and W missing", "<Item TL=\"Сталь 45\"/>", u',', 3.0, 0.8},
        {"comma under comma", "<Item H=\"3,5\" W=\"0,7\"/>", u',', 3.5, 0.7},
        {"point under comma", "<Item H=\"3.5\" W=\"0.7\"/>", u',', 3.5, 0.7},
        {"comma under point", "<Item H=\"3,5\" W=\"0,7\"/>", u'.', 3.5, 0.7},
        {"point under point", "<Item H=\"3.5\" W=\"0.7\"/>", u'.', 3.5, 0.7},
        {"not numbers", "<Item H=\"abc\" W=\"\"/>", u'.', 3.0, 0.8},
        {"not finite", "<Item H=\"NaN\" W=\"INF\"/>", u'.', 3.0, 0.8},
        {"beyond double", "<Item H=\"1e400\" W=\"-1e999\"/>", u'.', 3.0, 0.8},
        {"trailing text", "<Item H=\"3.5mm\" W=\"0.7 0.1\"/>", u'.', 3.0, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecimalSeparator locale(c.separator);
        const TMaterialTree tree = Read(Doc(c.item));
        ASSERT_EQ(tree.NodeCount(), 1);
        EXPECT_DOUBLE_EQ(tree.First()->Data.AHeight, c.height);
        EXPECT_DOUBLE_EQ(tree.First()->Data.AWidth, c.width);
        EXPECT_TRUE(tree.First()->Data.ATUp.isEmpty()); // a missing attribute is empty
    }
}

TEST(MaterialsFile, NumbersAreWrittenInTheUsersFormatAndAttributesInOrder)
{
    TMaterialTree tree;
    tree.Insert(nullptr, TMaterialAttach::LastChild, {"Л", "В", "Н", "П", "К", 3.5, 0.75});
    for (const QChar separator : {u',', u'.'}) {
        DecimalSeparator locale(separator);
        const QString text = QString::fromUtf8(MaterialsToXml(tree));
        EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")))
            << text.toStdString();
        const QString expected = QStringLiteral("<Item TL=\"Л\" TU=\"В\" TD=\"Н\" TR=\"П\" DP=\"К\" H=\"3") +
                                 separator + QStringLiteral("5\" W=\"0") + separator + QStringLiteral("75\"");
        EXPECT_TRUE(text.contains(QStringLiteral("<MaterialsTree-1.0>"))) << text.toStdString();
        EXPECT_TRUE(text.contains(expected)) << text.toStdString();
        // Written under one separator, read under the other: the user's values stay.
        DecimalSeparator other(separator == u',' ? u'.' : u',');
        const TMaterialTree back = Read(text.toUtf8());
        EXPECT_EQ(back.First()->Data, tree.First()->Data);
    }
}

TEST(MaterialsFile, TextsRoundTripWhateverTheyHold)
{
    const QString texts[] = {
        QStringLiteral("Сталь 45 ГОСТ 1050-2013"),
        QStringLiteral("<&>\"'"),
        QStringLiteral("a &amp; b &#10; ]]> <!-- x -->"),
        QStringLiteral("первая строка\r\nвторая\n\tтретья\rчетвертая"),
        QStringLiteral("  ведущие и хвостовые пробелы  "),
        QString(QChar(1)) + QStringLiteral("упр") + QChar(0x1f) + QChar(0x7f),
        QString(70000, u'Ж'),
        QStringLiteral("😀 Ω ∅ ±"),
    };
    TMaterialTree tree;
    for (const QString& t : texts)
        tree.Insert(nullptr, TMaterialAttach::LastChild, {t, t, t, t, t, 1.25, 0.9});
    const TMaterialTree back = Read(MaterialsToXml(tree));
    ASSERT_EQ(back.NodeCount(), tree.NodeCount());
    // Control characters that XML 1.0 cannot hold come back as spaces.
    for (const TMaterialItem *a = tree.First(), *b = back.First(); a;
         a = TMaterialTree::Next(a), b = TMaterialTree::Next(b)) {
        TMaterialNode kept = a->Data;
        for (QString* part : {&kept.ATLeft, &kept.ATUp, &kept.ATDown, &kept.ATRight, &kept.AComment})
            part->replace(QChar(1), u' ').replace(QChar(0x1f), u' ');
        EXPECT_EQ(b->Data, kept) << a->Data.ATLeft.left(40).toStdString();
    }
    // Texts without markup are their UTF-8 bytes; half a surrogate pair, which no file can hold,
    // becomes U+FFFD.
    const QByteArray bytes = MaterialsToXml(tree);
    for (const QString& t : {texts[0], texts[6], texts[7]})
        EXPECT_TRUE(bytes.contains(" TL=\"" + t.toUtf8() + '"')) << t.left(40).toStdString();
    TMaterialTree odd;
    odd.Insert(nullptr, TMaterialAttach::LastChild,
               {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("б") + QChar(0xDC00) + QStringLiteral("~")});
    EXPECT_TRUE(MaterialsToXml(odd).contains(" TL=\"a\xEF\xBF\xBD\xD0\xB1\xEF\xBF\xBD~\""));
}

// The file's exact bytes: declaration, two blanks a level, " />" for an entry without children, the
// attributes in order, markup, tab and line breaks as references, other control characters as spaces.
TEST(MaterialsFile, BytesAreExactlyTheLibrarysLayout)
{
    DecimalSeparator locale(u'.');
    TMaterialTree tree;
    EXPECT_EQ(MaterialsToXml(tree), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MaterialsTree-1.0 />\n"));
    TMaterialItem* steels = tree.Insert(nullptr, TMaterialAttach::LastChild, {"Стали"});
    tree.Insert(steels, TMaterialAttach::LastChild, {"Круг", "В 20", "Сталь 45", "", "a<b & \"c\">\r\n", 3.5, 1});
    TMaterialItem* sub = tree.Insert(steels, TMaterialAttach::LastChild, {"Подгруппа", {}, {}, "ТУ", {}, 2.5, 0.75});
    tree.Insert(sub, TMaterialAttach::LastChild, {"Ст3", {}, {}, {}, "'x'", 10, 100});
    tree.Insert(nullptr, TMaterialAttach::LastChild,
                {QStringLiteral("Чугун") + QChar(1) + QChar(9) + QChar(0) + QChar(0x1f), {}, {}, {}, "😀", 0.01, 0.8});
    EXPECT_EQ(QString::fromUtf8(MaterialsToXml(tree)),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<MaterialsTree-1.0>\n"
                             "  <Item TL=\"Стали\" TU=\"\" TD=\"\" TR=\"\" DP=\"\" H=\"3\" W=\"0.8\">\n"
                             "    <Item TL=\"Круг\" TU=\"В 20\" TD=\"Сталь 45\" TR=\"\" "
                             "DP=\"a&lt;b &amp; &quot;c&quot;&gt;&#13;&#10;\" H=\"3.5\" W=\"1\" />\n"
                             "    <Item TL=\"Подгруппа\" TU=\"\" TD=\"\" TR=\"ТУ\" DP=\"\" H=\"2.5\" W=\"0.75\">\n"
                             "      <Item TL=\"Ст3\" TU=\"\" TD=\"\" TR=\"\" DP=\"'x'\" H=\"10\" W=\"100\" />\n"
                             "    </Item>\n"
                             "  </Item>\n"
                             "  <Item TL=\"Чугун &#9;  \" TU=\"\" TD=\"\" TR=\"\" DP=\"😀\" H=\"0.01\" W=\"0.8\" />\n"
                             "</MaterialsTree-1.0>\n"));
    // Up to 64 levels are indented; a deeper tree is written without line breaks or indentation.
    for (const int levels : {64, 65}) {
        SCOPED_TRACE(levels);
        TMaterialTree chain;
        TMaterialItem* parent = nullptr;
        for (int i = 0; i < levels; ++i)
            parent = chain.Insert(parent, TMaterialAttach::LastChild, {"x", {}, {}, {}, {}, 3, 1});
        const QByteArray bytes = MaterialsToXml(chain);
        const QByteArray item = "<Item TL=\"x\" TU=\"\" TD=\"\" TR=\"\" DP=\"\" H=\"3\" W=\"1\"";
        QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MaterialsTree-1.0>";
        const bool indented = levels <= 64;
        auto line = [&](int level, const QByteArray& text) {
            expected += indented ? "\n" + QByteArray(level * 2, ' ') + text : text;
        };
        for (int i = 1; i <= levels; ++i)
            line(i, item + (i == levels ? " />" : ">"));
        for (int i = levels - 1; i >= 1; --i)
            line(i, "</Item>");
        expected += indented ? "\n</MaterialsTree-1.0>\n" : "</MaterialsTree-1.0>\n";
        EXPECT_EQ(bytes, expected);
    }
}

// A text as an attribute's value, one code point at a time: the plain writing that the file's bytes
// must equal whatever way of writing a text the writer takes.
QByteArray PlainAttributeText(const QString& Text)
{
    QByteArray out;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        char32_t c = Text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(Text[i], Text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        case '\t': out += "&#9;"; continue;
        case '\n': out += "&#10;"; continue;
        case '\r': out += "&#13;"; continue;
        }
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
            out += ' ';
        else
            out += QString::fromUcs4(&c, 1).toUtf8();
    }
    return out;
}

// Every awkward character at every place of texts from empty to longer than two blocks of the
// writer's, among letters of one and of two bytes, each text in every attribute.
TEST(MaterialsFile, EveryTextIsWrittenAsItsPlainUtf8)
{
    DecimalSeparator locale(u'.');
    const QString awkward[] = {
        {},           QStringLiteral("a"), QStringLiteral("Ж"), QStringLiteral("😀"), QString(QChar(0xD800)),
        QString(QChar(0xDC00)), QString(QChar(0xDBFF)) + QChar(0xDFFF), QStringLiteral("&"), QStringLiteral("<"),
        QStringLiteral(">"), QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("\t"), QStringLiteral("\n"),
        QStringLiteral("\r"), QString(QChar(0)), QString(QChar(1)), QString(QChar(0x1F)), QString(QChar(0x7F)),
        QString(QChar(0x80)), QString(QChar(0x7FF)), QString(QChar(0x800)), QStringLiteral("€"),
        QString(QChar(0xD7FF)), QString(QChar(0xE000)), QString(QChar(0xFFFD)), QString(QChar(0xFFFE)),
        QString(QChar(0xFFFF))};
    const QString fillers[] = {QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
                               QStringLiteral("абвгдеёжзийклмнопрстуфхцчш"),
                               QStringLiteral("Сталь 45 ГОСТ 1050-2013 лист"), QStringLiteral("aЖbЮc9 д-е.f,ё")};
    std::vector<QString> texts;
    for (const QString& filler : fillers)
        for (int size = 0; size <= 19; ++size)
            for (const QString& a : awkward)
                for (int at = 0; at <= size; ++at)
                    texts.push_back(filler.left(at) + a + filler.mid(at, size - at));
    for (int size = 0; size <= 40; ++size) {
        texts.push_back(QString(size, u'x'));
        texts.push_back(QString(size, u'Ж'));
        texts.push_back(QString(size, u'&'));
    }
    TMaterialTree tree;
    QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MaterialsTree-1.0>\n";
    // Five texts an entry, each in another attribute over the entries.
    for (size_t i = 0; i < texts.size(); i += 5) {
        QString t[5];
        for (size_t k = 0; k < 5; ++k)
            t[k] = texts[(i + k) % texts.size()];
        tree.Insert(nullptr, TMaterialAttach::LastChild, {t[0], t[1], t[2], t[3], t[4], 3, 0.8});
        expected += "  <Item TL=\"" + PlainAttributeText(t[0]) + "\" TU=\"" + PlainAttributeText(t[1]) + "\" TD=\"" +
                    PlainAttributeText(t[2]) + "\" TR=\"" + PlainAttributeText(t[3]) + "\" DP=\"" +
                    PlainAttributeText(t[4]) + "\" H=\"3\" W=\"0.8\" />\n";
    }
    expected += "</MaterialsTree-1.0>\n";
    const QByteArray bytes = MaterialsToXml(tree);
    ASSERT_EQ(bytes.size(), expected.size());
    // The first text that differs, to read the failure by.
    qsizetype line = 0, from = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != expected[i]) {
            const qsizetype to = expected.indexOf('\n', i);
            FAIL() << "line " << line << ": " << expected.mid(from, to - from).toStdString() << "\nwritten: "
                   << bytes.mid(from, bytes.indexOf('\n', i) - from).toStdString();
        }
        if (bytes[i] == '\n') {
            ++line;
            from = i + 1;
        }
    }
    // The save writes the same bytes through its own pieces.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Materials.xml"));
    QString error;
    ASSERT_TRUE(SaveMaterials(path, tree, &error)) << error.toStdString();
    EXPECT_EQ(testsupport::Read(path), expected);
}

// What the save puts on disk is the library's bytes, whatever the size of the tree.
TEST(MaterialsFile, SavedFileHoldsExactlyTheLibrarysBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Materials.xml"));
    TMaterialTree chain;
    TMaterialItem* parent = nullptr;
    for (int i = 0; i < 100; ++i)
        parent = chain.Insert(parent, TMaterialAttach::LastChild, {QString::number(i)});
    // A large library with one chain too deep for indentation in its last group.
    TMaterialTree deepInParts = Library(100, 97);
    parent = deepInParts.Root()->Child(99);
    for (int i = 0; i < 70; ++i)
        parent = deepInParts.Insert(parent, TMaterialAttach::LastChild, {QString::number(i)});
    struct Case {
        const char* what;
        TMaterialTree tree;
    } cases[] = {{"empty", TMaterialTree()},
                 {"one group", Library(1, 97)},
                 {"one large group", Library(1, 6000)},
                 {"many groups", Library(100, 97)},
                 {"deep", std::move(chain)},
                 {"many groups, one of them deep", std::move(deepInParts)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        ASSERT_TRUE(SaveMaterials(path, c.tree, &error)) << error.toStdString();
        EXPECT_EQ(testsupport::Read(path), MaterialsToXml(c.tree));
    }
}

// A library read to be saved keeps what it will write of each entry; whatever is done to the tree after,
// the save writes what a tree read only to be shown writes after the same edits, at a second save too.
TEST(MaterialsFile, EveryEditSinceReadingIsSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Materials.xml"));
    const QByteArray read = Doc("<Item TL=\"Круг\" TU=\"20 &amp; &lt;b&gt;\" TD=\"Сталь 45\" DP=\"a&#9;b\" H=\"2\">"
                                "<Item TL=\"😀 Ст3\" /></Item>"
                                "<Item TL=\"Лист\" TU=\"2\" TD=\"08кп\" TR=\"x\" />");
    using Edit = void (*)(TMaterialTree&);
    const struct {
        const char* what;
        Edit edit;
    } cases[] = {
        {"nothing", [](TMaterialTree&) {}},
        {"a text replaced", [](TMaterialTree& t) { t.First()->Data.ATLeft = QStringLiteral("Шестигранник"); }},
        {"a text changed where it stands", [](TMaterialTree& t) { t.First()->Data.ATUp[0] = u'3'; }},
        {"a text changed through its data", [](TMaterialTree& t) { t.First()->Data.ATDown.data()[0] = u'Ж'; }},
        {"a text grown", [](TMaterialTree& t) { t.First()->Data.AComment += u'&'; }},
        {"a text shortened", [](TMaterialTree& t) { t.First()->Data.ATLeft.chop(1); }},
        {"a text emptied", [](TMaterialTree& t) { t.First()->Data.ATDown.clear(); }},
        {"an empty text filled", [](TMaterialTree& t) { t.First()->Data.ATRight = QStringLiteral("\"x\""); }},
        {"a text made anew alike",
         [](TMaterialTree& t) {
             QString& s = t.First()->Data.ATLeft;
             s = QString(s.constData(), s.size());
         }},
        {"an entry's data taken from another", [](TMaterialTree& t) { t.First()->Data = t.Root()->Child(1)->Data; }},
        {"two entries' data swapped",
         [](TMaterialTree& t) { std::swap(t.Root()->Child(0)->Data, t.Root()->Child(1)->Data); }},
        {"a number changed", [](TMaterialTree& t) { t.First()->Data.AHeight += 1; }},
        {"an entry added", [](TMaterialTree& t) { t.Insert(nullptr, TMaterialAttach::FirstChild, {"Новый"}); }},
        {"an entry moved", [](TMaterialTree& t) { t.MoveTo(t.Root()->Child(1), t.Root()->Child(0), 0); }},
        {"an entry copied", [](TMaterialTree& t) { t.CopyTo(t.Root()->Child(0), nullptr, 2); }},
        {"an entry removed", [](TMaterialTree& t) { t.Remove(t.Root()->Child(0)->Child(0)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::Write(path, read));
        TMaterialTree saved, shown;
        TMaterialsSource source;
        LoadMaterials(path, saved, &source);
        LoadMaterials(path, shown);
        for (int turn = 0; turn < 2; ++turn) {
            c.edit(saved);
            c.edit(shown);
            QString error;
            ASSERT_TRUE(SaveMaterials(path, saved, &error, &source)) << error.toStdString();
            EXPECT_EQ(testsupport::Read(path), MaterialsToXml(shown)) << turn;
        }
    }
}

TEST(MaterialsFile, ElementNamesAreNotComparedAndOnlyElementsAreEntries)
{
    const TMaterialTree tree = Read(QByteArray("<Anything><!-- note --><Group TL=\"Стали\">text<Item TL=\"Ст3\"/>"
                                               "<Other TL=\"Ст5\"><?pi x?></Other></Group><![CDATA[x]]></Anything>"));
    ASSERT_EQ(tree.TopCount(), 1);
    EXPECT_EQ(tree.First()->Data.ATLeft, QStringLiteral("Стали"));
    ASSERT_EQ(tree.First()->ChildCount(), 2);
    EXPECT_EQ(tree.First()->Child(1)->Data.ATLeft, QStringLiteral("Ст5"));
    // A group of two materials counts two.
    EXPECT_EQ(tree.LeafCount(), 2);
    EXPECT_EQ(tree.NodeCount(), 3);
}

TEST(MaterialsFile, BadXmlNamesTheParsersPlace)
{
    struct Case {
        const char* bytes;
        const char* place;
    } cases[] = {
        {"", "строка 1, позиция 1"},           {"<a>\n  <Item TL=\"x\">\n</a>", "строка 3"},
        {"<a><Item TL=\"x></a>", "строка 1"},  {"<a></a><b/>", "строка 1, позиция 8"},
        {"<a/>\n<b/>", "строка 2, позиция 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        TMaterialTree tree;
        tree.Insert(nullptr, TMaterialAttach::LastChild, {});
        QString error;
        EXPECT_FALSE(MaterialsFromXml(QByteArray(c.bytes), tree, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.place))) << error.toStdString();
        EXPECT_TRUE(tree.IsEmpty());
    }
}

TEST(MaterialsFile, DeepNestingAndLargeFilesNeedNoRecursion)
{
    constexpr int depth = 10000;
    TMaterialTree tree;
    TMaterialItem* parent = nullptr;
    for (int i = 0; i < depth; ++i)
        parent = tree.Insert(parent, TMaterialAttach::LastChild, {QString::number(i), {}, {}, {}, {}, 3, 1});
    const QByteArray bytes = MaterialsToXml(tree);
    const TMaterialTree back = Read(bytes);
    EXPECT_EQ(back.NodeCount(), depth);
    EXPECT_EQ(back.LeafCount(), 1);
    EXPECT_EQ(MaterialsToXml(back), bytes);
    // A copy of the deep chain and the removal of all of it.
    TMaterialTree copy;
    copy.CopyTo(back.First(), nullptr, 0);
    EXPECT_EQ(copy.NodeCount(), depth);
    copy.Remove(copy.First());
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(MaterialsFile, LoadingFiles)
{
    QTemporaryDir dir;
    TMaterialTree tree;
    tree.Insert(nullptr, TMaterialAttach::LastChild, {"stale"});
    // A missing file is an empty library.
    LoadMaterials(dir.filePath(QStringLiteral("Materials.xml")), tree);
    EXPECT_TRUE(tree.IsEmpty());
    // Bad XML and a name that is no file raise an error naming the file.
    QFile bad(dir.filePath(QStringLiteral("bad.xml")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<a>\n<b></a>");
    bad.close();
    for (const QString& name : {bad.fileName(), dir.path()}) {
        try {
            LoadMaterials(name, tree);
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const automation::Exception& e) {
            EXPECT_TRUE(e.Message().contains(name)) << e.Message().toStdString();
        }
    }
    EXPECT_TRUE(tree.IsEmpty());
}

TEST(MaterialsFile, SaveCreatesOrReplacesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Materials.xml"));
    TMaterialTree tree;
    tree.Insert(nullptr, TMaterialAttach::LastChild, {"Сталь 20", {}, {}, {}, {}, 3, 1});
    for (int turn = 0; turn < 2; ++turn) {
        QString error;
        ASSERT_TRUE(SaveMaterials(path, tree, &error)) << error.toStdString();
        TMaterialTree back;
        LoadMaterials(path, back);
        EXPECT_EQ(Dump(back), Dump(tree));
        tree.Insert(nullptr, TMaterialAttach::LastChild, {"Сталь 30", "в", "н", {}, {}, 2, 0.5});
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Materials.xml")});
    // A folder that is not there: the reason, no file.
    QString error;
    EXPECT_FALSE(SaveMaterials(dir.filePath(QStringLiteral("no/Materials.xml")), tree, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(MaterialsFile, FailedSaveKeepsTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Materials.xml"));
    TMaterialTree tree;
    tree.Insert(nullptr, TMaterialAttach::LastChild, {"old", {}, {}, {}, {}, 3, 1});
    ASSERT_TRUE(SaveMaterials(path, tree));
    const QByteArray old = testsupport::Read(path);

    TMaterialTree longComment;
    longComment.Insert(nullptr, TMaterialAttach::LastChild, {"new", {}, {}, {}, QString(8192, u'x'), 3, 1});
    const TMaterialTree large = Library(100, 97);
    struct Case {
        const char* what;
        const TMaterialTree& tree;
        rlim_t limit;
    } cases[] = {{"the first piece", longComment, 1024}, {"a large library written in parts", large, 700000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        bool ok = true;
        {
            testsupport::FileSizeLimit limit(c.limit);
            ok = SaveMaterials(path, c.tree, &error);
        }
        EXPECT_FALSE(ok);
        EXPECT_TRUE(error.contains(QStringLiteral("write"))) << error.toStdString();
        EXPECT_EQ(testsupport::Read(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Materials.xml")});
    }
}

TEST(MaterialsFile, DeliveredLibraryHoldsTheDefaultCountOfMaterials)
{
    QFile file(testsupport::SourceDir() + QStringLiteral("/tools/materials/Materials.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const TMaterialTree tree = Read(bytes);
    EXPECT_EQ(tree.LeafCount(), 280); // the settings' MaterialsCount before the library is first edited
    EXPECT_GT(tree.TopCount(), 3);
    int stacked = 0;
    for (const TMaterialItem* n = tree.First(); n; n = TMaterialTree::Next(n)) {
        EXPECT_FALSE(n->Data.ATLeft.trimmed().isEmpty());
        stacked += n->Data.Stacked();
    }
    EXPECT_GT(stacked, 0);
    // Written back as this library writes it, it reads the same.
    EXPECT_EQ(Dump(Read(MaterialsToXml(tree))), Dump(tree));
}

// ---- Tree operations ----

TEST(MaterialsTree, InsertMoveCopyAndRemove)
{
    TMaterialTree tree;
    TMaterialItem* steels = tree.Insert(nullptr, TMaterialAttach::LastChild, {"Стали"});
    TMaterialItem* irons = tree.Insert(nullptr, TMaterialAttach::LastChild, {"Чугуны"});
    tree.Insert(steels, TMaterialAttach::LastChild, {"Ст3"});
    tree.Insert(steels, TMaterialAttach::FirstChild, {"Ст2"});
    tree.Insert(irons, TMaterialAttach::Before, {"Бронзы"});
    tree.Insert(irons, TMaterialAttach::After, {"Пластмассы"});
    tree.Insert(nullptr, TMaterialAttach::Before, {"Алюминий"});
    auto names = [&] {
        QStringList out;
        for (const TMaterialItem* n = tree.First(); n; n = TMaterialTree::Next(n))
            out << QString(n->Depth(), u'.') + n->Data.ATLeft;
        return out.join(u' ');
    };
    EXPECT_EQ(names(), QStringLiteral("Алюминий Стали .Ст2 .Ст3 Бронзы Чугуны Пластмассы"));

    // A node cannot go into its own subtree.
    EXPECT_FALSE(tree.MoveTo(steels, steels->Child(0), 0));
    EXPECT_FALSE(tree.MoveTo(steels, steels, 0));
    // Moving down within the same parent counts rows before the move.
    EXPECT_TRUE(tree.MoveTo(steels, nullptr, 4));
    EXPECT_EQ(names(), QStringLiteral("Алюминий Бронзы Чугуны Стали .Ст2 .Ст3 Пластмассы"));
    EXPECT_TRUE(tree.MoveTo(steels->Child(1), irons, 0));
    EXPECT_EQ(names(), QStringLiteral("Алюминий Бронзы Чугуны .Ст3 Стали .Ст2 Пластмассы"));

    // A copy is independent of its source and keeps every node's own data.
    TMaterialItem* copy = tree.CopyTo(steels, nullptr, 0);
    copy->Data.ATLeft = QStringLiteral("Копия");
    EXPECT_EQ(names(), QStringLiteral("Копия .Ст2 Алюминий Бронзы Чугуны .Ст3 Стали .Ст2 Пластмассы"));
    // A copy into the node's own subtree copies what was there before.
    tree.CopyTo(steels, steels, 1);
    EXPECT_EQ(names(), QStringLiteral("Копия .Ст2 Алюминий Бронзы Чугуны .Ст3 Стали .Ст2 .Стали ..Ст2 Пластмассы"));

    tree.Remove(steels);
    EXPECT_EQ(names(), QStringLiteral("Копия .Ст2 Алюминий Бронзы Чугуны .Ст3 Пластмассы"));
    EXPECT_EQ(tree.LeafCount(), 5);
    for (int i = 0; i < tree.TopCount(); ++i)
        EXPECT_EQ(tree.Root()->Child(i)->Index(), i);
}

// ---- Search ----

TEST(MaterialsSearch, ContainmentAndTypos)
{
    const TMaterialNode node{"Круг", "В 20 ГОСТ 2590-2006", "Сталь 45 ГОСТ 1050-2013", "", ""};
    const TMaterialNode plain{"Полиамид 610 литьевой", "", "", ""};
    struct Case {
        const char* pattern;
        const TMaterialNode* node;
        bool typos;
        bool match;
    } cases[] = {
        {"кру", &node, true, true},                      // under four characters: containment, any case
        {"кУг", &node, true, false},                     // ... and nothing else
        {"сталь 45", &node, false, true},                // containment with the box on
        {"Полиамид 61О литьевой", &plain, true, true},   // distance 1 of 21 characters (D 4)
        {"Полиамид 61О литьевой", &plain, false, false}, // with the box on only containment counts
        {"Полиамид 620 лит", &plain, true, false},       // contains nothing and the whole part is far
        {"Круглый", &node, true, false},                 // 7 characters: D 1, distance 3
        {"Полиамидд", &plain, true, false},              // a part much longer is far by distance
        {"Пaлиамид 610 литьевой", &plain, true, true},   // one letter differs
        {"Палеамид 610 литьевой", &plain, true, true},   // two letters: 21 characters allow 3
        {"ПАЛЕАМИД 610 ЛИТЬЕВОЙ", &plain, true, false},  // the distance test minds the case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(MaterialMatches(*c.node, QString::fromUtf8(c.pattern), c.typos), c.match);
    }
    // Eight to twelve characters allow one letter.
    const TMaterialNode steel{"Сталь 40Х13", "", "", ""};
    EXPECT_EQ(MaterialDistanceLimit(QStringLiteral("Сталь 40Х12").size()), 2);
    EXPECT_TRUE(MaterialMatches(steel, QStringLiteral("Сталь 40Х12"), true));
    EXPECT_FALSE(MaterialMatches(steel, QStringLiteral("Сталь 41Х12"), true));
    EXPECT_FALSE(MaterialMatches(steel, QStringLiteral("Сталь 40Х12"), false));
    // The limits.
    const std::pair<int, int> limits[] = {{3, 1}, {4, 1}, {7, 1}, {8, 2}, {12, 2}, {13, 3}, {17, 3}, {18, 4}};
    for (const auto& [length, limit] : limits)
        EXPECT_EQ(MaterialDistanceLimit(length), limit) << length;
}

TEST(MaterialsSearch, FindWalksInTreeOrderFromTheStart)
{
    TMaterialTree tree;
    TMaterialItem* g = tree.Insert(nullptr, TMaterialAttach::LastChild, {"Стали"});
    TMaterialItem* a = tree.Insert(g, TMaterialAttach::LastChild, {"Сталь 10"});
    TMaterialItem* b = tree.Insert(g, TMaterialAttach::LastChild, {"Сталь 20"});
    TMaterialItem* c = tree.Insert(nullptr, TMaterialAttach::LastChild, {"Лист", "Б-ПН-2", "Сталь 10"});
    EXPECT_EQ(FindMaterial(tree.First(), QStringLiteral("сталь 10"), false), a);
    EXPECT_EQ(FindMaterial(TMaterialTree::Next(a), QStringLiteral("сталь 10"), false), c);
    EXPECT_EQ(FindMaterial(TMaterialTree::Next(c), QStringLiteral("сталь 10"), false), nullptr);
    EXPECT_EQ(FindMaterial(TMaterialTree::Next(a), QStringLiteral("Сталь 30"), true), b);
}

TEST(MaterialsSearch, BestMatchOnOpening)
{
    TMaterialTree tree;
    TMaterialItem* g = tree.Insert(nullptr, TMaterialAttach::LastChild, {"Стали"});
    TMaterialItem* round10 =
        tree.Insert(g, TMaterialAttach::LastChild, {"Круг", "В 10 ГОСТ 2590-2006", "Сталь 45 ГОСТ 1050-2013"});
    TMaterialItem* round =
        tree.Insert(g, TMaterialAttach::LastChild, {"Круг", "В 20 ГОСТ 2590-2006", "Сталь 45 ГОСТ 1050-2013"});
    TMaterialItem* ab = tree.Insert(nullptr, TMaterialAttach::LastChild, {"АБС"});
    struct Case {
        const char *left, *up, *down, *right;
        TMaterialItem* found;
    } cases[] = {
        {"", "", "", "", nullptr},
        {" Круг ", "В 20 ГОСТ 2590-2006", "Сталь 45 ГОСТ 1050-2013 ", "", round}, // trimmed parts
        {"Круг", "В 22 ГОСТ 2590-2006", "Сталь 45 ГОСТ 1050-2013", "", round},    // the closest of those close enough
        {"Круг", "В 11 ГОСТ 2590-2006", "Сталь 45 ГОСТ 1050-2013", "", round10},
        {"Круг", "В 22 ГОСТ 2590-1988", "Сталь 40Х ГОСТ 4543-2016", "", nullptr}, // too far
        {"абс", "", "", "", ab}, // a short designation: contained, any case
        {"ст", "", "", "", g},   // ... the first node in tree order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        EXPECT_EQ(BestMaterialMatch(tree, QString::fromUtf8(c.left), QString::fromUtf8(c.up), QString::fromUtf8(c.down),
                                    QString::fromUtf8(c.right)),
                  c.found);
    }
}

// ---- MText ----

TEST(MaterialsMText, Designations)
{
    struct Case {
        const char *left, *up, *down, *right;
        int stack;
        const char* mtext;
    } cases[] = {
        {"", "", "", "", 1, ""},
        {"Сталь 45 ГОСТ 1050-2013", "", "", "", 1, "Сталь 45 ГОСТ 1050-2013"},
        {"Л", "", "", "П", 0, "ЛП"},
        {"Круг", "В 20", "", "", 1, "\\A1;Круг\\SВ 20/;"},
        {"Круг", "В 20", "Сталь 45", "", 0, "\\A1;Круг\\SВ 20^Сталь 45;"},
        {"Круг", "В 20", "Сталь 45", "", 1, "\\A1;Круг\\SВ 20/Сталь 45;"},
        {"Круг", "В 20", "Сталь 45", "", 2, "\\A1;Круг\\SВ 20#Сталь 45;"},
        {"Круг", "В 20", "Сталь 45", " ТУ", 7, "\\A1;Круг\\SВ 20/Сталь 45; ТУ"},
        {"", "", "Н", "", 0, "\\A1;\\S^Н;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildMaterialMText(QString::fromUtf8(c.left), QString::fromUtf8(c.up), QString::fromUtf8(c.down),
                                     QString::fromUtf8(c.right), std::uint8_t(c.stack)),
                  QString::fromUtf8(c.mtext))
            << c.mtext;
}

} // namespace
