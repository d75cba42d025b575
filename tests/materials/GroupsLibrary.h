#pragma once
// The library two users start from in the tests of saving over each other: Стали (Ст3, Ст5), Чугуны
// (СЧ20, ВЧ50) and Бронзы (БрАЖ); and its entries found by name.

#include "settings/MaterialsLibrary.h"

#include <QStringList>

#include <initializer_list>
#include <utility>

namespace materialstest {

// The first entry named so in tree order; the root for an empty name.
inline TMaterialItem* Find(TMaterialTree& tree, const QString& name)
{
    if (name.isEmpty())
        return tree.Root();
    for (TMaterialItem* n = tree.First(); n; n = TMaterialTree::Next(n))
        if (n->Data.ATLeft == name)
            return n;
    return nullptr;
}

inline TMaterialTree Groups()
{
    TMaterialTree tree;
    for (const auto& [group, materials] : std::initializer_list<std::pair<const char*, QStringList>>{
             {"Стали", {QStringLiteral("Ст3"), QStringLiteral("Ст5")}},
             {"Чугуны", {QStringLiteral("СЧ20"), QStringLiteral("ВЧ50")}},
             {"Бронзы", {QStringLiteral("БрАЖ")}}}) {
        TMaterialItem* g = tree.Insert(nullptr, TMaterialAttach::LastChild, {QString::fromUtf8(group)});
        for (const QString& m : materials)
            tree.Insert(g, TMaterialAttach::LastChild, {m, {}, {}, {}, {}, 5, 0.8});
    }
    return tree;
}

} // namespace materialstest
