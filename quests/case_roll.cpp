/*
 * Runs the case roll from button press to prize. OpenCase shows a rewarded video whose callback
 * opens the panel and lets CasesRandom fill the strip; Update then slows the shared rollSpeed
 * while Roll moves its object by it. When the speed reaches 0 with a card at the marker, Win
 * grants it, and CloseCases clears up two seconds later. The active state of casesPanel and
 * dropPanel tells which stage the roll is in.
 */
#include "quests/case_roll.h"

#include "core/game_object.h"
#include "core/math.h"
#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "items/grant.h"
#include "items/inventory.h"
#include "platform/audio.h"
#include "services/mediation_manager.h"

namespace tb {

void CaseItem::Awake() {
    // The upper bound is excluded, so a resource card holds 5 to 11 whatever count was authored;
    // other cards keep theirs.
    if (isResource) count = Random::Range(5, 12);
    if (countText) countText->text = std::to_string(count);
}

void Roll::Update() {
    if (auto* rt = GetComponent<RectTransform>()) {
        rt->SetAnchoredPosition(rt->anchoredPosition() + Vec2{Cases::rollSpeed * Time::deltaTime, 0.0f});
    } else {
        transform().SetLocalPosition(transform().localPosition() + Vec3{Cases::rollSpeed * Time::deltaTime, 0, 0});
    }
}

// The thresholds are inclusive, so over 0..999 the bands hold 501, 220, 110, 120, 40 and 9 draws.
// A draw of 600 with previous 4 gives 4 again; 840 picks 6, 7 or 8.
int CaseKind(int d, int previous, const std::function<int(int, int)>& pick) {
    if (d <= 500) return pick(0, 2);
    if (d <= 720) return previous;
    if (d <= 830) return pick(3, 5);
    if (d <= 950) return pick(6, 9);
    if (d <= 990) return 10;
    return 12;
}

void Cases::Awake() {
    if (!inventoryManager) {
        if (GameObject* gc = scene().Find("GameController")) inventoryManager = gc->GetComponent<Inventory>();
    }
}

void Cases::OpenCase() {
    // One roll at a time: a second press while the strip runs would stack two strips.
    if (casesPanel && casesPanel->activeSelf()) return;
    if (dropPanel && dropPanel->activeSelf()) return;
    if (auto* m = MediationManager::instance.get()) m->ShowRewarded([this] { OpenCaseCallback(); });
}

void Cases::OpenCaseCallback() {
    if (casesPanel) casesPanel->SetActive(true);
    if (buttonsPanel) buttonsPanel->SetActive(false);
    CasesRandom();
}

void Cases::CasesRandom() {
    // A negative speed moves the strip towards lower x. Losing 30 a second, it runs about 16.7
    // seconds and covers 500 * 500 / 60, some 4167 units, so from kStartX it stops near x = 264.
    rollSpeed = -500.0f;
    soundCheck = false;
    rollPower = 30.0f;
    if (!rollPanel) return;
    if (auto* rt = rollPanel->GetComponent<RectTransform>()) {
        rt->SetAnchoredPosition({kStartX, 0});
    } else {
        rollPanel->transform().SetLocalPosition({kStartX, 0, 0});
    }
    for (int i = 0; i < kCards; ++i) {
        int d = Random::Range(0, 1000);
        // itemIndex carries over from card to card, and from one roll to the next, so the repeat
        // band has a previous kind even for the first card.
        itemIndex = CaseKind(d, itemIndex, [](int lo, int hi) { return Random::Range(lo, hi); });
        const GameObject* tpl = casesUI[size_t(itemIndex)].get();
        if (!tpl) continue;
        GameObject* card = scene().Instantiate(*tpl, rollPanel.get(), false);
        card->transform().SetLocalScale(Vec3{1.0f});
    }
}

void Cases::Play(const std::string& cue) {
    auto* src = GetComponent<AudioSource>();
    auto* audio = scene().GetSystem<AudioSystem>();
    if (src && audio) src->PlayOneShot(audio->Clip(cue));
}

void Cases::Update() {
    if (!casesPanel || !casesPanel->activeInHierarchy()) return;
    float dt = Time::deltaTime;
    rollSpeed = math::MoveTowards(rollSpeed, 0.0f, rollPower * dt);
    GameObject* hit = nullptr;
    if (auto* ui = scene().GetSystem<UiSystem>(); ui && lineChecker) {
        Vec3 c = lineChecker->GetComponent<RectTransform>() ? lineChecker->GetComponent<RectTransform>()->worldCenter()
                                                            : lineChecker->transform().position();
        // Only the strip's own cards count: other panels carry 2-D boxes too.
        RaycastHit2D h = ui->Raycast2D({c.x, c.y}, {0, 1}, 1.0f);
        if (h && h.gameObject()->GetComponent<CaseItem>() && h.gameObject()->parent() == rollPanel.get())
            hit = h.gameObject();
    }
    checkSprite = hit;
    // A card at the line wins once the strip is still. A gap while moving ticks once, and
    // soundCheck holds back further ticks until a card passes. A gap at rest sets the strip moving
    // again, at -9.4 for a frame of 0.02 seconds.
    if (hit) {
        if (rollSpeed == 0.0f && dropPanel && !dropPanel->activeSelf()) Win(hit);
        soundCheck = false;
    } else if (rollSpeed != 0.0f) {
        if (!soundCheck) {
            Play(roll);
            ++ticks_;
            soundCheck = true;
            indexCheck.clear();
        }
    } else {
        // Stopped over a gap: creep on to the next card.
        rollSpeed = math::MoveTowards(-10.0f, 3.0f, rollPower * dt);
    }
}

// Update calls this with both panels set, so they are used unchecked here. Hiding casesPanel stops
// Update, so one stop gives one prize.
void Cases::Win(GameObject* card) {
    auto* item = card->GetComponent<CaseItem>();
    if (item && inventoryManager) GrantItem(*inventoryManager, item->id, item->prefsTag, item->count, item->prefsTag);
    Play(drop);
    card->SetParent(dropPanel.get(), false);
    card->transform().SetLocalPosition(Vec3{0.0f});
    card->transform().SetLocalScale(Vec3{2.0f});
    if (auto* rt = card->GetComponent<RectTransform>()) rt->SetAnchoredPosition({0, 0});
    won_ = card;
    casesPanel->SetActive(false);
    dropPanel->SetActive(true);
    Invoke("CloseCases", 2.0f, [this] { CloseCases(); });
}

void Cases::CloseCases() {
    if (dropPanel) dropPanel->SetActive(false);
    if (buttonsPanel) buttonsPanel->SetActive(true);
    if (rollPanel)
        for (int i = 0; i < rollPanel->childCount(); ++i) scene().Destroy(rollPanel->GetChild(i));
    // Win moved this card under dropPanel, out of reach of the loop over the strip, so it is
    // destroyed on its own.
    if (won_) scene().Destroy(won_.get());
    won_ = nullptr;
    rollSpeed = 0.0f;
    if (inventoryManager) inventoryManager->dHandlerUpdate();
}

void Cases::RemapReferences(const CloneMap& m) {
    m.Remap(casesPanel);
    m.Remap(buttonsPanel);
    m.Remap(dropPanel);
    m.Remap(rollPanel);
    m.Remap(lineChecker);
    m.Remap(checkSprite);
    m.Remap(inventoryManager);
}

}  // namespace tb
