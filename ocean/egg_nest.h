#pragma once
// A seabird's nest on an island: it holds one egg, which the player picks up by walking over it (the pickup zone
// knows eggs by their tag), and the bird lays again a while after the egg is taken.

#include <memory>

#include "core/component.h"

namespace tb {

class Material;
class Mesh;

class EggNest : public Component {
    TB_COMPONENT(EggNest)
public:
    /// Seconds from an egg being taken to the next one lying in the nest.
    float layTime = 45.0f;
    /// Drawing of the egg; none draws nothing (tests).
    std::shared_ptr<Mesh> eggMesh;
    std::shared_ptr<Material> eggMaterial;

    /// The egg lying in the nest, or null while the bird has yet to lay.
    GameObject* egg() const { return egg_.get(); }

protected:
    void Start() override;
    void Update() override;
    void RemapReferences(const CloneMap& m) override { m.Remap(egg_); }

private:
    void Lay();
    Ref<GameObject> egg_;
    float sinceTaken_ = 0.0f;
};

}  // namespace tb
