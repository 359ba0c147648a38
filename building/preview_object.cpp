/*
 * Decides on each update whether a preview may be placed, and tints it to match. Trigger callbacks
 * keep a list of touching colliders on both the main volume and the support probe. The probe,
 * marked second, skips the evaluation; the main component reads both lists and applies the rule
 * for its sort.
 */
#include "building/preview_object.h"

#include <algorithm>

#include "building/building.h"
#include "core/game_object.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tb {
namespace {

bool Counted(const Collider& c) {
    int l = c.gameObject().layer();
    return l == kStructureLayer || l == kSolidSurfaceLayer || l == kWaterLayer;
}

}  // namespace

void PreviewObject::Awake() {
    previewRed = LoadMaterial("Materials/PreviewRed");
    previewGreen = LoadMaterial("Materials/PreviewGreen");
}

void PreviewObject::Update() {
    if (!second) CheckIsBuildeble();
}

void PreviewObject::OnTriggerEnter(Collider& other) {
    if (Counted(other)) col.emplace_back(&other);
}

void PreviewObject::OnTriggerExit(Collider& other) {
    if (!Counted(other)) return;
    auto it = std::find_if(col.begin(), col.end(), [&](const Ref<Collider>& c) { return c.get() == &other; });
    if (it != col.end()) col.erase(it);
}

bool PreviewObject::Buildable(int sort, int n, int c, bool firstIsWater) {
    switch (static_cast<ObjectSorts>(sort)) {
        case ObjectSorts::defense: return n == 1 && c == 1 && firstIsWater;
        case ObjectSorts::hoist: return n == 1 && c > 2;
        case ObjectSorts::fence: return n == 1 && c == 0;
        // Other sorts need a clear volume and some support: n=0, c=1 passes, while n=1, c=1 fails.
        default: return n == 0 && c >= 1;
    }
}

void PreviewObject::CheckIsBuildeble() {
    // A collider that went away without an exit (its object freed) no longer counts.
    auto gone = [](const Ref<Collider>& c) { return !c; };
    col.erase(std::remove_if(col.begin(), col.end(), gone), col.end());
    int c = 0;
    if (PreviewObject* child = childCollider.get()) {
        // The probe never evaluates, so its dead references are dropped here; left in, they would
        // count as support.
        child->col.erase(std::remove_if(child->col.begin(), child->col.end(), gone), child->col.end());
        c = static_cast<int>(child->col.size());
    }
    const int n = static_cast<int>(col.size());
    // The purge above guarantees that front() is a live collider.
    bool water = n > 0 && col.front()->gameObject().layer() == kWaterLayer;
    isBuildable = Buildable(sort, n, c, water);
    const std::shared_ptr<Material>& tint = isBuildable ? previewGreen : previewRed;
    if (GameObject* g = graphics.get())
        for (MeshRenderer* r : g->GetComponentsInChildren<MeshRenderer>(true))
            if (r->sharedMaterial() != tint) r->SetSharedMaterial(tint);
}

// Without this a copied preview could still read the probe and tint the parts of the object it was
// copied from.
void PreviewObject::RemapReferences(const CloneMap& map) {
    map.Remap(childCollider);
    map.Remap(graphics);
}

}  // namespace tb
