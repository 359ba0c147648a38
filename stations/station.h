#pragma once
// A processing station on the raft (water filter, grill, stove, mill, sawmill): one item slot in its panel takes
// one unit of the input, works for a while, and hands the result over the next time the panel is open. Its
// progress is kept under a key made of the station's prefix and its position, so it survives a restart.

#include <memory>
#include <string>
#include <vector>

#include "core/class_wide.h"
#include "core/component.h"
#include "core/ref.h"
#include "platform/ui.h"
#include "stations/station_data.h"

namespace tb {

class AudioSource;
class Inventory;
class Slot;

class Station : public Component {
    TB_COMPONENT(Station)
public:
    /// What differs between the stations.
    std::shared_ptr<const StationDef> def;

    /// The slot; its parent is the panel, open while active.
    Ref<Slot> slot;
    /// Gauge; its fill shows `progressValue`.
    Ref<Image> progressUi;
    /// Work done, 0 to 1.
    float progressValue = 0.0f;
    /// The result is ready and not yet handed over.
    bool isCompleted = false;
    /// The recipe in progress, 1-based; 0 none.
    int currentId = 0;
    /// The placeholder in the slot while working, and the output object waiting in the slot.
    Ref<GameObject> item, newitem;
    /// The zone button (first child of the station's second child) and the panel it opens.
    Ref<GameObject> button, panel;
    Ref<Inventory> inventoryManager;
    /// The working sound, looped while the station works; may be missing.
    Ref<AudioSource> workSound;

    /// Placeholder templates, one per recipe (the input's picture, carrying the input tag).
    std::vector<Ref<GameObject>> placeholders;
    /// Visuals by the table's names; any may be missing.
    std::vector<Ref<GameObject>> visuals;
    /// Where a rising visual stands when the work is done (local).
    std::vector<Vec3> visualRest;
    /// Templates the station copies when it comes to life: its button (under a canvas of its own) and its panel
    /// (under "Canvas/Panels"). Without them the fields above are set by whoever builds the station.
    Ref<GameObject> buttonTemplate, panelTemplate;

    /// Logs sawn for the log quest.
    static inline ClassWide<int> logCut{0};

    /// The store keys: prefix + position text.
    std::string ProgressKey() const;
    std::string RecipeKey() const;
    /// The recipe in progress or waiting; null when none (a grill that has not been given anything).
    const StationRecipe* Recipe() const;

    void OpenPanel();
    void ClosePanel();
    bool PanelOpen() const;
    /// Called for a station that has fallen off the raft: forgets counters of what its slot held.
    void CleanSlot();
    /// "idle", "working" or "completed".
    const char* StateName() const;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void RemapReferences(const CloneMap& m) override;

private:
    void Restore();
    void TakeInput(int recipe, GameObject& dropped);
    void Work(int recipe);
    void HandOver();
    void EndWorkVisuals();
    void ShowVisual(const std::string& name, bool on);
    GameObject* VisualObject(const std::string& name) const;
    void ShowRecipeVisual(const StationRecipe* r, StationVisual::Role role, bool on);
    void HideAllRecipeVisuals();
    void SetGauge(float v);
    void SetSlotEnabled(bool on);
    void Sound(bool on);
    void PlaceRise();
    GameObject* CreateIn(const GameObject& tpl);
    int RecipeIndexById(int id) const { return id - 1; }
    void BuildUi();
};

}  // namespace tb
