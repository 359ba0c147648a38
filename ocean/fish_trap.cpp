#include "ocean/fish_trap.h"

#include "building/foundation_hp.h"
#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/time.h"
#include "feedback/audios_manager.h"
#include "ocean/fish_grant.h"
#include "items/inventory.h"
#include "items/message_array.h"
#include "platform/ads.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "player/player_stats.h"
#include "quests/localization.h"
#include "quests/localized_text.h"
#include "services/mediation_manager.h"

namespace tb {
namespace {

void SetShown(GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->SetActive(on);
}

// Within this distance of a trap the E key is its button.
constexpr float kKeyReach = 3.0f;

}  // namespace

std::string FishTrap::Key() const { return "TrapFish" + PositionText(transform().position()); }

bool FishTrap::FishShown() const { return fish && fish->activeSelf(); }
bool FishTrap::ButtonShown() const { return buttonObject && buttonObject->activeSelf(); }
void FishTrap::ShowButton(bool on) { SetShown(buttonObject.get(), on); }

const char* FishTrap::StateName() const { return FishShown() ? "full" : "filling"; }

void FishTrap::Awake() {
    if (!inventory) inventory = Inventory::OfScene(scene());
    if (!foundationHealth) foundationHealth = GetComponent<FoundationHP>();
    BuildUi();
}

void FishTrap::BuildUi() {
    if (buttonObject || !panelTemplate) return;
    // The pickup trigger shows the first child of the zone's second child.
    GameObject* zone = gameObject().FindChild("Zone");
    if (!zone) return;
    if (zone->childCount() == 0) scene().CreateObject("Anchor", zone);
    GameObject* canvas = ui::CreateCanvas(scene(), "TrapUi", 1);
    canvas->SetParent(zone, false);
    canvas->SetSiblingIndex(1);
    GameObject* card = scene().Instantiate(*panelTemplate.get(), canvas, false);
    card->SetName("TrapPanel");
    card->SetActive(false);
    buttonObject = card;
    if (GameObject* t = card->FindChild("Title")) nameTrap = t->GetComponent<Text>();
    if (GameObject* g = card->FindChild("Gauge/Fill")) progressUi = g->GetComponent<Image>();
    if (GameObject* a = card->FindChild("Action")) {
        if (GameObject* c = a->FindChild("Caption")) getButton = c->GetComponent<Text>();
        Ref<FishTrap> me(this);
        if (auto* b = a->GetComponent<Button>())
            b->onClick.AddListener([me] {
                if (FishTrap* t = me.get()) t->PickFish();
            });
    }
}

void FishTrap::Caption(const char* key) {
    Text* t = getButton.get();
    if (!t) return;
    // A localised text keeps up with language changes; a plain one gets the text once.
    if (auto* lt = t->gameObject().GetComponent<LocalizedText>()) {
        lt->key = key;
        lt->Refresh();
    } else {
        t->text = Localization::GetText(key);
    }
}

void FishTrap::Start() {
    const float stored = PrefsStore::GetFloat(Key());
    if (stored > 0.0f) SetProgress(stored);
    SetShown(fish.get(), false);
    isCompleted = false;
    Caption("FishTrap");
    if (Text* t = nameTrap.get()) {
        if (auto* lt = t->gameObject().GetComponent<LocalizedText>()) {
            lt->key = "FISHTRAP";
            lt->Refresh();
        } else {
            t->text = Localization::GetText("FISHTRAP");
        }
    }
    Swim(0.0f);
}

void FishTrap::SetProgress(float v) {
    progressValue = v;
    if (Image* g = progressUi.get()) g->fillAmount = v;
}

void FishTrap::Store() const {
    // Not while the game is being left: a new game has just cleared the store.
    if (!PrefsStore::IsOpen() || !PlayerStats::MayStore(nullptr, true)) return;
    PrefsStore::SetFloat(Key(), progressValue);
}

void FishTrap::Update() {
    if (FoundationHP* hp = foundationHealth.get()) lastHp_ = hp->HP();
    if (videoAsked_) {
        // Closed before the end: whatever reward comes later belongs to some other video.
        auto* ads = scene().GetSystem<ads::RewardedVideoService>();
        if (!ads || ads->state() == ads::VideoState::Hidden) videoAsked_ = false;
    }
    if (progressValue < kFull) {
        if (isCompleted && ButtonShown()) {
            SetProgress(0.0f);
            ShowButton(false);
        }
        SetProgress(progressValue + Time::deltaTime / kFillSeconds);
    } else if (!FishShown()) {
        ShowButton(true);
        SetProgress(1.0f);
        SetShown(fish.get(), true);
        Caption("Pick");
        isCompleted = false;
        // Kept at once, so that a game that ends without a pause still finds its fish.
        Store();
    }
    Swim(Time::deltaTime);

    if (buttonObject && buttonObject->activeInHierarchy() && Input::GetKeyDown(Key::E))
        if (GameObject* p = scene().FindWithTag("Player");
            p && math::Distance(p->transform().position(), transform().position()) <= kKeyReach)
            PickFish();
}

void FishTrap::Swim(float dt) {
    swim_ += dt;
    // One small fish at a third, two at two thirds; they give way to the catch.
    const int shown = FishShown() ? 0 : static_cast<int>(progressValue * 3.0f);
    for (size_t i = 0; i < swimmers.size(); ++i) SetShown(swimmers[i].get(), static_cast<int>(i) < shown);
    if (!swimmers.empty())
        if (GameObject* s = swimmers[0].get(); s && s->parent())
            s->parent()->transform().SetLocalRotation(math::Euler(0.0f, swim_ * 40.0f, 0.0f));
}

void FishTrap::PickFish() {
    Inventory* inv = inventory.get();
    if (FishShown()) {
        // With no room the fish stays in the trap until there is.
        if (!inv || !GrantFish(*inv, 1)) {
            MessageArray::Post(Localization::GetText("FishNoRoom"));
            return;
        }
        SetProgress(0.0f);
        Caption("FishTrap");
        SetShown(fish.get(), false);
        inv->dHandlerUpdate();
        AudiosManager::Play("FishCatch");
        Store();
        return;
    }
    if (isCompleted) return;
    // Two fish with nowhere to go would be a video watched for nothing.
    if (!inv || !RoomForFish(*inv)) {
        MessageArray::Post(Localization::GetText("FishNoRoom"));
        return;
    }
    MediationManager* m = MediationManager::instance.get();
    if (!m) return;
    Ref<FishTrap> me(this);
    m->ShowRewarded([me] {
        FishTrap* t = me.get();
        if (t && t->videoAsked_) t->HandleResult();
    });
    auto* ads = scene().GetSystem<ads::RewardedVideoService>();
    videoAsked_ = ads && ads->state() == ads::VideoState::Playing;
}

void FishTrap::HandleResult() {
    videoAsked_ = false;
    Inventory* inv = inventory.get();
    if (inv && GrantFish(*inv, 2)) {
        inv->dHandlerUpdate();
        AudiosManager::Play("FishCatch");
    } else {
        MessageArray::Post(Localization::GetText("FishNoRoom"));
    }
    isCompleted = true;
    // The filling starts again now, not when the card is next seen: a pause in between would keep the old
    // progress and give its fish a second time.
    SetProgress(0.0f);
    Store();
}

void FishTrap::OnApplicationPause(bool) { Store(); }

void FishTrap::OnApplicationQuit() { Store(); }

void FishTrap::OnDestroy() {
    FoundationHP* hp = foundationHealth.get();
    const int left = hp ? hp->HP() : lastHp_;
    if (left <= 0) {
        if (PrefsStore::IsOpen()) PrefsStore::DeleteKey(Key());
    } else {
        Store();
    }
}

void FishTrap::RemapReferences(const CloneMap& map) {
    map.Remap(fish);
    map.Remap(buttonObject);
    map.Remap(progressUi);
    map.Remap(getButton);
    map.Remap(nameTrap);
    map.Remap(foundationHealth);
    for (auto& s : swimmers) map.Remap(s);
}

}  // namespace tb
