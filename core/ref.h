#pragma once
// Weak handles to scene objects and components.
//
// Components keep references to partners found at creation; a partner may be destroyed later. A Ref reads as
// null once its target has been freed (at the end of the frame it was destroyed in), so a stale pointer is never
// followed. Raw pointers are fine for the duration of one call.

#include <memory>

namespace tb {

/// Base of everything a Ref can point at: carries the token whose expiry marks the end of its life.
class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>(0)) {}
    // A copy is a new life, never the original's.
    Lifetime(const Lifetime&) : token_(std::make_shared<char>(0)) {}
    Lifetime& operator=(const Lifetime&) { return *this; }
    virtual ~Lifetime() = default;

    std::weak_ptr<void> LifeToken() const { return token_; }

protected:
    /// Ends the life early (refs read null from now on).
    void EndLife() { token_.reset(); }

private:
    std::shared_ptr<char> token_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }

    void Reset(T* p = nullptr) {
        ptr_ = p;
        if (p)
            life_ = static_cast<const Lifetime*>(p)->LifeToken();
        else
            life_.reset();
    }
    Ref& operator=(T* p) {
        Reset(p);
        return *this;
    }

    T* get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> life_;
};

}  // namespace tb
