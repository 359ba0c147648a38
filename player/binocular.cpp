#include "player/binocular.h"

#include <algorithm>

#include "core/game_object.h"
#include "core/scene.h"
#include "platform/input.h"
#include "platform/render.h"

namespace tb {

void Binocular::Awake() {
    if (!camera)
        if (GameObject* cam = scene().FindWithTag("MainCamera")) camera = cam->GetComponent<Camera>();
}

void Binocular::PutAwayLateComers() {
    // The offers bar and the language button are made after the binoculars, over the HUD; through the lens
    // they are in the way too.
    for (const char* path : {"Canvas/OffersBar", "Canvas/LanguageButton"}) {
        GameObject* o = scene().Find(path);
        if (!o) continue;
        bool listed = false;
        for (const auto& g : hiddenGroups) listed = listed || g.get() == o;
        if (!listed) hiddenGroups.emplace_back(o);
    }
}

void Binocular::BinocularOn() {
    if (GameObject* j = jumpBtn.get()) j->SetActive(false);
    // Only the first look records what was shown: pressing again must not forget it.
    if (!looking_) {
        PutAwayLateComers();
        wasShown_.clear();
        for (const auto& g : hiddenGroups) wasShown_.push_back(g && g->activeSelf());
    }
    for (const auto& g : hiddenGroups)
        if (g) g->SetActive(false);
    if (GameObject* m = binocularMask.get()) m->SetActive(true);
    if (Camera* c = camera.get()) {
        c->fieldOfView = 20.0f;
        c->farClipPlane = kViewDistance;
    }
    looking_ = true;
}

void Binocular::BinocularOff() {
    // The interface comes back as it was before the look, not with every group forced on.
    for (size_t i = 0; i < hiddenGroups.size(); ++i)
        if (GameObject* g = hiddenGroups[i].get()) g->SetActive(i < wasShown_.size() ? wasShown_[i] : true);
    if (GameObject* j = jumpBtn.get()) j->SetActive(true);
    if (GameObject* m = binocularMask.get()) m->SetActive(false);
    if (Camera* c = camera.get()) {
        c->fieldOfView = normalFieldOfView;
        c->farClipPlane = kViewDistance;
    }
    looking_ = false;
}

void Binocular::BinocularZoomMax() {
    Camera* c = camera.get();
    if (c && c->fieldOfView > 10.0f) {
        c->farClipPlane += 200.0f;
        c->fieldOfView -= 3.0f;
    }
}

void Binocular::BinocularZoomMin() {
    Camera* c = camera.get();
    if (c && c->fieldOfView < 50.0f) {
        c->fieldOfView += 3.0f;
        // Zooming out from the first look's 20 degrees would take the far plane behind the camera (ten steps
        // of 200 from 650): the view never sees less far than it does without the lens.
        c->farClipPlane = std::max(c->farClipPlane - 200.0f, kViewDistance);
    }
}

void Binocular::Update() {
    if (!looking_) return;
    // Put away (the sea, a zone, another tool) or Escape: the view must not outlive the binoculars.
    GameObject* b = binocularButton.get();
    if ((b && !b->activeSelf()) || Input::GetKeyDown(Key::Escape)) BinocularOff();
}

void Binocular::RemapReferences(const CloneMap& map) {
    map.Remap(binocularMask);
    map.Remap(jumpBtn);
    map.Remap(binocularButton);
    map.Remap(camera);
    for (auto& g : hiddenGroups) map.Remap(g);
}

}  // namespace tb
