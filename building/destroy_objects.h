#pragma once
// The catcher under the raft: a released structure that falls onto it is forgotten for good (its save entry
// and its station's stored progress) and removed.

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class SaveManager;

/// The catcher's layer: it meets only the structure layer.
constexpr int kCatcherLayer = 22;

class DestroyObjects : public Component {
    TB_COMPONENT(DestroyObjects)
public:
    Ref<SaveManager> sm;

protected:
    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& c) override;

private:
    void Catch(GameObject& o);
};

}  // namespace tb
