/*
 * Switches the generator between running and stopped, keeping the lamps, the engine's sound, the
 * clips and the stored "iLight" value in step. Awake finds the components and ties the switch's
 * press to SwitcherGenerator. Start then reads the stored value and brings lamps, sound and clip
 * into line with it without writing it back. After that each press flips the state and stores the
 * new one.
 */
#include "stations/generator.h"

#include "core/game_object.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "items/inventory.h"
#include "items/item_abserb.h"
#include "platform/ui.h"

namespace tb {

Generator* Generator::Find(const Scene& scene) {
    for (GameObject* o : scene.FindGameObjectsWithTag("GeneratorTrigger"))
        if (auto* g = o->GetComponent<Generator>()) return g;
    return nullptr;
}

void Generator::Awake() {
    if (!animationComponent) animationComponent = GetComponent<Animation>();
    if (!aSource) aSource = GetComponent<AudioSource>();
    // A button that is already set is kept, so no second canvas is made for it.
    if (!switchButton && switchTemplate) {
        GameObject* canvas = ui::CreateCanvas(scene(), "GeneratorUi", 1);
        canvas->SetParent(&gameObject(), false);
        GameObject* b = scene().Instantiate(*switchTemplate.get(), canvas, false);
        b->SetName("GeneratorButton");
        b->SetActive(false);
        switchButton = b;
        // The player's zone shows it, and the hotbar puts it away with the other zone buttons.
        for (ItemAbserb* a : scene().FindObjectsOfType<ItemAbserb>(true)) a->generatorButton = b;
        if (Inventory* inv = Inventory::OfScene(scene())) inv->generatorButton = b;
    }
    // The switch is an interface control; its first child takes the press.
    GameObject* sw = switchButton ? switchButton.get() : scene().FindWithTag("Switch");
    GameObject* press = sw ? sw->GetChild(0) : nullptr;
    if (auto* b = press ? press->GetComponent<Button>() : nullptr) {
        // The listener holds a Ref instead of a bare pointer and tests it at each press, because
        // the button may outlast the generator.
        Ref<Generator> me(this);
        b->onDown.AddListener([me] {
            if (Generator* g = me.get()) g->SwitcherGenerator();
        });
    }
}

// switchTemplate is left out: it is a shared source to copy from, not a part of this object.
void Generator::RemapReferences(const CloneMap& m) {
    m.Remap(animationComponent);
    m.Remap(aSource);
    m.Remap(switchButton);
}

void Generator::Start() {
    // Zero or less counts as stopped.
    if (PrefsStore::GetInt("iLight") <= 0) {
        iLight = false;
        PlayClip("Switcher", 0.7f);
    } else {
        iLight = true;
        if (AudioSource* s = aSource.get()) s->Play();
        PlayClip("Rotate", 0.3f);
    }
    SwitchLight(iLight);
}

void Generator::PlayClip(const char* clip, float speed) {
    Animation* a = animationComponent.get();
    if (!a) return;
    // A negative speed runs the clip back from its end: the lever swung back.
    if (AnimationState* st = a->State(clip)) st->speed = speed;
    // "Switcher" runs at 0.7 for stopping and -0.7 for starting, so the speed has to be set anew
    // before each play.
    a->Play(clip);
}

void Generator::SwitchLight(bool state) {
    for (GameObject* lamp : scene().FindGameObjectsWithTag("Light"))
        if (GameObject* light = lamp->GetChild(0)) light->SetActive(state);
    iLight = state;
}

void Generator::SwitcherGenerator() {
    // SwitchLight overwrites iLight, so the branch must be chosen from the value before the press.
    if (iLight) {
        SwitchLight(false);
        if (AudioSource* s = aSource.get()) s->Stop();
        PlayClip("Switcher", 0.7f);
        PrefsStore::SetInt("iLight", 0);
    } else {
        SwitchLight(true);
        PlayClip("Switcher", -0.7f);
        if (AudioSource* s = aSource.get()) s->Play();
        // Replaces the lever's clip at once: the engine turns.
        PlayClip("Rotate", 0.3f);
        PrefsStore::SetInt("iLight", 1);
    }
}

}  // namespace tb
