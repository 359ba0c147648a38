// Structure icons drawn from their models: the rasteriser on a known box, the folder that keeps the pictures,
// and every structure item showing its model in the interface. Writes a contact sheet of all of them to
// <build>/model_icons.png for a look.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "items/icon_image.h"
#include "items/item_catalogue.h"
#include "items/model_icon.h"
#include "platform/files.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "tests/support/temp_dir.h"

namespace tb {
namespace {

// Channels are widened from bytes to int so that sums and products in the checks cannot wrap;
// Light ranges from 0 to 765.
struct Px {
    int r, g, b, a;
    int Light() const { return r + g + b; }
};

// Pixels lie row by row with four bytes each: in a picture 64 wide, (2, 1) starts at byte (64 + 2)
// * 4 = 264. There is no bounds check, so x and y must be inside the picture.
Px At(const IconPixels& p, int x, int y) {
    const uint8_t* q = &p.rgba[(size_t(y) * p.width + x) * 4];
    return {q[0], q[1], q[2], q[3]};
}

// Starts at the first alpha byte and steps from one to the next. Only fully opaque pixels count,
// so half-covered edges are left out.
int Covered(const IconPixels& p) {
    int n = 0;
    for (size_t i = 3; i < p.rgba.size(); i += 4) n += p.rgba[i] == 255;
    return n;
}

// A single pale colour on all sides, so that brightness differences between faces come from the
// light and not from the paint.
std::shared_ptr<Mesh> PaleBox(Vec3 size) {
    MeshBuilder b;
    b.Add(*MeshBuilder::Box(size), Mat4(1.0f), Color{0.9f, 0.85f, 0.8f, 1});
    return b.Build("box");
}

// A cube's three visible faces in the fixed view: the top above the middle, the front (+z) right of it below,
// the +x side left of it below.
struct Faces {
    Px top, front, side;
};
// The sample points scale with the picture: at 96 pixels they are (48, 21), (65, 59) and (30, 59).
// They fit a cube seen in the default view; another shape or view needs other points.
Faces FacesOf(const IconPixels& p) {
    const int n = p.width;
    return {At(p, n / 2, n * 22 / 100), At(p, n * 68 / 100, n * 62 / 100), At(p, n * 32 / 100, n * 62 / 100)};
}

TEST(ModelIconRender, a_box_covers_the_middle_leaves_the_corners_clear_and_is_rimmed_in_dark) {
    const int n = 64;
    IconPixels p = RenderModelIcon(*PaleBox({1, 1, 1}), n);
    ASSERT_EQ(p.width, n);
    ASSERT_EQ(p.rgba.size(), size_t(n) * n * 4);
    EXPECT_EQ(At(p, n / 2, n / 2).a, 255);
    for (auto [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}}) EXPECT_EQ(At(p, x, y).a, 0) << x << "," << y;
    // Along the middle row from the left edge: clear, then the dark rim, then the box's lit faces.
    int x = 0;
    while (x < n && At(p, x, n / 2).a == 0) ++x;
    // Also keeps the reads below inside the row: with x under 16, x + 8 stays under 24 of 64.
    ASSERT_LT(x, n / 4) << "framed to its bounds, the box reaches close to the edge";
    // Starts at the largest possible sum. One dark pixel among the first three covered ones is
    // enough, so a soft outermost pixel does no harm.
    int darkest = 255 * 3;
    for (int k = x; k < x + 3; ++k) darkest = std::min(darkest, At(p, k, n / 2).Light());
    EXPECT_LT(darkest, 3 * 40) << "a dark rim where the silhouette begins";
    EXPECT_GT(At(p, x + 8, n / 2).Light(), 3 * 90) << "the box itself is lit";
    // The rim is outside the box: no dark pixel in its middle.
    EXPECT_GT(At(p, n / 2, n / 2).Light(), 3 * 90);
}

TEST(ModelIconRender, faces_are_lit_by_the_fixed_light_and_follow_it_when_it_moves) {
    auto box = PaleBox({1, 1, 1});
    Faces lit = FacesOf(RenderModelIcon(*box, 96));
    for (const Px& f : {lit.top, lit.front, lit.side}) ASSERT_EQ(f.a, 255);
    EXPECT_GT(lit.top.Light(), lit.front.Light());
    // 30 on the sum of three channels is 10 per channel, a margin that rounding cannot produce.
    EXPECT_GT(lit.front.Light(), lit.side.Light() + 30) << "the front faces the light more than the +x side";
    // Warm light: the lit top leans to red.
    EXPECT_GT(lit.top.r, lit.top.b);

    ModelIconLook fromTheSide;
    // Points mostly along +x. Against the face normals it gives 0.9 for the side, 0.3 for the top
    // and -0.2 for the front, hence the order expected below.
    fromTheSide.light = {0.9f, 0.3f, -0.2f};
    Faces turned = FacesOf(RenderModelIcon(*box, 96, fromTheSide));
    EXPECT_GT(turned.side.Light(), turned.front.Light() + 30);
    EXPECT_GT(turned.side.Light(), turned.top.Light());
}

TEST(ModelIconRender, part_colours_show_and_any_size_of_model_fills_the_picture) {
    MeshBuilder b;
    b.Add(*MeshBuilder::Box({1, 1, 1}), Mat4(1.0f), Color{0.8f, 0.1f, 0.1f, 1});
    IconPixels red = RenderModelIcon(*b.Build(), 64);
    Px mid = At(red, 32, 32);
    // The paint has eight times as much red as green or blue, so a factor of two leaves room for
    // tinted light and shading.
    EXPECT_GT(mid.r, 2 * mid.g);
    EXPECT_GT(mid.r, 2 * mid.b);

    const int tiny = Covered(RenderModelIcon(*PaleBox({0.05f, 0.05f, 0.05f}), 64));
    const int huge = Covered(RenderModelIcon(*PaleBox({20, 20, 20}), 64));
    EXPECT_GT(tiny, 64 * 64 / 3);
    // The two boxes differ 400 times in size, yet their pictures may differ by 64 pixels at most,
    // as much as one row.
    EXPECT_NEAR(tiny, huge, 64);
    // A long thin thing is framed by its long side: it fills the picture one way only.
    IconPixels post = RenderModelIcon(*PaleBox({0.1f, 3, 0.1f}), 64);
    int widest = 0;
    for (int y = 0; y < 64; ++y) {
        int w = 0;
        // Counts partly transparent pixels as well, so the width includes rim and soft edges.
        for (int x = 0; x < 64; ++x) w += At(post, x, y).a > 0;
        widest = std::max(widest, w);
    }
    EXPECT_LT(widest, 20);
    EXPECT_GT(At(post, 32, 4).a + At(post, 32, 59).a, 0) << "reaches the top and the bottom";

    // A mesh without geometry has no bounds to frame; it must still come back as a picture, with
    // no opaque pixel in it.
    Mesh empty;
    EXPECT_EQ(Covered(RenderModelIcon(empty, 32)), 0);
}

// A folder of models of our own for the cache.
class ModelIconCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The assets folder is a setting for the whole process, so the old one is remembered here
        // and put back in TearDown for the tests that follow.
        before_ = files::AssetsDir();
        std::filesystem::create_directories(assets_.path() / "models");
        Write("palette.json", R"({"colors": {"wood": "#8a6442"}})");
        Write("models/crate.json", Crate("wood"));
        Write("models/knob.json", R"({"parts": [{"shape": "sphere", "radius": 0.1, "color": "#202020"}]})");
        // Includes both other models, so its picture depends on three model files and, through the
        // crate's "wood", on the palette.
        Write("models/lidded.json",
              R"({"parts": [{"model": "crate"}, {"model": "knob", "position": [0, 0.6, 0]}]})");
        files::SetAssetsDir(assets_.path().string());
    }
    void TearDown() override { files::SetAssetsDir(before_); }

    // The colour may be a palette name such as "wood" or a literal such as "#2060c0"; the tests
    // use both.
    static std::string Crate(const std::string& colour) {
        return R"({"parts": [{"shape": "box", "size": [1, 0.8, 1], "color": ")" + colour + R"("}]})";
    }
    void Write(const std::string& rel, const std::string& text) {
        // The stream is a temporary, closed at the end of the statement, so the bytes are written
        // before a cache reads the file.
        std::ofstream(assets_ / rel, std::ios::binary) << text;
    }

    testing::TempDir assets_{"tb-icon-assets"}, kept_{"tb-icon-kept"};
    // A subfolder the fixture does not create, so the first cache of a test starts without it.
    std::string folder() const { return kept_ / "icons"; }
    std::string before_;
};

TEST_F(ModelIconCacheTest, a_picture_is_kept_and_read_back_while_the_model_is_unchanged) {
    ModelIconCache first(folder());
    auto drawn = first.Get("crate", 48);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(first.drawn(), 1);
    EXPECT_TRUE(files::Exists(first.FileOf("crate", 48)));
    EXPECT_GT(Covered(*drawn), 48 * 48 / 4);

    // A second cache object on the same folder plays the part of a restarted program: what it
    // knows of the first can come only from disk, and its counters start at 0.
    ModelIconCache next(folder());  // the next run
    auto kept = next.Get("crate", 48);
    ASSERT_TRUE(kept);
    EXPECT_EQ(next.drawn(), 0);
    EXPECT_EQ(next.reused(), 1);
    EXPECT_EQ(kept->rgba, drawn->rgba);
    // Another size or another view is another picture.
    ASSERT_TRUE(next.Get("crate", 32));
    EXPECT_EQ(next.drawn(), 1);
    ModelIconLook behind;
    // Turned relative to the default, so this stays a different view even if the default yaw is
    // changed.
    behind.yaw += 180;
    ASSERT_TRUE(next.Get("crate", 48, behind));
    EXPECT_EQ(next.drawn(), 2);
}

TEST_F(ModelIconCacheTest, changed_bytes_of_the_model_of_what_it_includes_or_of_the_palette_draw_it_again) {
    struct Case {
        const char* what;
        const char* file;
        std::string text;
        bool looksDifferent;  // the palette is read once per run: its change shows from the next run on
    };
    const Case cases[] = {
        {"the model", "models/lidded.json",
         R"({"parts": [{"model": "crate"}, {"model": "knob", "position": [0.3, 0.6, 0]}]})", true},
        {"an included model", "models/crate.json", Crate("#2060c0"), true},
        {"an included model's include", "models/knob.json",
         R"({"parts": [{"shape": "sphere", "radius": 0.2, "color": "#202020"}]})", true},
        {"the palette", "palette.json", R"({"colors": {"wood": "#c0c0c0"}})", false},
    };
    // The edits pile up, as no case restores its file. The first cache of a round brings the kept
    // picture up to date with the files as they stand, so the redraw counted afterwards is due to
    // this round's edit alone.
    for (const Case& c : cases) {
        ModelIconCache before(folder());
        auto old = before.Get("lidded", 48);
        ASSERT_TRUE(old) << c.what;
        Write(c.file, c.text);
        ModelIconCache after(folder());
        auto fresh = after.Get("lidded", 48);
        ASSERT_TRUE(fresh) << c.what;
        // The count is checked for the palette too, where the redrawn picture may look the same:
        // changed bytes are what calls for a redraw, not a changed look.
        EXPECT_EQ(after.drawn(), 1) << c.what;
        if (c.looksDifferent) {
            EXPECT_NE(fresh->rgba, old->rgba) << c.what;
        }
        ModelIconCache again(folder());
        ASSERT_TRUE(again.Get("lidded", 48));
        EXPECT_EQ(again.reused(), 1) << c.what << ": the new picture is kept";
    }
}

TEST_F(ModelIconCacheTest, a_damaged_or_foreign_kept_file_is_drawn_again_and_replaced) {
    ModelIconCache first(folder());
    auto good = first.Get("crate", 40);
    ASSERT_TRUE(good);
    const std::string path = first.FileOf("crate", 40);
    // The intact file serves twice: as the source of the damaged variants and as the result
    // expected after each repair.
    const std::string bytes = *files::ReadFile(path);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = bytes, badMagic = bytes, otherVersion = bytes;
    // XOR with a non-zero mask changes the byte whatever it held, so this variant cannot turn out
    // equal to the original. The length stays right, so a check of the size would not notice it.
    flipped[bytes.size() / 2] ^= 0x40;
    badMagic[0] = 'X';
    otherVersion[4] ^= 1;
    const Case cases[] = {{"empty", ""},
                          {"cut short", bytes.substr(0, bytes.size() - 7)},
                          {"too long", bytes + "extra"},
                          {"a pixel changed", flipped},
                          {"not ours", badMagic},
                          {"another version", otherVersion},
                          {"text", "hello"}};
    for (const Case& c : cases) {
        // Each round overwrites the file that the round before left whole again, so the cases do
        // not depend on their order.
        ASSERT_TRUE(files::WriteFileAtomic(path, c.bytes)) << c.what;
        ModelIconCache cache(folder());
        auto px = cache.Get("crate", 40);
        ASSERT_TRUE(px) << c.what;
        EXPECT_EQ(cache.drawn(), 1) << c.what;
        EXPECT_EQ(px->rgba, good->rgba) << c.what;
        // Asks for byte equality, so both drawing and file format must be repeatable: a timestamp
        // in the file, for instance, would break this.
        EXPECT_EQ(*files::ReadFile(path), bytes) << c.what << ": the file is whole again";
    }
    // A folder where the file should be: drawn every time, never a failure.
    std::filesystem::remove(path);
    // A directory of that name can be neither read as a picture nor replaced by a file, so the
    // cache has to hand out its drawing without keeping it.
    std::filesystem::create_directories(path);
    ModelIconCache blocked(folder());
    EXPECT_TRUE(blocked.Get("crate", 40));
}

TEST_F(ModelIconCacheTest, a_missing_or_broken_model_gives_no_picture_and_says_which_file) {
    Write("models/broken.json", R"({"parts": [{"shape": "cilinder"}]})");
    Write("models/dangling.json", R"({"parts": [{"model": "nowhere"}]})");
    ModelIconCache cache(folder());
    // The first element spells out std::pair so that the list's type can be deduced; the braces
    // after it follow that type. For "dangling" the message must name the included file that is
    // absent, not the model asked for.
    for (auto [model, mention] : {std::pair{"absent", "models/absent.json"}, {"broken", "models/broken.json"},
                                  {"dangling", "models/nowhere.json"}}) {
        std::string error;
        EXPECT_FALSE(cache.Get(model, 32, {}, &error)) << model;
        EXPECT_NE(error.find(mention), std::string::npos) << model << ": " << error;
    }
    // Failed attempts must not count as drawn.
    EXPECT_EQ(cache.drawn(), 0);
}

// The real catalogue and models.
class StructureIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        files::SetAssetsDir(TB_ASSETS_DIR);
        // Points the data folder at a temporary directory, so the test does not write into a real
        // one.
        files::SetDataDir(data_.path().string());
    }
    testing::TempDir data_{"tb-icon-data"};
};

TEST_F(StructureIconTest, every_structure_item_shows_its_model_and_other_items_keep_their_drawings) {
    const ItemCatalogue& cat = ItemCatalogue::Shared();
    auto ui = CreateUiSystem();
    int structures = 0;
    std::vector<IconPixels> sheet;
    for (const ItemInfo& info : cat.items()) {
        IconDesc d = ItemIconDesc(info, 76);
        // A negative element marks an item that is no structure; it must not carry a model
        // picture.
        if (info.element < 0) {
            EXPECT_FALSE(d.image) << info.name;
            continue;
        }
        // Counted before the checks, so an item whose picture fails does not also upset the total
        // at the end.
        ++structures;
        EXPECT_EQ(StructureModelName(info.element), "structure_" + [&] {
            std::string snake;  // the element's name in snake case is its model's
            for (size_t i = 0; i < info.name.size(); ++i) {
                char ch = info.name[i];
                // An underscore goes only between a lower-case and an upper-case letter:
                // "WoodWall" becomes "wood_wall", while a run of capitals stays together, "ABWall"
                // becoming "abwall".
                if (std::isupper(static_cast<unsigned char>(ch)) && i > 0 &&
                    std::islower(static_cast<unsigned char>(info.name[i - 1])))
                    snake += '_';
                snake += char(std::tolower(static_cast<unsigned char>(ch)));
            }
            return snake;
        }()) << info.name;
        EXPECT_TRUE(d.image) << info.name << ": no model " << StructureModelName(info.element);
        auto px = d.image ? d.image->draw(76) : nullptr;
        EXPECT_TRUE(px) << info.name;
        if (!px) continue;
        EXPECT_LE(px->width, 76);
        // Framed to fill the picture one way at least, and more than a speck (a post is thin, a ladder is gaps).
        int drawn = 0, x0 = px->width, x1 = -1, y0 = px->height, y1 = -1;
        // Finds the bounding box of the visible pixels. The bounds start inverted, so a blank
        // picture gives a negative extent and fails the check below.
        for (int y = 0; y < px->height; ++y)
            for (int x = 0; x < px->width; ++x)
                if (At(*px, x, y).a > 0) ++drawn, x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        // Both bounds are inclusive, hence the + 1. At 76 pixels the limit is 68, which columns 4
        // to 71 just reach.
        EXPECT_GE(std::max(x1 - x0, y1 - y0) + 1, px->width * 9 / 10) << info.name;
        EXPECT_GT(drawn, px->width * px->height / 30) << info.name << " is too small to read";
        sheet.push_back(*px);
        // The interface paints the model, not the drawing.
        IconDesc drawing = d;
        // The copy differs only in lacking the image, so equal results from Icon would mean that
        // the image was ignored.
        drawing.image = nullptr;
        EXPECT_FALSE(ui->Icon(d) == ui->Icon(drawing)) << info.name;
    }
    EXPECT_EQ(structures, kStructureElementCount);

    // The contact sheet: ten to a row on a slot's dark colour.
    const int cell = 84, cols = 10, rows = int(sheet.size() + cols - 1) / cols;
    PixelImage img;
    img.width = cols * cell;
    // Keeps the sheet at least one row high, so that it has a valid size even if no picture was
    // collected.
    img.height = std::max(1, rows) * cell;
    img.rgba.assign(size_t(img.width) * img.height * 4, 0);
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) img.rgba[i] = 30, img.rgba[i + 1] = 34, img.rgba[i + 2] = 40, img.rgba[i + 3] = 255;
    for (size_t k = 0; k < sheet.size(); ++k) {
        const IconPixels& p = sheet[k];
        // Centres a picture in its cell: number 23 at 76 pixels goes to column 3, row 2, with a
        // margin of 4, so its corner is at (256, 172).
        const int ox = int(k % cols) * cell + (cell - p.width) / 2, oy = int(k / cols) * cell + (cell - p.height) / 2;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t* s = &p.rgba[(size_t(y) * p.width + x) * 4];
                uint8_t* t = &img.rgba[(size_t(oy + y) * img.width + ox + x) * 4];
                // Blends the icon over the background already in t. The weights add up to 255, so
                // the result fits a byte: 200 at alpha 128 over 30 gives 29410 / 255 = 115. The
                // sheet's own alpha is left at 255.
                for (int c = 0; c < 3; ++c) t[c] = uint8_t((s[c] * s[3] + t[c] * (255 - s[3])) / 255);
            }
    }
    std::string error;
    EXPECT_TRUE(WritePng(std::string(TB_BINARY_DIR) + "/model_icons.png", img, error)) << error;
}

}  // namespace
}  // namespace tb
