/*
 * Runs a station that turns an item dropped into its panel's slot into another item over time.
 * Awake builds the button and panel, and Start restores saved progress into them. From then on
 * Update drives everything: it picks the recipe by the tag of the slot's item, calls Work until
 * isCompleted is set, puts the output into the slot once the panel is open, and calls HandOver
 * when it has been taken. HandOver resets the progress, so the next input can start. Item counts,
 * progress and the chosen recipe are kept in PrefsStore.
 */
#include "stations/station.h"

#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/time.h"
#include "items/drag_handler.h"
#include "items/inventory.h"
#include "items/message_array.h"
#include "items/slot.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "quests/dialogue_manager.h"
#include "quests/localization.h"
#include "quests/localized_text.h"
#include "stations/spinner.h"

namespace tb {
namespace {

// Does nothing when the state already matches, so Work can call it every frame.
void SetShown(GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->SetActive(on);
}

}  // namespace

// The position is part of the key, so two stations of one kind keep separate progress.
std::string Station::ProgressKey() const { return def->key + PositionText(transform().position()); }

// An empty key marks a station that stores no recipe choice; Recipe then takes the first one.
std::string Station::RecipeKey() const {
    return def->recipeKey.empty() ? std::string() : def->recipeKey + PositionText(transform().position());
}

const StationRecipe* Station::Recipe() const {
    if (!def || def->recipes.empty()) return nullptr;
    if (def->recipeKey.empty()) return &def->recipes[0];
    // currentId is the recipe's index plus one, as TakeInput writes it, with 0 for none; an index
    // outside the list gives null.
    int i = RecipeIndexById(currentId);
    return i >= 0 && i < static_cast<int>(def->recipes.size()) ? &def->recipes[static_cast<size_t>(i)] : nullptr;
}

// --------------------------------------------------------------------------------------------------- life

void Station::Awake() {
    inventoryManager = Inventory::OfScene(scene());
    BuildUi();
}

void Station::BuildUi() {
    // Does nothing when a panel is already there. With both templates set, def must be set too,
    // since the names and title below come from it.
    if (panel || !panelTemplate || !buttonTemplate) return;
    GameObject& self = gameObject();
    // The pickup trigger finds the button as the first child of the station's second child.
    if (self.childCount() == 0) scene().CreateObject("Body", &self);
    GameObject* canvas = ui::CreateCanvas(scene(), "StationUi", 1);
    canvas->SetParent(&self, false);
    canvas->SetSiblingIndex(1);
    GameObject* b = scene().Instantiate(*buttonTemplate.get(), canvas, false);
    b->SetName("StationButton");
    b->SetActive(false);
    // The listeners hold a Ref and test it at each press instead of keeping a bare pointer to the
    // station.
    Ref<Station> me(this);
    if (auto* btn = b->GetComponent<Button>()) btn->onClick.AddListener([me] {
            if (auto* s = me.get()) s->OpenPanel();
        });
    button = b;

    // Windows live under "Canvas/Panels", where the rest of the game looks for open windows.
    GameObject* panels = scene().Find("Canvas/Panels");
    GameObject* p = scene().Instantiate(*panelTemplate.get(), panels, false);
    p->SetName(def->kind + "Panel");
    p->SetActive(false);
    panel = p;
    if (GameObject* title = p->FindChild("Title"))
        if (auto* lt = title->GetComponent<LocalizedText>()) lt->key = def->title;
    if (GameObject* s = p->FindChild("Slot")) {
        s->SetName(def->slotName);
        // Without a slot, Restore and Update return at once and the station does no work.
        slot = s->GetComponent<Slot>();
    }
    if (GameObject* g = p->FindChild("Gauge/Fill")) progressUi = g->GetComponent<Image>();
    if (GameObject* c = p->FindChild("Close"))
        if (auto* btn = c->GetComponent<Button>()) btn->onClick.AddListener([me] {
                if (auto* s = me.get()) s->ClosePanel();
            });
}

// Has to follow Awake, because Restore fills the slot and gauge that BuildUi finds.
void Station::Start() { Restore(); }

void Station::OnDestroy() {
    // The panel is not under the station: it goes with it.
    if (GameObject* p = panel.get(); p && !p->destroyed()) scene().Destroy(p);
}

// Running progress is not saved every frame; it is written here, on quitting, and when the work
// ends or is reset.
void Station::OnApplicationPause(bool) {
    if (def) PrefsStore::SetFloat(ProgressKey(), progressValue);
}

void Station::OnApplicationQuit() {
    if (def) PrefsStore::SetFloat(ProgressKey(), progressValue);
}

// inventoryManager is not in the list because Awake looks it up from the scene.
void Station::RemapReferences(const CloneMap& m) {
    m.Remap(slot);
    m.Remap(progressUi);
    m.Remap(item);
    m.Remap(newitem);
    m.Remap(button);
    m.Remap(panel);
    m.Remap(workSound);
    for (auto& v : visuals) m.Remap(v);
}

// --------------------------------------------------------------------------------------------------- panel

bool Station::PanelOpen() const {
    // Judged by the slot's parent in the whole hierarchy, so a panel under a hidden canvas counts
    // as closed.
    Slot* s = slot.get();
    GameObject* p = s ? s->gameObject().parent() : nullptr;
    return p && p->activeInHierarchy();
}

void Station::OpenPanel() {
    if (GameObject* p = panel.get()) {
        p->SetActive(true);
    }
}

void Station::ClosePanel() {
    if (GameObject* p = panel.get(); p && p->activeSelf()) {
        p->SetActive(false);
    }
}

const char* Station::StateName() const {
    if (isCompleted) return "completed";
    return item ? "working" : "idle";
}

// --------------------------------------------------------------------------------------------------- visuals

GameObject* Station::VisualObject(const std::string& name) const {
    if (!def) return nullptr;
    // visuals runs parallel to def->visuals, the same index meaning the same part; the loop stops
    // at the shorter list.
    for (size_t i = 0; i < def->visuals.size() && i < visuals.size(); ++i)
        if (def->visuals[i].name == name) return visuals[i].get();
    return nullptr;
}

void Station::ShowVisual(const std::string& name, bool on) { SetShown(VisualObject(name), on); }

void Station::ShowRecipeVisual(const StationRecipe* r, StationVisual::Role role, bool on) {
    if (!r || r->visual.empty()) return;
    const StationVisual* v = def->Visual(r->visual);
    // The role must match too, so callers can ask for Result and Done in turn and only the fitting
    // one acts.
    if (v && v->role == role) ShowVisual(v->name, on);
}

void Station::HideAllRecipeVisuals() {
    for (const auto& r : def->recipes) {
        ShowRecipeVisual(&r, StationVisual::Role::Result, false);
        ShowRecipeVisual(&r, StationVisual::Role::Done, false);
    }
}

// A rising part (the water in the filter) climbs to its place as the work goes on.
void Station::PlaceRise() {
    for (size_t i = 0; i < def->visuals.size() && i < visuals.size() && i < visualRest.size(); ++i)
        if (GameObject* o = visuals[i].get(); o && def->visuals[i].rise > 0) {
            Vec3 p = visualRest[i];
            // Measured from the stored rest position each time, so the offset does not add up over
            // frames. With a rise of 0.4 and progress of 0.25 the part sits 0.3 below its place;
            // at 1 it is there.
            p.y -= (1.0f - progressValue) * def->visuals[i].rise;
            o->transform().SetLocalPosition(p);
        }
}

void Station::EndWorkVisuals() {
    // Update calls this every frame while the work is completed. A disabled slot or a Work part
    // still showing means the ending has not been done yet; both are undone here, so the steps
    // after the acted test run once.
    bool acted = slot && !slot->enabled();
    for (size_t i = 0; i < def->visuals.size() && i < visuals.size(); ++i) {
        GameObject* o = visuals[i].get();
        if (!o) continue;
        const StationVisual& v = def->visuals[i];
        if (v.role == StationVisual::Role::Work && o->activeSelf()) {
            o->SetActive(false);
            acted = true;
        }
        if (v.role == StationVisual::Role::Spin)
            if (auto* sp = o->GetComponent<Spinner>()) sp->on = false;
    }
    Sound(false);
    if (!acted) return;
    ShowRecipeVisual(Recipe(), StationVisual::Role::Done, true);
    SetSlotEnabled(true);
    if (Slot* s = slot.get()) s->SetBackgroundState(true);
}

void Station::Sound(bool on) {
    AudioSource* a = workSound.get();
    // Returns when the sound is already as wanted, so calls every frame do not restart it.
    if (!a || a->isPlaying() == on) return;
    if (on)
        a->Play();
    else
        a->Stop();
}

void Station::SetGauge(float v) {
    if (auto* img = progressUi.get()) img->fillAmount = v;
}

void Station::SetSlotEnabled(bool on) {
    if (Slot* s = slot.get(); s && s->enabled() != on) s->SetEnabled(on);
}

// The slot must exist. Position and scale are reset so that the copy sits in the middle of the
// slot whatever the template's own values are.
GameObject* Station::CreateIn(const GameObject& tpl) {
    GameObject* o = scene().Instantiate(tpl, &slot->gameObject(), false);
    o->transform().SetLocalPosition(Vec3{0.0f});
    o->transform().SetLocalScale(Vec3{1.0f});
    if (auto* r = o->GetComponent<RectTransform>()) r->SetAnchoredPosition(Vec2{0.0f});
    return o;
}

// --------------------------------------------------------------------------------------------------- rules

void Station::Restore() {
    if (!def || !slot) return;
    if (!def->recipeKey.empty()) {
        int id = PrefsStore::GetInt(RecipeKey());
        // Ids run from 1 to the number of recipes; a stored value outside that range counts as no
        // recipe.
        currentId = id > 0 && id <= static_cast<int>(def->recipes.size()) ? id : 0;
    }
    float v = PrefsStore::GetFloat(ProgressKey());
    const StationRecipe* r = Recipe();
    if (v > 0 && !r) {
        // A grill with progress but no recipe could never finish nor hand anything over: it starts afresh.
        v = 0;
        PrefsStore::SetFloat(ProgressKey(), 0);
    }
    if (v <= 0) {
        progressValue = 0;
        HideAllRecipeVisuals();
    } else if (v >= 1) {
        // Finished work gets no object here: Update sees isCompleted and makes the output once the
        // panel is open.
        SetSlotEnabled(true);
        SetGauge(1);
        progressValue = 1;
        isCompleted = true;
        ShowRecipeVisual(r, StationVisual::Role::Result, true);
        ShowRecipeVisual(r, StationVisual::Role::Done, true);
    } else {
        progressValue = v;
        SetGauge(v);
        isCompleted = false;
        // Cannot be null here, since progress without a recipe was set to 0 above. The distance
        // from the list's start is the recipe's index, which also picks the placeholder.
        size_t i = static_cast<size_t>(r - def->recipes.data());
        if (i < placeholders.size() && placeholders[i]) item = CreateIn(*placeholders[i].get());
        SetSlotEnabled(false);
        ShowRecipeVisual(r, StationVisual::Role::Result, true);
        ShowRecipeVisual(r, StationVisual::Role::Done, false);
        PlaceRise();
    }
    if (v > 0) slot->SetBackgroundState(true);
    if (def->quest >= 0) {
        auto* dm = DialogueManager::instance.get();
        // The stored count is taken up only while this station's quest is the current one;
        // otherwise counting starts from 0.
        logCut = dm && dm->CurrentQuest() == def->quest ? PrefsStore::GetInt("CV") : 0;
    }
}

// Uses up one unit of the input and puts a placeholder into the slot. The stored count decides,
// not the dropped object, which is destroyed in every case.
void Station::TakeInput(int recipe, GameObject& dropped) {
    const StationRecipe& r = def->recipes[static_cast<size_t>(recipe)];
    Inventory* inv = inventoryManager.get();
    int k = PrefsStore::GetInt(r.input);
    if (k < 1) {
        // A stale object with no units behind it: nothing to work on.
        PrefsStore::DeleteKey(r.input);
        scene().Destroy(&dropped);
        slot->SetBackgroundState(false);
        return;
    }
    if (k == 1) {
        PrefsStore::DeleteKey(r.input);
        if (inv) inv->RemoveItem(r.inputId);
    } else {
        // The dropped object is about to go, so the rest needs showing in the inventory: from 3
        // units, 2 are stored and shown, in a new entry if the items panel does not take them.
        PrefsStore::SetInt(r.input, k - 1);
        if (inv && !inv->AddNewToItemsPanel(r.inputId, k - 1)) inv->AddNewItemInInventory(r.inputId, k - 1);
    }
    scene().Destroy(&dropped);
    // Update reads the recipe from the slot's item each frame, so the placeholder needs a tag that
    // RecipeByTag knows, or the work stands still.
    if (recipe < static_cast<int>(placeholders.size()) && placeholders[static_cast<size_t>(recipe)])
        item = CreateIn(*placeholders[static_cast<size_t>(recipe)].get());
    // Also the mark by which EndWorkVisuals later knows that there is work to end.
    SetSlotEnabled(false);
    if (!def->recipeKey.empty()) {
        // Stored from 1 up, so that 0 can mean none, and saved at once so that progress saved
        // later has its recipe.
        currentId = recipe + 1;
        PrefsStore::SetInt(RecipeKey(), currentId);
    }
    if (inv) inv->dHandlerUpdate();
}

void Station::Work(int recipe) {
    // Tested before this frame's time is added, and snapped to 1 from 0.99 on: a job of 10 seconds
    // ends after about 9.9. The finished state is saved at once.
    if (progressValue >= 0.99f) {
        progressValue = 1;
        if (GameObject* p = item.get()) scene().Destroy(p);
        item = nullptr;
        PrefsStore::SetFloat(ProgressKey(), 1);
        isCompleted = true;
        SetGauge(1);
        return;
    }
    // No placeholder yet means that the job has not begun. Update found a recipe from the slot's
    // item, so that item exists here.
    if (!item) {
        TakeInput(recipe, *slot->item());
        // Still empty when TakeInput found no units in store; no progress is made then.
        if (!item) return;
    }
    progressValue += Time::deltaTime / def->seconds;
    SetGauge(progressValue);
    const StationRecipe* r = Recipe();
    for (size_t i = 0; i < def->visuals.size() && i < visuals.size(); ++i) {
        GameObject* o = visuals[i].get();
        if (!o) continue;
        switch (def->visuals[i].role) {
            case StationVisual::Role::Work: SetShown(o, true); break;
            case StationVisual::Role::Spin:
                if (auto* sp = o->GetComponent<Spinner>()) sp->on = true;
                break;
            // Shows the current recipe's result and hides those of the others.
            case StationVisual::Role::Result: SetShown(o, r && r->visual == def->visuals[i].name); break;
            case StationVisual::Role::Done: SetShown(o, false); break;
        }
    }
    PlaceRise();
    Sound(true);
    if (!def->countWhileWorking)
        if (GameObject* first = slot->item())
            if (GameObject* count = first->GetChild(0)) SetShown(count, false);
}

// Books the output into the stored count and resets the station for the next input. Without a
// recipe nothing is given, but the reset still happens.
void Station::HandOver() {
    const StationRecipe* r = Recipe();
    Inventory* inv = inventoryManager.get();
    if (r) {
        int have = PrefsStore::GetInt(r->output);
        GameObject* waiting = newitem.get();
        // With none in store, the object taken from the slot becomes the inventory's own: its
        // counter appears and it is registered, undoing what Update did when making it.
        if (have <= 0) {
            PrefsStore::SetInt(r->output, r->amount);
            if (waiting) {
                if (GameObject* count = waiting->GetChild(0)) count->SetActive(true);
                if (auto* d = waiting->GetComponent<DragHandler>(); d && inv) inv->Register(d);
            }
        } else {
            // With 3 in store and an amount of 2, the count becomes 5 and no second object is
            // needed.
            PrefsStore::SetInt(r->output, have + r->amount);
            // The output came out of the slot while another object already shows the counter: one is enough.
            if (waiting && inv && !waiting->destroyed()) {
                int shown = 0;
                for (const auto& slots : {inv->HotbarSlots(), inv->GridSlots()})
                    for (Slot* s : slots) shown += s->ID() == r->outputId;
                if (shown > 1) scene().Destroy(waiting);
            }
        }
        newitem = nullptr;
        if (!def->handOver.empty())
            MessageArray::Post("+" + std::to_string(r->amount) + " " + Localization::GetText(def->handOver));
        if (def->quest >= 0) {
            auto* dm = DialogueManager::instance.get();
            // With questLogs at 3, the third hand-over moves the quest on. A fourth may still
            // raise the count to 4, but then counting stops, and the exact comparison below keeps
            // the quest from being advanced again.
            if (dm && logCut <= def->questLogs && dm->CurrentQuest() == def->quest) {
                logCut += 1;
                PrefsStore::SetInt("CV", logCut);
                if (logCut == def->questLogs && dm->QuestProgress() == def->quest) dm->SetQuestProgress(def->quest + 1);
            }
        }
    }
    ShowRecipeVisual(r, StationVisual::Role::Result, false);
    ShowRecipeVisual(r, StationVisual::Role::Done, false);
    progressValue = 0;
    SetGauge(0);
    // Saved at once, so that a reload does not find finished work and give the output a second
    // time.
    PrefsStore::SetFloat(ProgressKey(), 0);
    isCompleted = false;
    if (inv) inv->dHandlerUpdate();
}

void Station::Update() {
    if (!def || !slot) return;
    // The zone button is also the E key for a player at a keyboard: the nearest station showing its button.
    if (Input::GetKeyDown(Key::E) && button && button->activeInHierarchy() && !PanelOpen()) {
        GameObject* player = scene().FindWithTag("Player");
        // Without a player the distance is measured from this station itself; it is then 0, no
        // other station is nearer, and the panel opens.
        Vec3 at = player ? player->transform().position() : transform().position();
        float mine = glm::length(transform().position() - at);
        bool nearest = true;
        for (Station* o : scene().FindObjectsOfType<Station>())
            if (o != this && o->button && o->button->activeInHierarchy() &&
                glm::length(o->transform().position() - at) < mine)
                nearest = false;
        if (nearest) OpenPanel();
    }
    else if (PanelOpen() && Input::GetKeyDown(Key::Escape)) ClosePanel();

    GameObject* first = slot->item();
    int recipe = first ? def->RecipeByTag(first->tag()) : -1;
    // Work may set isCompleted in this very call, and the steps below then follow in the same
    // frame.
    if (recipe >= 0 && !isCompleted) Work(recipe);
    if (!isCompleted) return;
    EndWorkVisuals();
    if (!PanelOpen()) return;
    const StationRecipe* r = Recipe();
    Inventory* inv = inventoryManager.get();
    // An output object is made only when none is in store. Otherwise the slot stays empty and the
    // test at the end hands over right away, so opening the panel is enough to collect.
    if (!newitem && r && inv && PrefsStore::GetInt(r->output) <= 0 &&
        r->outputId < static_cast<int>(inv->itemTemplates.size()) && inv->itemTemplates[static_cast<size_t>(r->outputId)]) {
        GameObject* out = CreateIn(*inv->itemTemplates[static_cast<size_t>(r->outputId)].get());
        if (GameObject* count = out->GetChild(0)) count->SetActive(false);
        // Until it is handed over its counter is empty: a refresh of the counts would take it for spent and
        // remove it, even from the hotbar position it has just been dragged to.
        if (auto* d = out->GetComponent<DragHandler>()) inv->Unregister(d);
        slot->SetBackgroundState(true);
        newitem = out;
    }
    first = slot->item();
    // An empty slot means that the output was dragged out. An object whose name
    // RecipeByDroppedName knows also ends the wait.
    if (!first || def->RecipeByDroppedName(first->name()) >= 0) HandOver();
}

// Deletes stored counts that have fallen to 0 or below, but only while the slot holds an item that
// some recipe takes.
void Station::CleanSlot() {
    if (!def || !slot) return;
    GameObject* first = slot->item();
    int recipe = first ? def->RecipeByTag(first->tag()) : -1;
    if (recipe < 0) return;
    auto forget = [](const std::string& key) {
        if (PrefsStore::GetInt(key) <= 0) PrefsStore::DeleteKey(key);
    };
    for (const auto& k : def->cleanKeys) forget(k);
    if (def->cleanRecipeInput) forget(def->recipes[static_cast<size_t>(recipe)].input);
}

}  // namespace tb
