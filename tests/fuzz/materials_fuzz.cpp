// Reads any bytes as the materials library (decoded from the encoding they declare, or refused), writes
// the tree and reads it again: the two trees are equal (the same shape, the same texts, numbers the same
// once written), and writing the second gives the same bytes. A tree read from bytes that were UTF-8
// keeps their text: no character of it is replaced. The tree is searched as the dialog searches it
// (by containment and with typos, from any entry, and for the best match of a designation), saved to a
// file, which holds exactly the bytes written, and loaded again; then saved by a user who read the
// input's bytes and added an entry, which is added to the file another save wrote meanwhile (the same
// entries written anew). No text read holds a character XML 1.0 cannot. Nothing may crash, hang or read
// out of bounds.
#include "core/VeldorOptions.h"
#include "settings/MaterialsLibrary.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool Same(const TMaterialNode& A, const TMaterialNode& B)
{
    return A.ATLeft == B.ATLeft && A.ATUp == B.ATUp && A.ATDown == B.ATDown && A.ATRight == B.ATRight &&
           A.AComment == B.AComment && FloatToIniText(A.AHeight) == FloatToIniText(B.AHeight) &&
           FloatToIniText(A.AWidth) == FloatToIniText(B.AWidth);
}

QString LibraryPath()
{
    const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return QStringLiteral("%1/materials_fuzz_%2.xml").arg(dir).arg(QCoreApplication::applicationPid());
}

// The texts of the tree, for a search pattern taken from them.
QString SomeText(const TMaterialTree& Tree, std::size_t Pick)
{
    std::size_t i = 0;
    for (const TMaterialItem* n = Tree.First(); n; n = TMaterialTree::Next(n), ++i)
        if (i == Pick)
            return n->Data.ATLeft.mid(1, 9);
    return QStringLiteral("сталь");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TMaterialTree first;
    if (!MaterialsFromXml(bytes, first))
        return 0;
    // No value holds a character XML 1.0 cannot (so none is cut at a character 0), and bytes that were
    // UTF-8 throughout (with no replacement character of their own) lose no character to a replacement.
    static const QRegularExpression replacementReference(QStringLiteral("&#(x0*[fF][fF][fF][dD]|0*65533);"));
    const bool plain = !QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter) &&
                       !QString::fromUtf8(bytes).contains(replacementReference);
    for (const TMaterialItem* n = first.First(); n; n = TMaterialTree::Next(n))
        for (const QString* part :
             {&n->Data.ATLeft, &n->Data.ATUp, &n->Data.ATDown, &n->Data.ATRight, &n->Data.AComment})
            if (KeepXmlChars(*part) != *part || (plain && part->contains(QChar::ReplacementCharacter)))
                std::abort();
    const QByteArray written = MaterialsToXml(first);
    TMaterialTree second;
    if (!MaterialsFromXml(written, second))
        std::abort();
    const TMaterialItem *a = first.First(), *b = second.First();
    for (; a && b; a = TMaterialTree::Next(a), b = TMaterialTree::Next(b))
        if (a->Depth() != b->Depth() || a->ChildCount() != b->ChildCount() || !Same(a->Data, b->Data))
            std::abort();
    if (a || b || MaterialsToXml(second) != written)
        std::abort();
    first.LeafCount();
    if (first.Levels() < (first.IsEmpty() ? 0 : 1))
        std::abort();

    // Searched as the dialog searches: every match lies at or after where the search starts.
    const QString pattern = SomeText(first, Size % 7);
    for (const bool typos : {false, true}) {
        TMaterialItem* from = first.First();
        for (int steps = 0; from && steps < 64; ++steps) {
            TMaterialItem* found = FindMaterial(from, pattern, typos);
            if (found && !MaterialMatches(found->Data, pattern, typos))
                std::abort();
            from = found ? TMaterialTree::Next(found) : nullptr;
        }
    }
    if (const TMaterialItem* n = first.First())
        (void)BestMaterialMatch(first, n->Data.ATLeft, n->Data.ATUp, pattern, n->Data.ATRight);

    // Saved and loaded again as the dialog does.
    const QString path = LibraryPath();
    if (!SaveMaterials(path, first))
        std::abort();
    QFile saved(path);
    if (!saved.open(QIODevice::ReadOnly) || saved.readAll() != written)
        std::abort();
    saved.close();
    TMaterialTree loaded;
    LoadMaterials(path, loaded);
    if (MaterialsToXml(loaded) != written)
        std::abort();
    // Saved again by a user who read the input's bytes and added an entry at the end, after another
    // user's save wrote the same entries anew: the entry is added to them, at any depth.
    {
        QFile input(path);
        if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate) || input.write(bytes) != bytes.size())
            std::abort();
    }
    TMaterialsSource source;
    TMaterialTree mine;
    LoadMaterials(path, mine, &source);
    if (!SaveMaterials(path, first))
        std::abort();
    mine.Insert(nullptr, TMaterialAttach::LastChild, {QStringLiteral("добавлено")});
    if (!SaveMaterials(path, mine, nullptr, &source))
        std::abort();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray now = file.readAll();
    if (now != source.Bytes || now != MaterialsToXml(mine))
        std::abort();
    QFile::remove(path);
    return 0;
}
