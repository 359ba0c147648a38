#pragma once
// A component's link to the engine system it registers with: found in Awake or OnEnable, registered in OnEnable,
// unregistered in OnDisable or OnDestroy, and safe whichever of the two goes first.
//
// The system derives from Lifetime (core/ref.h). Its end of life is what tells every link that it has gone, so a
// system keeps no list of links to clear: a component found the system in Awake and was never enabled is as safe
// as a registered one. After that the link reads null, registers nothing and unregisters nothing.
//
// The system provides Attach(Owner&) and Detach(Owner&), reachable from the link (public, or a friend
// SystemLink<System, Owner>). The link calls each once per registration, in that order.
//
// A copy of a component (Scene::Instantiate) must find and register for itself, so a copied link is empty.
//
//     void Animation::OnEnable()  { link_.Register(*this); }
//     void Animation::OnDisable() { link_.Unregister(); }
//     void Animation::OnDestroy() { link_.Unregister(); }

#include <memory>

#include "core/component.h"
#include "core/ref.h"
#include "core/scene.h"

namespace tb {

template <class System, class Owner>
class SystemLink {
public:
    SystemLink() = default;
    SystemLink(const SystemLink&) {}
    SystemLink& operator=(const SystemLink&) { return *this; }
    ~SystemLink() { Unregister(); }

    /// The system; null before it was found, when there is none, and once it has gone.
    System* get() const { return sys_ && !life_.expired() ? sys_ : nullptr; }
    System* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    /// Registered with a system that is still there.
    bool registered() const { return owner_ && get(); }

    /// Looks the system up in the component's scene unless one was found already and is still there.
    System* Find(const Component& c) {
        if (System* s = get()) return s;
        owner_ = nullptr;  // any registration was with a system that has gone
        sys_ = c.scene().template GetSystem<System>();
        life_ = sys_ ? static_cast<const Lifetime*>(sys_)->LifeToken() : std::weak_ptr<void>();
        return get();  // one already on its way out counts as none
    }

    /// Finds the system if need be and attaches `owner` to it, once. Returns the system, or null without one.
    System* Register(Owner& owner) {
        System* s = Find(owner);
        if (!s || registered()) return s;
        owner_ = &owner;
        detach_ = [](System& sys, Owner& o) { sys.Detach(o); };
        s->Attach(owner);
        return s;
    }

    /// Detaches the owner from the system if it is attached and the system is still there.
    void Unregister() {
        Owner* o = owner_;
        owner_ = nullptr;
        if (System* s = get(); s && o) detach_(*s, *o);
    }

private:
    System* sys_ = nullptr;
    std::weak_ptr<void> life_;
    Owner* owner_ = nullptr;  // set while registered
    // Detach as seen where Register was compiled: the destructor may run where System is only declared.
    void (*detach_)(System&, Owner&) = nullptr;
};

}  // namespace tb
