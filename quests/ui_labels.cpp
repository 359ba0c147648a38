/*
 * Builders for texts and buttons whose words come from LocalizedText: each widget is created with
 * an empty string, and only the key passed in decides what it will show.
 */
#include "quests/ui_labels.h"

#include "core/scene.h"
#include "quests/localized_text.h"

namespace tb {

Text* LocalizedLabel(GameObject* parent, const std::string& name, const std::string& key, float size, TextAnchor a) {
    Text* t = ui::CreateText(parent, name, "", size, Color::White(), a);
    t->shadow = true;
    t->gameObject().AddConfigured<LocalizedText>([&](LocalizedText& l) { l.key = key; });
    return t;
}

Button* CaptionButton(GameObject* parent, const std::string& name, const std::string& key, Color color, Sprite rounded) {
    Button* b = ui::CreateButton(parent, name, "", rounded, color);
    Text* t = LocalizedLabel(&b->gameObject(), "Text", key, 26, TextAnchor::MiddleCenter);
    // The caption fills the button but for a margin of 8 at the sides and 4 at the other two
    // edges.
    t->GetComponent<RectTransform>()->Stretch(8, 4, 8, 4);
    return b;
}

Button* IconButton(Scene& scene, GameObject* parent, const std::string& name, const IconDesc& icon) {
    auto* ui = scene.GetSystem<UiSystem>();
    // Without a UiSystem the button is still created, with an empty sprite.
    Button* b = ui::CreateButton(parent, name, "", ui ? ui->Icon(icon) : Sprite{}, Color::White());
    b->GetComponent<Image>()->preserveAspect = true;
    return b;
}

}  // namespace tb
