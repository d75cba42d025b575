#pragma once
// Values by name without regard to case, as the host compares names (Cyrillic included). A name is
// case-folded once, when it is stored. A lookup by an ASCII name, the usual case, folds it unit by unit
// as it hashes and compares it and builds no string; any other name is folded whole first.

#include "automation/CaseFold.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace host {

template <class V> class FoldedNameMap {
public:
    V* Find(QStringView name)
    {
        const auto it = Lookup(name);
        return it == map_.end() ? nullptr : &it->second;
    }
    const V* Find(QStringView name) const { return const_cast<FoldedNameMap*>(this)->Find(name); }
    void Set(QStringView name, V value) { map_.insert_or_assign(name.toString().toCaseFolded(), std::move(value)); }
    void Remove(QStringView name)
    {
        if (const auto it = Lookup(name); it != map_.end())
            map_.erase(it);
    }

private:
    // A name of ASCII units, read folded.
    struct Ascii {
        QStringView name;
    };
    static bool IsAscii(QStringView name)
    {
        for (QChar c : name)
            if (c.unicode() >= 128)
                return false;
        return true;
    }
    struct Hash {
        using is_transparent = void;
        static std::size_t Mix(std::size_t h, char16_t c) { return (h ^ c) * 0x100000001b3ull; }
        std::size_t operator()(const QString& folded) const
        {
            std::size_t h = 0xcbf29ce484222325ull;
            for (QChar c : folded)
                h = Mix(h, c.unicode());
            return h;
        }
        std::size_t operator()(Ascii a) const
        {
            std::size_t h = 0xcbf29ce484222325ull;
            for (QChar c : a.name)
                h = Mix(h, automation::FoldAscii(c.unicode()));
            return h;
        }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(const QString& a, const QString& b) const { return a == b; }
        bool operator()(Ascii a, const QString& folded) const
        {
            if (a.name.size() != folded.size())
                return false;
            for (qsizetype i = 0; i < folded.size(); ++i)
                if (automation::FoldAscii(a.name[i].unicode()) != folded[i].unicode())
                    return false;
            return true;
        }
        bool operator()(const QString& folded, Ascii a) const { return (*this)(a, folded); }
    };
    using Map = std::unordered_map<QString, V, Hash, Equal>;
    typename Map::iterator Lookup(QStringView name)
    {
        return IsAscii(name) ? map_.find(Ascii{name}) : map_.find(name.toString().toCaseFolded());
    }

    Map map_;
};

} // namespace host
