#include "sky/bed_assembly.h"

#include "core/scene.h"
#include "platform/ui.h"
#include "quests/localized_text.h"
#include "sky/sleeping.h"

namespace tb {

void OutfitBed(Scene& scene, GameObject& bed) {
    bed.SetTag("Bed");
    // The pickup zone finds a station's button as the first child of its second child.
    if (bed.childCount() == 0) scene.CreateObject("Body", &bed);
    GameObject* canvas = ui::CreateCanvas(scene, "BedUi", 1);
    canvas->SetParent(&bed, false);
    canvas->SetSiblingIndex(1);
    Button* button = ui::CreateButton(canvas, "SleepButton", "", {}, Color{0.18f, 0.42f, 0.55f, 1.0f});
    auto& rect = ui::Rect(button->gameObject());
    rect.SetAnchors({1, 0}, {1, 0});
    rect.SetAnchoredPosition({-84, 200});
    rect.SetSizeDelta({120, 120});
    Text* label = ui::CreateText(&button->gameObject(), "Text", "", 24, Color{1, 1, 1, 1}, TextAnchor::MiddleCenter);
    label->GetComponent<RectTransform>()->Stretch(6, 6, 6, 6);
    label->gameObject().AddConfigured<LocalizedText>([](LocalizedText& t) { t.key = "SleepUse"; });
    button->gameObject().SetActive(false);
    // Every copied bed sleeps in the one "Sleeping" of the scene, found when tapped: a bed placed before the
    // sky is built works all the same.
    Scene* s = &scene;
    button->onClick.AddListener([s] {
        if (auto* sleeping = s->FindObjectOfType<Sleeping>()) sleeping->Sleep();
    });
}

}  // namespace tb
