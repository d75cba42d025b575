#pragma once
// Selection sets of a document: named sets of entities filled on screen (scripted picks, windows or
// all) through an optional filter of DXF group codes.

#include "host/Entity.h"

#include <QRegularExpression>

#include <unordered_set>

namespace host {

class Document;

class SelectionSet final : public HostObject {
public:
    SelectionSet(Document* doc, QString name) : doc_(doc), name_(std::move(name)) {}
    const QString& Name() const { return name_; }
    const std::vector<Ptr<Entity>>& Items() const { return items_; }
    void Add(Entity* e); // once only, in pick order
    void Detach()
    {
        doc_ = nullptr;
        items_.clear();
        members_.clear();
    }

protected:
    const MemberTable& Members() const override;
    Variant InvokeMember(DISPID id, std::uint16_t flags, const Args& args) override;

private:
    Document* doc_;
    QString name_;
    std::vector<Ptr<Entity>> items_;
    // The items, for telling a new one from them; empty while no item has been added to what a first pass
    // over a block took (see Add).
    std::unordered_set<const Entity*> members_;
};

class SelectionSets final : public HostObject {
public:
    explicit SelectionSets(Document* doc) : doc_(doc) {}
    void Remove(SelectionSet* set);
    void Clear();

protected:
    const MemberTable& Members() const override;
    Variant InvokeMember(DISPID id, std::uint16_t flags, const Args& args) override;

private:
    Document* doc_;
    std::vector<Ptr<SelectionSet>> sets_;
};

// A selection filter of group codes and values, as SelectOnScreen takes it; "<or", "<and", "<not"
// and "<xor" groups (-4) nest; names compare without case and with * and ? wildcards.
class SelectionFilter {
public:
    SelectionFilter() = default;
    SelectionFilter(const Variant& types, const Variant& values); // raises on malformed arrays
    bool Accepts(const Entity& e) const;
    bool Empty() const { return items_.empty(); }

private:
    struct Item {
        int code;
        Variant value;
        QStringList names;                      // a text value's alternatives ("LINE,ARC")
        std::vector<QRegularExpression> masks;  // and those with wildcards
    };
    static bool NameMatches(const Item& item, QStringView name);
    bool Match(const Entity& e, std::size_t& i) const;
    bool Test(const Entity& e, const Item& item) const;
    std::vector<Item> items_;
};

// The entity of the active space nearest the point within PickAperture; nullptr when none.
Entity* PickEntity(Document& doc, const Point3& p);

} // namespace host
