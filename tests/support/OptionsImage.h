#pragma once

#include "core/IniFile.h"
#include "core/VeldorOptions.h"

#include <QByteArray>
#include <QString>

namespace testsupport {

// The whole tree as the file would hold it: two trees are equal when they write the same bytes.
inline QByteArray OptionsImage(const TOption& opt)
{
    TIniFile ini(QString{});
    opt.SaveToIni(ini, QString());
    return ini.ToBytes();
}

} // namespace testsupport
