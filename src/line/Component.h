#pragma once

#include <vector>

// Windows place components on themselves; a component can find its siblings and is told
// when one is added to or removed from the same owner. That is how a line device finds
// the first free serial port, status display and call log, and how a link to a removed
// component is cleared. The owner only lists its components; each one is a member of
// its window and removes itself when it is destroyed.
namespace tollvane::line {

class TApdComponent;

class TComponentOwner {
public:
    TComponentOwner() = default;
    TComponentOwner(const TComponentOwner &) = delete;
    TComponentOwner &operator=(const TComponentOwner &) = delete;
    virtual ~TComponentOwner();

    // In the order they were inserted.
    const std::vector<TApdComponent *> &Components() const { return m_components; }

    // The first component of type T that `accept` takes: the owner's own components in
    // order, each followed by the components it owns itself (depth first).
    template <typename T, typename Pred> T *FindFirst(Pred accept) const;

private:
    friend class TApdComponent;
    void Insert(TApdComponent *component);
    void Remove(TApdComponent *component);

    std::vector<TApdComponent *> m_components;
};

class TApdComponent {
public:
    enum class TOperation { opInsert, opRemove };

    explicit TApdComponent(TComponentOwner *owner);
    TApdComponent(const TApdComponent &) = delete;
    TApdComponent &operator=(const TApdComponent &) = delete;
    virtual ~TApdComponent();

    TComponentOwner *Owner() const { return m_owner; }

    // A component that owns components of its own (a frame, a panel) returns them here.
    virtual const TComponentOwner *OwnedComponents() const { return nullptr; }

protected:
    // C++ gives no virtual dispatch during construction, so a sibling that reacts to
    // an insertion must see a fully built object: each class whose fields siblings touch
    // calls this at the end of its constructor (calling it twice does nothing).
    void InsertIntoOwner();
    // The same at the start of a destructor, so siblings still see an intact object.
    void RemoveFromOwner();

    // Another component of the same owner was inserted or is being removed.
    virtual void Notification(TApdComponent *component, TOperation operation);

private:
    friend class TComponentOwner;
    TComponentOwner *m_owner;
    bool m_inserted = false;
};

template <typename T, typename Pred> T *TComponentOwner::FindFirst(Pred accept) const
{
    for (TApdComponent *c : m_components) {
        if (auto *hit = dynamic_cast<T *>(c); hit && accept(hit))
            return hit;
        if (const TComponentOwner *inner = c->OwnedComponents())
            if (T *hit = inner->FindFirst<T>(accept))
                return hit;
    }
    return nullptr;
}

} // namespace tollvane::line
