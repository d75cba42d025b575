// Reads any bytes as the options file: the file itself, the option tree loaded from it and written
// back (no larger than the file allows), and the line-type name map. Nothing may crash, hang or read
// out of bounds.
#include "core/IniFile.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "forms/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString IniPath()
{
    const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return QStringLiteral("%1/options_fuzz_%2.ini").arg(dir).arg(QCoreApplication::applicationPid());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Reports of unreadable values are answered, never shown.
    forms::SetMessageResponder([](const forms::MessageRecord&) { return forms::IDOK; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QString path = IniPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(Data), qint64(Size));
    }
    const TIniFile ini(path);
    for (const QString& section : ini.ReadSections()) {
        (void)ini.ReadSectionValues(section);
        for (const QString& key : ini.ReadSection(section)) {
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadBool(section, key, false);
        }
    }
    // The tree as a command form loads it, and as it would be written back (in memory: no save here).
    // Never freed: freeing a tree saves it. Each input starts from the defaults.
    static TVeldorOpt* const defaults = new TVeldorOpt(QString());
    static TVeldorOpt* const tree = new TVeldorOpt(QString());
    defaults->AssignTo(*tree);
    QStringList unreadable;
    tree->LoadFromIni(ini, QString(), &unreadable);
    TIniFile image{QString()};
    tree->SaveToIni(image, QString());
    // Lists and tables hold no more than the file does (and a few missing items each): a damaged count
    // or a far index must not blow the tree up.
    static const qsizetype defaultSize = [] {
        TIniFile d{QString()};
        defaults->SaveToIni(d, QString());
        return d.ToBytes().size();
    }();
    if (image.ToBytes().size() > defaultSize + 32 * qsizetype(Size) + 65536)
        std::abort();
    // The line-type name map reads its section the same way.
    static TLineTypesMap* map = new TLineTypesMap;
    map->Load(path, QStringLiteral("LineTypes"));
    (void)map->GetLineTypeIndex(QStringLiteral("CENTER"));
    QFile::remove(path);
    forms::ClearMessageLog();
    return 0;
}
