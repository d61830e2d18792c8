#include "line/Component.h"

#include <algorithm>

namespace tollvane::line {

TComponentOwner::~TComponentOwner()
{
    // Components outliving their owner keep working, unowned.
    for (TApdComponent *c : m_components)
        c->m_owner = nullptr;
}

void TComponentOwner::Insert(TApdComponent *component)
{
    m_components.push_back(component);
    const std::vector<TApdComponent *> others = m_components;
    for (TApdComponent *c : others)
        if (c != component)
            c->Notification(component, TApdComponent::TOperation::opInsert);
}

void TComponentOwner::Remove(TApdComponent *component)
{
    m_components.erase(std::remove(m_components.begin(), m_components.end(), component), m_components.end());
    const std::vector<TApdComponent *> others = m_components;
    for (TApdComponent *c : others)
        c->Notification(component, TApdComponent::TOperation::opRemove);
}

TApdComponent::TApdComponent(TComponentOwner *owner) : m_owner(owner) {}

TApdComponent::~TApdComponent()
{
    RemoveFromOwner();
}

void TApdComponent::InsertIntoOwner()
{
    if (m_inserted || !m_owner)
        return;
    m_inserted = true;
    m_owner->Insert(this);
}

void TApdComponent::RemoveFromOwner()
{
    if (!m_inserted)
        return;
    m_inserted = false;
    if (m_owner)
        m_owner->Remove(this);
}

void TApdComponent::Notification(TApdComponent *, TOperation) {}

} // namespace tollvane::line
