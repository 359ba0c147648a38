#pragma once
// Placing structures: while building mode is on, a see-through preview of the selected element follows the
// point the camera looks at, snapped to the raft's diagonal lattice; the build button places the real structure
// there, spends one of the crafted pieces and records it in the structure save file. Lives on the player.

#include <string>
#include <vector>

#include "core/class_wide.h"
#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"
#include "platform/physics.h"

namespace tb {

class AnimationManager;
class PreviewObject;
class SaveManager;

/// The kind of a structure: decides its snapping and its placement test.
enum class ObjectSorts : int {
    normal = 0,
    foundation = 1,
    roof = 2,
    column = 3,
    wall = 4,
    ladder = 5,
    defense = 6,
    bridge = 7,
    hoist = 8,
    hoist_area = 9,
    fence = 10,
    decoration = 11,
};

/// Which face of a block a ray hit, in the tile frame (East is the tile's +x, North its +z).
enum class Face : int { None = 0, Up = 1, Down = 2, East = 3, West = 4, North = 5, South = 6 };

/// One building element.
struct buildingObjects {
    /// The store key counting the crafted pieces, the name in the save file and the template "Prefabs/<name>".
    std::string name;
    Ref<GameObject> structure;  // template of the placed structure
    Ref<GameObject> preview;    // template of the preview, carrying its PreviewObject pair
    int sort = 0;               // an ObjectSorts value
};

/// Layers the placement ray hits: placed structures and the raft (9), other solid surfaces such as island
/// ground (20) and the sea (4). Previews sit on the ignore-raycast layer, so the ray never meets its own.
constexpr int kStructureLayer = 9;
constexpr int kSolidSurfaceLayer = 20;
constexpr int kWaterLayer = 4;
constexpr int kPlacementLayers = (1 << kStructureLayer) | (1 << kSolidSurfaceLayer) | (1 << kWaterLayer);
/// How far the player can place, metres.
constexpr float kPlacementReach = 15.0f;

class Building : public Component {
    TB_COMPONENT(Building)
public:
    /// Building mode: set by the hotbar, cleared by the inventory's reset, and by Build when none are left.
    static inline ClassWide<bool> isBuilding{false};

    std::vector<buildingObjects> buildingElements;
    int currentIndex = 0;
    buildingObjects currentObject;
    /// The preview in the world, or none.
    Ref<GameObject> currentPreview;
    Vec3 currentPosition{0.0f};
    /// Euler degrees; only y changes, in steps of 90.
    Vec3 currentRotation{0.0f};
    Face direction = Face::None;
    Vec3 offset{0.0f};
    float gridSize = 2.0f;
    RaycastHit hit;
    int layer = kPlacementLayers;
    Ref<GameObject> cam;
    /// Shown only while a preview is placed.
    Ref<GameObject> rotateButton;
    /// Places the structure; shown while building mode is on.
    Ref<GameObject> buildButton;
    /// Template of the puff shown where a structure lands.
    Ref<GameObject> buildEffect;
    /// Chests that quests 25 and 26 show; inactive until then.
    Ref<GameObject> chestFolder;
    int foundationCount = 0, pillarCount = 0;
    Ref<SaveManager> sm;
    Ref<AnimationManager> animationManager;

    /// Selects element `current` and shows its preview.
    void ChangeCurrentBuilding(int current);
    /// Turns the next placement by 90 degrees.
    void ChangeRotation();
    /// Places the current element where the preview stands, when the preview allows it and a piece is held.
    void Build();
    /// Casts the placement ray from the camera and moves the preview to what it hits.
    void StartPreview();
    void ShowPreview(const RaycastHit& h);
    /// The face a ray hit. The normal is read in the tile frame, which is the world turned by 45 degrees.
    static Face GetHitFace(const RaycastHit& h);
    /// The normal of the collider's face that the hit lies on, exact for boxes and convex hulls; else the
    /// backend's.
    static Vec3 SurfaceNormal(const RaycastHit& h);

    /// Nearest whole number; halfway values go to the even one.
    static float RoundHalfEven(float v);
    /// The grid offset and step of a sort; walls depend on the y rotation.
    static void GridOf(ObjectSorts sort, float rotationY, Vec3& offsetOut, float& gridOut);
    /// Snaps every axis: R((p - offset) / grid) * grid + offset.
    static Vec3 Snap(const Vec3& p, const Vec3& offset, float grid);
    /// Where a roof or bridge aimed at a side face moves before snapping: towards the neighbouring tile's centre.
    static Vec3 FaceStep(Face f);

    /// The main PreviewObject of the current preview, or null.
    PreviewObject* previewObject() const;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Routine CanBuilding();
    void QuestHooks(int index);
    void Advance(int quest);
};

}  // namespace tb
