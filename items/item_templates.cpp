/*
 * Walks the catalogue in order and assembles each item's object: tag, rectangle, picture, count
 * label, drag handler. Since ids equal catalogue positions, the result can be indexed by id. The
 * handler comes last because it points at the label made before it.
 */
#include "items/item_templates.h"

#include "core/scene.h"
#include "items/drag_handler.h"
#include "items/item_catalogue.h"
#include "items/icon_image.h"
#include "platform/ui.h"

namespace tb {

std::vector<Ref<GameObject>> BuildItemTemplates(Scene& scene, const ItemCatalogue& catalogue, UiSystem* ui) {
    std::vector<Ref<GameObject>> out;
    out.reserve(static_cast<size_t>(catalogue.size()));
    for (const ItemInfo& info : catalogue.items()) {
        GameObject* t = scene.CreateTemplate("Items/" + info.name, info.name);
        if (!info.stationTag.empty()) t->SetTag(info.stationTag);
        auto& rect = ui::Rect(*t);
        rect.SetAnchors({0, 0}, {1, 1});
        // The anchors span the whole parent and this takes 8 off each dimension, so a slot of 84
        // leaves a picture of 76.
        rect.SetSizeDelta({-8, -8});
        auto* img = t->AddComponent<Image>();
        IconDesc d = ItemIconDesc(info, 76);  // painted at its size in a slot: 84 less the inset of 8
        if (ui)
            t->AddConfigured<IconImage>([&](IconImage& ic) { ic.desc = d; });
        else
            img->color = d.bg;
        img->preserveAspect = true;

        // First child: the count, hidden while the item is dragged.
        GameObject* count = ui::CreateObject(scene, "Count", t);
        auto& cr = ui::Rect(*count);
        // The label covers the right 60 percent and the lower 45 percent of the picture, about 46
        // by 34 in one of 76.
        cr.SetAnchors({0.4f, 0}, {1, 0.45f});
        cr.SetSizeDelta({0, 0});
        auto* label = count->AddComponent<Text>();
        label->fontSize = 20;
        label->alignment = TextAnchor::LowerRight;
        label->bold = true;
        label->outline = true;  // reads on any picture
        label->shadowColor = Color{0, 0, 0, 0.8f};
        label->shadowOffset = {1.5f, -1.5f};
        label->wrap = false;

        auto* dh = t->AddComponent<DragHandler>();
        dh->itemID = info.id;
        dh->itemCount = label;
        out.emplace_back(t);
    }
    return out;
}

}  // namespace tb
