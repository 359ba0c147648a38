// Renders a sample interface (labels in every language, item icons, flags, controls) with the software
// rasteriser into a PNG, to look at text and picture quality without a window.
//
//   ui_preview OUT.png [WIDTH HEIGHT [X Y W H]]   (the last four crop the picture)
//   ui_preview --icons OUT.png [DRAWINGS.json]    every item's icon as the hotbar, the crafting list and the
//                                                 cost row show it (drawings from assets/items/icons.json)

#include <png.h>

#include <cstdio>
#include <cstdlib>

#include "core/scene.h"
#include "feedback/hud.h"
#include "items/icon_image.h"
#include "platform/ui.h"
#include "tests/ui/sentences.h"
#include "tests/ui/soft_raster.h"

using namespace tb;

// Writes 8-bit RGBA rows from the top down, and returns false if the file cannot be opened or
// libpng reports an error.
static bool WritePng(const char* path, const test::RgbaImage& img) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, so it must be set before the writing
    // calls below.
    if (setjmp(png_jmpbuf(png))) {
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.height; ++y) png_write_row(png, const_cast<uint8_t*>(img.at(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

// A contact sheet of the catalogue's icons at 1:1: in a slot with a count at 76, at 72 and at 34 pixels.
static int IconSheet(const char* out, const char* drawings) {
    const ItemCatalogue catalogue = ItemCatalogue::LoadDefault();
    std::vector<std::string> errors;
    ItemPictures own;
    // Drawing errors do not stop the sheet: they are printed, the picture is still written, and
    // the exit code becomes 1.
    if (drawings) own = ItemPictures::Load(drawings, errors);
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    const int columns = 8, cellW = 200, cellH = 112;
    // Rounds the row count up before multiplying by the cell height: 17 items need (17 + 7) / 8 =
    // 3 rows, or 336 pixels.
    const int w = columns * cellW, h = (catalogue.size() + columns - 1) / columns * cellH;
    Scene scene;
    UiSystem* ui = scene.AddSystem(CreateUiSystem());
    ui->SetScreenSize(w, h);
    GameObject* root = ui::CreateCanvas(scene, "Sheet");
    // The reference resolution must equal the screen size, or the canvas would scale the icons and
    // the sheet would no longer show them at 1:1.
    root->GetComponent<Canvas>()->referenceResolution = {float(w), float(h)};  // one unit, one pixel
    for (const ItemInfo& info : catalogue.items()) {
        auto at = [&](Image* im, float x, float y, float size) {
            // Callers count y downwards from the top left corner, while the interface counts it
            // upwards, hence the minus sign.
            im->GetComponent<RectTransform>()->Place({0, 1}, {x, -y}, {size, size});
        };
        // The id alone picks the cell: id 10 lands in column 2 of row 1, at (406, 118) with the
        // margin of 6. Ids therefore have to run from 0 without gaps to stay on the sheet.
        float x = float(info.id % columns * cellW) + 6, y = float(info.id / columns * cellH) + 6;
        // Asks for the icon at the pixel size it will be shown at, so that each size is judged as
        // drawn and not as a rescaled copy. With a drawings file, its picture replaces the one in
        // the item's description.
        auto icon = [&](int px) {
            IconDesc d = ItemIconDesc(info, px);
            if (drawings) d.picture = own.Find(info.name);
            return ui->Icon(d);
        };
        Image* slot = ui::CreateImage(root, info.name, Color{0.75f, 0.85f, 0.95f, 0.35f}, ui->RoundedSprite());
        at(slot, x, y, 84);
        Image* big = ui::CreateImage(&slot->gameObject(), "Icon", Color::White(), icon(76));
        // Centred in the 84-pixel slot, which leaves a rim of 4 on each side.
        big->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {76, 76});
        // The id gives a sample count from 1 to 9: id 10 shows 2.
        Text* count = ui::CreateText(&big->gameObject(), "Count", std::to_string(info.id % 9 + 1), 20, Color::White(),
                                     TextAnchor::LowerRight);
        count->bold = true;
        count->outline = true;
        count->shadowColor = Color{0, 0, 0, 0.8f};
        count->shadowOffset = {1.5f, -1.5f};
        // The text box follows the icon's lower right part. With a size delta of zero the anchors
        // alone set its size, here 45.6 by 34.2 of the icon's 76 pixels.
        count->GetComponent<RectTransform>()->SetAnchors({0.4f, 0}, {1, 0.45f});
        count->GetComponent<RectTransform>()->SetSizeDelta({0, 0});
        at(ui::CreateImage(root, info.name + "72", Color::White(), icon(72)), x + 90, y + 6, 72);
        at(ui::CreateImage(root, info.name + "34", Color::White(), icon(34)), x + 164, y + 6, 34);
        Text* name = ui::CreateText(root, info.name + "Name", info.name, 13, Color{1, 1, 1, 0.8f}, TextAnchor::UpperLeft);
        // Starts 4 pixels below the slot and ends exactly at the cell's lower edge: 6 + 88 + 18 =
        // 112.
        name->GetComponent<RectTransform>()->Place({0, 1}, {x, -(y + 88)}, {cellW - 8.0f, 18});
    }
    // Runs one frame so that the objects just created are processed before the draw list is built
    // from them.
    scene.Frame(1 / 30.0f);
    test::RgbaImage img = test::Rasterize(ui->BuildDrawList(w, h), w, h, 0xFF5A4A3Au);
    if (!WritePng(out, img)) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %d icons\n", out, catalogue.size());
    return errors.empty() ? 0 : 1;
}

int main(int argc, char** argv) {
    // Handled before the ordinary arguments, since "--icons" would otherwise be taken as the
    // output path.
    if (argc >= 3 && std::string_view(argv[1]) == "--icons") return IconSheet(argv[2], argc >= 4 ? argv[3] : nullptr);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_preview OUT.png [WIDTH HEIGHT]\n");
        return 2;
    }
    // Width and height count only as a pair; a width alone is ignored and 1280 by 720 is used.
    int w = argc >= 4 ? std::atoi(argv[2]) : 1280, h = argc >= 4 ? std::atoi(argv[3]) : 720;
    Scene scene;
    UiSystem* ui = scene.AddSystem(CreateUiSystem());
    ui->SetScreenSize(w, h);
    // Must run before the lookups by name below: the panels, bars, hotbar and message feed they
    // fetch are not created in this function.
    BuildHud(scene);
    GameObject* panels = scene.Find("Panels");

    Image* panel = ui::CreateImage(panels, "LanguagePanel", Color{0.93f, 0.9f, 0.82f, 0.97f}, ui->RoundedSprite());
    panel->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 60}, {900, 490});
    // Stacks the language rows from the top: each is 44 high with a gap of 4, so a new one starts
    // every 48 units after the padding of 16.
    auto* col = panel->gameObject().AddComponent<RowLayout>();
    col->vertical = true;
    col->spacing = {0, 4};
    col->paddingLeft = col->paddingTop = 16;
    for (auto& s : test::kSentences) {
        GameObject* row = ui::CreateObject(scene, std::string(s.code), &panel->gameObject());
        row->GetComponent<RectTransform>()->SetSizeDelta({560, 44});
        Image* flag = ui::CreateImage(row, "Flag", Color::White(), ui->Flag(s.code));
        flag->GetComponent<RectTransform>()->Place({0, 0.5f}, {0, 0}, {54, 36});
        Text* t = ui::CreateText(row, "Label", std::string(s.text), 22, Color{0.1f, 0.1f, 0.12f, 1},
                                 TextAnchor::MiddleLeft);
        // The inset of 64 clears the 54-wide flag and leaves a gap of 10.
        t->GetComponent<RectTransform>()->Stretch(64, 0, 0, 0);
    }
    // A wrapped paragraph and a button.
    Text* para = ui::CreateText(&panel->gameObject(), "Para",
                                "Ein langer Satz, der umbrochen wird.\n长文本换行测试长文本换行测试长文本换行测试\nข้อความยาวที่ต้องตัดบรรทัดให้พอดีกับกรอบ", 20,
                                Color{0.2f, 0.1f, 0.1f, 1}, TextAnchor::UpperLeft);
    para->GetComponent<RectTransform>()->Place({1, 1}, {-16, -16}, {240, 220});
    // Moved out of the language panel so that its column layout does not treat the paragraph as
    // one more row. The offsets are relative to the parent, so it has to be placed again
    // afterwards, and that second placement is the one that holds.
    para->gameObject().SetParent(panels, false);
    para->GetComponent<RectTransform>()->Place({1, 0.5f}, {-130, -100}, {240, 220});

    GameObject* icons = ui::CreateObject(scene, "Icons", panels);
    icons->GetComponent<RectTransform>()->Place({0.5f, 0.0f}, {-60, 118}, {1000, 80});
    // Ten icons of 80 with nine gaps of 6 take 854 of the 1000 units, so centring leaves 73 free
    // on each side.
    auto* grid = icons->AddComponent<RowLayout>();
    grid->spacing = {6, 0};
    grid->childAlignment = TextAnchor::MiddleCenter;
    // The four arrays are read with one index and must stay equally long, matching the loop's 10.
    // Index 6, for example, is a white "H2O" on a blue drop.
    const char* shapes[] = {"circle", "square", "rounded", "diamond", "triangle", "hexagon", "drop", "star", "bar", "cross"};
    const char* fgs[] = {"#ffffff", "#202020", "#ffee88", "#ffffff", "#ffffff", "#103050", "#ffffff", "#402000", "#ffffff", "#ffffff"};
    const char* bgs[] = {"#c05020", "#e0c080", "#3070c0", "#20a060", "#b02040", "#80c0f0", "#2080e0", "#f0c020", "#707070", "#d03030"};
    const char* syms[] = {"Wd", "Lg", "Pl", "Ax", "Sp", "Mt", "H2O", "Q", "Bar", "+"};
    for (int i = 0; i < 10; ++i) {
        IconDesc d;
        ParseIconShape(shapes[i], d.shape);
        ParseHexColor(fgs[i], d.fg);
        ParseHexColor(bgs[i], d.bg);
        d.symbol = syms[i];
        Image* im = ui::CreateImage(icons, shapes[i], Color::White(), ui->Icon(d));
        im->GetComponent<RectTransform>()->SetSizeDelta({80, 80});
    }
    // The vitals half full, a radial fill, and a button.
    scene.Find("HealthBar")->FindChild("Fill")->GetComponent<Image>()->fillAmount = 0.7f;
    scene.Find("HungerBar")->FindChild("Fill")->GetComponent<Image>()->fillAmount = 0.4f;
    scene.Find("ThirstBar")->FindChild("Fill")->GetComponent<Image>()->fillAmount = 0.15f;
    Image* radial = ui::CreateImage(scene.Find("ButtonsPanel"), "Radial", Color{0.9f, 0.9f, 0.3f, 0.9f}, ui->CircleSprite());
    // The fill settings below matter only for the Filled type; 0.62 of a full turn covers about
    // 223 degrees.
    radial->type = Image::Type::Filled;
    radial->fillMethod = Image::FillMethod::Radial360;
    radial->fillOrigin = 2;
    radial->fillAmount = 0.62f;
    Button* b = ui::CreateButton(scene.Find("ButtonsPanel"), "Jump", "Jump", ui->RoundedSprite());
    (void)b;
    for (int i = 0; i < 4; ++i) {
        Image* slot = ui::CreateImage(scene.Find("Hotbar"), "Slot" + std::to_string(i), Color{1, 1, 1, 0.35f}, ui->RoundedSprite());
        // The slots get a size but no position of their own here.
        slot->GetComponent<RectTransform>()->SetSizeDelta({84, 84});
    }
    // Latin, Cyrillic, Chinese and Thai in one label show whether the scripts sit well together on
    // a single line.
    Text* feed = ui::CreateText(scene.Find("MessageFeed"), "Msg", "+1 Wood  +1 Дерево  +1 木头  +1 ไม้", 26, Color::White(),
                                TextAnchor::UpperLeft);
    feed->shadow = true;
    feed->GetComponent<RectTransform>()->Stretch();

    // The layouts and texts set up above need this frame before the draw list is built.
    scene.Frame(1 / 30.0f);
    const UiDrawList& list = ui->BuildDrawList(w, h);
    test::RgbaImage img = test::Rasterize(list, w, h, 0xFF806040u);
    // The crop is cut from the finished picture, so the layout is the same as in the full-size
    // one. It takes all four numbers; with fewer, the whole picture is written.
    if (argc >= 8) {
        int cx = std::atoi(argv[4]), cy = std::atoi(argv[5]), cw = std::atoi(argv[6]), ch = std::atoi(argv[7]);
        test::RgbaImage crop;
        crop.width = cw;
        crop.height = ch;
        // Starts fully transparent, and stays so where the crop reaches past the right or lower
        // edge: 200 columns from x = 1200 of a 1280-wide picture give 80 filled and 120 clear.
        crop.px.assign(size_t(cw) * ch * 4, 0);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                if (cx + x < w && cy + y < h)
                    for (int k = 0; k < 4; ++k) crop.at(x, y)[k] = img.at(cx + x, cy + y)[k];
        img = std::move(crop);
    }
    // A failed write exits with 1, while missing arguments exit with 2, so a script can tell them
    // apart.
    if (!WritePng(argv[1], img)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu vertices, %zu commands, glyph atlas %dx%d\n", argv[1], list.vertices.size(),
                list.commands.size(), ui->glyphAtlas().width, ui->glyphAtlas().height);
    return 0;
}
