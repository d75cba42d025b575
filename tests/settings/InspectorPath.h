#pragma once
// Rows of an inspector walk found by the captions from the top ("Выноски/Текст/Высота").

#include "Inspector/KroObjectInspectorTypes.h"

#include <QStringList>

namespace testsupport {

// Walks from the first row; null when no row has that path. The record lives until the next walk.
inline PKroObjectInspectorPropertyInfo FindRow(TKroObjectInspectorObjectInfo& Walker, const QString& Path)
{
    const QStringList parts = Path.split(u'/');
    QStringList stack;
    for (int i = 0; PKroObjectInspectorPropertyInfo info = Walker.PropertyInfo(i); ++i) {
        stack.resize(info->Level);
        stack << info->Caption;
        if (stack == parts)
            return info;
    }
    return nullptr;
}

} // namespace testsupport
