#pragma once
// Values by name without regard to case, as the host compares names (Cyrillic included). A name is
// case-folded once, when it is stored. A lookup by an ASCII name, the usual case, folds it unit by unit
// as it hashes and compares it and builds no string; any other name is folded whole first. The last
// lookup is remembered, so that asking for the same name again costs one comparison.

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
        // The same name is asked for again and again (an entity's layer on every change it takes): the
        // last answer stands for that very spelling until the map changes.
        if (memo_.Holds(name))
            return memo_.value;
        const auto it = Lookup(name);
        V* const found = it == map_.end() ? nullptr : &it->second;
        memo_.Keep(name, found);
        return found;
    }
    const V* Find(QStringView name) const { return const_cast<FoldedNameMap*>(this)->Find(name); }
    void Set(QStringView name, V value)
    {
        memo_.valid = false;
        map_.insert_or_assign(name.toString().toCaseFolded(), std::move(value));
    }
    void Remove(QStringView name)
    {
        memo_.valid = false;
        if (const auto it = Lookup(name); it != map_.end())
            map_.erase(it);
    }

private:
    // The last name looked up, as spelled, and what it found. A copied or moved map starts without
    // one: its value would point into the other map.
    struct Memo {
        Memo() = default;
        Memo(const Memo&) {}
        Memo& operator=(const Memo&)
        {
            valid = false;
            return *this;
        }
        // Compared here, unit by unit: names are short, and most often the same.
        bool Holds(QStringView n) const
        {
            if (!valid || n.size() != name.size())
                return false;
            const QChar* kept = name.constData();
            for (qsizetype i = 0; i < n.size(); ++i)
                if (n[i] != kept[i])
                    return false;
            return true;
        }
        // The name's buffer is reused: a lookup of another name allocates nothing once it has grown.
        void Keep(QStringView n, V* v)
        {
            name.resize(0);
            name.append(n);
            value = v;
            valid = true;
        }
        QString name;
        V* value = nullptr;
        bool valid = false;
    };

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
    Memo memo_;
};

} // namespace host
