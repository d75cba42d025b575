// Reads any bytes as a LIN file, as both readers take it: the library's line-type list (from the
// support folders at connection) and the host's Linetypes.Load, over the one shared decoding.
// Nothing may crash, hang or read out of bounds, and the line-type list holds what ReadLin reads.
#include "automation/TextFiles.h"
#include "core/MainImpl.h"
#include "core/ulxAcadIntf.h"
#include "host/Host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

automation::Variant App;
QString Folder;

} // namespace

// One connected host whose only support folder holds the LIN file under test.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    Folder = QStringLiteral("%1/lin_fuzz_%2").arg(base).arg(QCoreApplication::applicationPid());
    QDir().mkpath(Folder);
    App = automation::Variant(host::CreateApplication());
    App.Get(u"Preferences").Get(u"Files").Put(u"SupportPath", Folder);
    std::int32_t out = -1;
    automation::MakePtr<TMain>()->SetOwner(App, &out);
    std::atexit([] { QDir(Folder).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const auto read = textfiles::ReadLin(bytes);
    // The file and a copy of it, which is read first and gives every line type.
    for (const char* name : {"/fuzz.lin", "/copy.lin"}) {
        QFile file(Folder + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    if (AcLineTypes) {
        AcLineTypes->EnumLineTypes();
        QStringList expected, got;
        QSet<QString> seen;
        for (const textfiles::LinDefinition& d : read.value_or(std::vector<textfiles::LinDefinition>{}))
            if (!seen.contains(FoldedText(d.name))) {
                seen.insert(FoldedText(d.name));
                expected << d.name + u'|' + d.description;
            }
        for (int i = 0; i < AcLineTypes->Count(); ++i) {
            const TAcLineType& t = AcLineTypes->GetLineType(i);
            got << t.Name() + u'|' + t.Description();
            if (t.Index() != 0)
                std::abort();
        }
        if (got != expected || AcLineTypes->Files().size() != (read ? 2u : 0u))
            std::abort();
        QString file;
        for (int i = 0; i < AcLineTypes->Count(); ++i)
            (void)AcLineTypes->GetLineTypeName(AcLineTypes->GetLineType(i).Name(), file);
    }
    const automation::Variant doc = App.Get(u"Documents").Call(u"Add");
    try {
        doc.Get(u"Linetypes").Call(u"Load", u"*", u"fuzz.lin");
    } catch (const automation::Exception&) {
    }
    doc.Call(u"Close");
    host::ClearTranscript();
    return 0;
}
