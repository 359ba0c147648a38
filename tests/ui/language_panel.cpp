/*
 * Builds a centred panel with one text row per entry of kSentences and reports where each row
 * landed in window pixels; a second function then measures the dark pixels in a rendered picture.
 * Both use pixel coordinates with the origin at the top left, so a box returned by the first can
 * be passed straight to the second.
 */
#include "tests/ui/language_panel.h"

#include <algorithm>

#include "platform/ui.h"
#include "tests/ui/sentences.h"

namespace tb::test {

std::vector<LabelBox> BuildLanguagePanel(Scene& scene, int width, int height) {
    UiSystem* ui = scene.AddSystem(CreateUiSystem());
    ui->SetScreenSize(width, height);
    GameObject* canvas = ui::CreateCanvas(scene, "Canvas");
    Image* panel = ui::CreateImage(canvas, "Languages", Color{0.95f, 0.93f, 0.86f, 1}, ui->RoundedSprite());
    panel->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {1000, 640});
    auto* col = panel->gameObject().AddComponent<RowLayout>();
    col->vertical = true;
    col->spacing = {0, 10};
    col->paddingTop = 20;
    col->childAlignment = TextAnchor::UpperCenter;
    std::vector<GameObject*> labels;
    for (const LangSentence& s : kSentences) {
        Text* t = ui::CreateText(&panel->gameObject(), std::string(s.code), std::string(s.text), 30,
                                 Color{0.08f, 0.08f, 0.1f, 1}, TextAnchor::MiddleLeft);
        t->wrap = false;
        t->GetComponent<RectTransform>()->SetSizeDelta({900, 50});
        labels.push_back(&t->gameObject());
    }
    // The column places its rows here, so the corners must not be read earlier.
    ui->UpdateLayout();
    std::vector<LabelBox> out;
    for (GameObject* o : labels) {
        Vec3 c[4];
        o->GetComponent<RectTransform>()->GetWorldCorners(c);
        Vec2 tl = ui->WorldToScreen(c[1]), br = ui->WorldToScreen(c[3]);
        out.push_back({o->name(), int(tl.x), int(tl.y), int(br.x), int(br.y)});
    }
    return out;
}

Ink InkIn(const std::vector<uint8_t>& rgba, int width, int left, int top, int right, int bottom) {
    Ink ink;
    // The bottom edge is not clamped: callers must keep it within the picture's height.
    for (int y = std::max(0, top); y < bottom; ++y)
        for (int x = std::max(0, left); x < right && x < width; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            // Brightness 110 parts text from ground: the label colour comes to about 21, the panel
            // to about 237.
            if (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] < 110) {
                ++ink.count;
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
        }
    return ink;
}

}  // namespace tb::test
