// Paints the desktop launcher's icon from the game's own item pictures (assets/items/icons.json): the hook over
// a rounded tile of sea, with the software rasteriser, so the build needs no window to make it.
//
//   desktop_icon OUT.png [SIZE]     SIZE pixels square (default 256)

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/scene.h"
#include "items/icon_image.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "tests/ui/soft_raster.h"

using namespace tb;

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: desktop_icon OUT.png [SIZE]\n");
        return 2;
    }
    const int size = argc == 3 ? std::atoi(argv[2]) : 256;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "desktop_icon: SIZE must be 16 to 1024\n");
        return 2;
    }
    std::vector<std::string> errors;
    ItemPictures pictures = ItemPictures::Load(files::AssetPath("items/icons.json"), errors);
    for (const std::string& e : errors) std::fprintf(stderr, "desktop_icon: %s\n", e.c_str());
    auto hook = pictures.Find("Hook");
    if (!hook) {
        std::fprintf(stderr, "desktop_icon: icons.json has no picture of the hook\n");
        return 1;
    }
    Scene scene;
    UiSystem* ui = scene.AddSystem(CreateUiSystem());
    ui->SetScreenSize(size, size);
    GameObject* root = ui::CreateCanvas(scene, "Icon");
    root->GetComponent<Canvas>()->referenceResolution = {float(size), float(size)};
    const float s = float(size);
    Image* sea = ui::CreateImage(root, "Sea", Color{0.07f, 0.36f, 0.55f, 1}, ui->RoundedSprite());
    sea->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {s * 0.94f, s * 0.94f});
    // A band of lighter water where the hook meets the sea.
    Image* swell = ui::CreateImage(&sea->gameObject(), "Swell", Color{0.20f, 0.58f, 0.74f, 1}, ui->RoundedSprite());
    swell->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, -s * 0.30f}, {s * 0.84f, s * 0.16f});
    IconDesc d;
    d.picture = hook;
    d.bg = Color{0, 0, 0, 0};
    d.pixels = int(s * 0.78f);
    Image* pic = ui::CreateImage(root, "Hook", Color::White(), ui->Icon(d));
    pic->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, s * 0.02f}, {s * 0.78f, s * 0.78f});
    scene.Frame(1 / 30.0f);
    test::RgbaImage img = test::Rasterize(ui->BuildDrawList(size, size), size, size, 0x00000000u);
    std::string error;
    if (!WritePng(argv[1], PixelImage{img.width, img.height, std::move(img.px)}, error)) {
        std::fprintf(stderr, "desktop_icon: %s\n", error.c_str());
        return 1;
    }
    return errors.empty() ? 0 : 1;
}
