#pragma once
// The placement test of a preview: the main volume on the preview's root must be clear (or hold what its sort
// needs), the support probe on its child must touch what carries it. Both collect the water and structure
// colliders they touch; the main one decides and tints the preview green or red.

#include <memory>
#include <vector>

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class Collider;
class Material;

class PreviewObject : public Component {
    TB_COMPONENT(PreviewObject)
public:
    /// Colliders on layers 4, 9 or 20 inside this component's trigger volume, in order of entry.
    std::vector<Ref<Collider>> col;
    std::shared_ptr<Material> previewRed, previewGreen;
    /// Result of the last evaluation (main component only).
    bool isBuildable = false;
    /// The support probe on the child: it only collects.
    bool second = false;
    /// On the main component: the support probe.
    Ref<PreviewObject> childCollider;
    /// Root of the visible parts; every renderer below it is tinted.
    Ref<GameObject> graphics;
    /// The element's ObjectSorts value.
    int sort = 0;

    /// Evaluates the rule for `sort` and tints the preview.
    void CheckIsBuildeble();
    /// The rule itself: `n` colliders in the main volume (the first on the water layer or not), `c` in the probe.
    static bool Buildable(int sort, int n, int c, bool firstIsWater);

protected:
    void Awake() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void RemapReferences(const CloneMap& map) override;
};

}  // namespace tb
