// Pictures drawn in code: item icons from their descriptions and vector drawings, language flags, and their
// parsing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/support/temp_dir.h"
#include "items/icon_image.h"
#include "items/item_catalogue.h"
#include "platform/files.h"
#include "tests/ui/soft_raster.h"
#include "tests/ui/ui_fixture.h"

namespace tb::test {
namespace {

// Four bytes per pixel in the order r, g, b, a, with rows running down from the top. at() does not
// check its arguments, and its pointer holds only while rgba is left unchanged. In a 64-pixel-wide
// picture at(1, 1) points at byte (64 + 1) * 4 = 260.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
};

// A sprite's pixels cut out of its atlas, rows from the top.
Pixels Cut(const Sprite& s) {
    Pixels p;
    const UiImage& img = *s.image;
    // The first row comes from uvMax.y, because that is the sprite's top edge and the atlas rows
    // are read downward from there. lround is needed since uv times atlas size can land just under
    // a whole number; 33.9999 must give 34, where a plain cast would start one pixel too early.
    int x0 = int(std::lround(s.uvMin.x * img.width)), y0 = int(std::lround(s.uvMax.y * img.height));
    p.w = int(s.size.x);
    p.h = int(s.size.y);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            for (int k = 0; k < 4; ++k) p.rgba.push_back(img.rgba[(size_t(y0 + y) * img.width + x0 + x) * 4 + k]);
    return p;
}

// Sum of absolute byte differences over all four channels, so one pixel that goes from opaque
// white to clear black adds 4 * 255 = 1020. The loop runs over a's bytes, so b must have at least
// as many; callers compare pictures of one size.
long Difference(const Pixels& a, const Pixels& b) {
    long d = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) d += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return d;
}

class PicturesTest : public UiTest {};

// Each name is parsed to a shape and drawn with the same colours and letters, so any difference
// between two icons comes from the shape alone.
TEST_F(PicturesTest, every_shape_gives_its_own_icon_and_equal_descriptions_share_one) {
    const char* names[] = {"circle", "square", "rounded", "diamond", "triangle", "hexagon", "drop", "star", "bar", "cross"};
    std::vector<Pixels> icons;
    for (const char* n : names) {
        IconDesc d;
        ASSERT_TRUE(ParseIconShape(n, d.shape)) << n;
        d.bg = Color{0.2f, 0.5f, 0.8f, 1};
        d.fg = Color::White();
        d.symbol = "Ab";
        Sprite s = ui->Icon(d);
        ASSERT_TRUE(s) << n;
        EXPECT_EQ(ui->Icon(d), s) << "made once";
        icons.push_back(Cut(s));
        // Opaque in the middle, clear in the corners (except the square ones, which still leave a margin).
        const Pixels& p = icons.back();
        // Rows count downward, so this looks 20 rows below the centre, which requires an icon more
        // than 40 rows high. Index 3 is the alpha byte.
        EXPECT_EQ(p.at(p.w / 2, p.h / 2 + 20)[3], 255) << n;
        EXPECT_EQ(p.at(1, 1)[3], 0) << n;
    }
    // Compares each unordered pair once, 45 for ten names. The limit of 200000 equals about 196
    // pixels changing completely in all four channels, well beyond what edge smoothing alone would
    // give.
    for (size_t i = 0; i < icons.size(); ++i)
        for (size_t j = i + 1; j < icons.size(); ++j)
            EXPECT_GT(Difference(icons[i], icons[j]), 200000) << names[i] << " vs " << names[j];
}

TEST_F(PicturesTest, letters_and_colours_make_icons_of_one_shape_distinct) {
    // Fixes the shape and the yellow foreground, so two results can differ only by the letters or
    // the background passed in. It returns copied pixels, not a sprite.
    auto make = [&](const char* sym, Color bg) {
        IconDesc d;
        d.shape = IconDesc::Shape::Circle;
        d.bg = bg;
        d.fg = Color{1, 1, 0, 1};
        d.symbol = sym;
        return Cut(ui->Icon(d));
    };
    Pixels wd = make("Wd", {0.6f, 0.3f, 0.1f, 1}), lg = make("Lg", {0.6f, 0.3f, 0.1f, 1}),
           wdBlue = make("Wd", {0.1f, 0.3f, 0.7f, 1}), blank = make("", {0.6f, 0.3f, 0.1f, 1});
    // Changing the letters touches only the pixels under them, while changing the background
    // touches the whole shape, hence the tenfold higher limit on the next line.
    EXPECT_GT(Difference(wd, lg), 50000);
    EXPECT_GT(Difference(wd, wdBlue), 500000);
    // The letters are drawn in the foreground colour: yellow pixels exist only with a symbol.
    auto yellow = [](const Pixels& p) {
        long n = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const uint8_t* c = p.at(x, y);
                // The comparison adds 0 or 1. Full foreground is 255, 255, 0 and passes; the brown
                // background, about 153, 77, 26, fails on red, and so do smoothed edge pixels that
                // lie well between the two.
                n += c[0] > 230 && c[1] > 230 && c[2] < 40;
            }
        return n;
    };
    EXPECT_GT(yellow(wd), 300);
    EXPECT_EQ(yellow(blank), 0);
}

// Samples single points of each flag, placed in the middle of a stripe or emblem and given as
// fractions, so the table does not depend on the size at which flags are drawn.
TEST_F(PicturesTest, flags_show_their_colours_where_they_belong) {
    struct Sample {
        const char* lang;
        float u, v;  // 0..1 from the top-left corner
        uint8_t r, g, b;
    };
    const Sample samples[] = {
        {"DE", 0.5f, 0.15f, 13, 13, 13},   {"DE", 0.5f, 0.5f, 222, 0, 0},   {"DE", 0.5f, 0.85f, 255, 207, 0},
        {"FR", 0.15f, 0.5f, 0, 36, 148},   {"FR", 0.5f, 0.5f, 255, 255, 255}, {"FR", 0.85f, 0.5f, 237, 41, 56},
        {"UA", 0.5f, 0.25f, 0, 92, 186},   {"UA", 0.5f, 0.75f, 255, 214, 0},
        {"RU", 0.5f, 0.15f, 255, 255, 255}, {"RU", 0.5f, 0.5f, 0, 56, 166},  {"RU", 0.5f, 0.85f, 214, 43, 31},
        {"SP", 0.5f, 0.1f, 171, 20, 28},   {"SP", 0.8f, 0.5f, 250, 196, 0},
        {"TH", 0.5f, 0.08f, 166, 26, 51},  {"TH", 0.5f, 0.25f, 255, 255, 255}, {"TH", 0.5f, 0.5f, 46, 41, 92},
        {"TR", 0.9f, 0.2f, 227, 10, 23},   {"CN", 0.9f, 0.8f, 237, 28, 36},  {"CN", 0.167f, 0.25f, 255, 222, 0},
        {"PT", 0.1f, 0.2f, 0, 102, 0},     {"PT", 0.9f, 0.2f, 255, 0, 0},
        {"EN", 0.5f, 0.5f, 199, 15, 46},   {"EN", 0.5f, 0.08f, 199, 15, 46}, {"EN", 0.08f, 0.5f, 199, 15, 46},
        {"EN", 0.2f, 0.1f, 0, 36, 125},
    };
    for (const Sample& s : samples) {
        Sprite f = ui->Flag(s.lang);
        ASSERT_TRUE(f) << s.lang;
        Pixels p = Cut(f);
        // Scaling by size minus one keeps the fractions 0 to 1 inside the picture: at a width of
        // 61, u = 0.5 reads column 30 and u = 1 would read column 60, the last one.
        const uint8_t* c = p.at(int(s.u * (p.w - 1)), int(s.v * (p.h - 1)));
        EXPECT_NEAR(c[0], s.r, 3) << s.lang << " at " << s.u << "," << s.v;
        EXPECT_NEAR(c[1], s.g, 3) << s.lang << " at " << s.u << "," << s.v;
        EXPECT_NEAR(c[2], s.b, 3) << s.lang << " at " << s.u << "," << s.v;
    }
    // An unknown language yields a sprite that converts to false, which callers can test.
    EXPECT_FALSE(ui->Flag("XX"));
    // Ten flags, no two alike.
    const char* langs[] = {"EN", "DE", "CN", "PT", "FR", "UA", "RU", "SP", "TR", "TH"};
    for (int i = 0; i < 10; ++i)
        for (int j = i + 1; j < 10; ++j)
            EXPECT_GT(Difference(Cut(ui->Flag(langs[i])), Cut(ui->Flag(langs[j]))), 100000) << langs[i] << langs[j];
}

// Shape names are matched with their case, so "Hexagon" is refused, while hex digits may be upper
// or lower case.
TEST(IconParsing, reads_shapes_and_colours_and_refuses_bad_ones) {
    IconDesc::Shape s;
    EXPECT_TRUE(ParseIconShape("hexagon", s));
    EXPECT_EQ(s, IconDesc::Shape::Hexagon);
    EXPECT_FALSE(ParseIconShape("Hexagon", s));
    EXPECT_FALSE(ParseIconShape("oval", s));
    struct Case {
        const char* text;
        bool ok;
        Color want;
    };
    // Six digits give an opaque colour and eight carry the alpha last: 80 in hex is 128, so the
    // second case ends with 128 / 255. The leading # is required, and other lengths or non-hex
    // digits are refused. The wanted colour is compared only for accepted texts.
    for (Case c : {Case{"#ff8000", true, {1, 128 / 255.0f, 0, 1}}, Case{"#00FF0080", true, {0, 1, 0, 128 / 255.0f}},
                   Case{"ff8000", false, {}}, Case{"#ff80", false, {}}, Case{"#gg0000", false, {}}}) {
        Color got;
        EXPECT_EQ(ParseHexColor(c.text, got), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(got, c.want) << c.text;
        }
    }
}


// Item drawings --------------------------------------------------------------------------------------------

bool Near(const uint8_t* px, Color c, int tolerance) {
    // Compares red, green and blue only; callers that care about alpha check it separately. Each
    // wanted channel is scaled to a byte and rounded, so 0.2 becomes 51 and a tolerance of 2
    // accepts 49 to 53. One channel out of range is enough to fail.
    const float want[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k)
        if (std::abs(int(px[k]) - int(std::lround(want[k] * 255))) > tolerance) return false;
    return true;
}

// Adds the shipped item catalogue to the UI fixture, along with a helper that parses small drawing
// files from text.
class ItemDrawingsTest : public UiTest {
protected:
    void SetUp() override {
        // The test framework calls only this override, so the base set-up has to be called by
        // hand. The assets directory is then set before the catalogue is loaded and before tests
        // look up asset paths.
        UiTest::SetUp();
        files::SetAssetsDir(TB_ASSETS_DIR);
        catalogue = ItemCatalogue::LoadDefault();
    }
    /// The drawing file's faults for a file holding only `icons` (the members of "icons").
    static std::vector<std::string> Faults(const std::string& icons, ItemPictures* out = nullptr) {
        // The text passed in is spliced into a whole JSON file. Colour names can come from two
        // places here: "sand" is defined in the file itself and "sea" is handed in by the caller,
        // so tests can use either.
        std::vector<std::string> errors;
        ItemPictures p = ItemPictures::FromJson("{\"colours\": {\"sand\": \"#e0c080\"}, \"icons\": {" + icons + "}}",
                                                "icons.json", errors, {{"sea", Color{0, 0.5f, 1, 1}}});
        if (out) *out = std::move(p);
        return errors;
    }
    ItemCatalogue catalogue;
};

TEST_F(ItemDrawingsTest, the_shipped_drawings_cover_every_catalogue_item_without_a_fault) {
    std::vector<std::string> names;
    for (const ItemInfo& i : catalogue.items()) names.push_back(i.name);
    ASSERT_EQ(names.size(), 113u);
    const auto faults = CheckItemIcons(files::AssetPath("items/icons.json"), names);
    // The faults are joined into one message so that a single failing run lists every drawing that
    // needs attention.
    std::string all;
    for (const auto& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
    for (const ItemInfo& info : catalogue.items()) {
        IconDesc d = ItemIconDesc(info, 34);
        EXPECT_TRUE(d.picture) << info.name;
        EXPECT_EQ(d.pixels, 34);
    }
    // The interface's own buttons are pictures too, and a fault in one is named like an item's.
    for (const char* name : {"Inventory", "Bin", "Close"}) EXPECT_TRUE(ItemPictures::Shared().FindInterface(name)) << name;
    // The circle has neither a radius nor a colour, yet exactly one fault is expected for it. The
    // message must give the section, the button and the shape's index, counted from 0.
    std::vector<std::string> errors;
    ItemPictures::FromJson(R"({"icons": {}, "interface": {"Bin": [{"circle": [32, 32]}]}})", "icons.json", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("icons.json: interface Bin: shape 0"), std::string::npos) << errors[0];
}

TEST_F(ItemDrawingsTest, item_icons_draw_no_letters) {
    // Letters are painted in the foreground colour; a pure magenta one shows any that slip into a picture.
    const Color magenta{1, 0, 1, 1};
    // Counts pixels that are close to magenta and more than half opaque. The wide tolerance of 60
    // also catches partly blended letter edges: red and blue from 195 up, green up to 60.
    auto magentaPixels = [&](const Pixels& p) {
        long n = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) n += Near(p.at(x, y), magenta, 60) && p.at(x, y)[3] > 128;
        return n;
    };
    // The control case: an icon without a picture must show magenta letters. Without it, the zero
    // counts below would also pass if fonts were absent or the counting did not work.
    IconDesc lettered;
    lettered.shape = IconDesc::Shape::Rounded;
    lettered.fg = magenta;
    lettered.symbol = "Wd";
    lettered.pixels = 76;
    ASSERT_TRUE(ui->hasFonts());
    ASSERT_GT(magentaPixels(Cut(ui->Icon(lettered))), 100) << "without a picture the letters are drawn";
    for (const ItemInfo& info : catalogue.items()) {
        IconDesc d = ItemIconDesc(info, 76);
        ASSERT_TRUE(d.picture) << info.name;
        // The symbol and foreground are set on purpose, so a count of zero shows that having a
        // picture suppresses the letters, not that there were none to draw.
        d.fg = magenta;
        d.symbol = "Wd";
        EXPECT_EQ(magentaPixels(Cut(ui->Icon(d))), 0) << info.name;
    }
}

TEST_F(ItemDrawingsTest, a_damaged_drawing_is_refused_naming_file_item_and_shape) {
    const std::string good = R"({"circle": [32, 32, 10], "colour": "#ffffff"})";
    struct Case {
        const char* shape;
        const char* says;
    };
    // Each entry pairs a shape with a part of the message it must cause. The numbers sit just past
    // a rule: the four-number polygon has 2 points, and the rect starting at x = 50 with width 20
    // ends at 70, outside the 64-unit canvas.
    const Case cases[] = {
        {R"({"text": "Hk", "colour": "#ffffff"})", "unknown shape \"text\""},
        {R"({"circle": [32, 32, 8], "colour": "#12345"})", "bad colour \"#12345\""},
        {R"({"circle": [32, 32, 8], "colour": "brine"})", "bad colour \"brine\""},
        {R"({"circle": [32, 32, 8], "colour": "sand", "outline": "#zz0000"})", "bad outline colour"},
        {R"({"polygon": [10, 10, 20, 20], "colour": "#ffffff"})", "too few points for a polygon: 2"},
        {R"({"polygon": [10, 10, 20, 20, 30], "colour": "#ffffff"})", "x, y pairs"},
        {R"({"polygon": [10, 10, 70, 20, 30, 40], "colour": "#ffffff"})", "point (70, 20) lies outside the 64 x 64 canvas"},
        {R"({"line": [10, -1, 20, 20], "width": 2, "colour": "#ffffff"})", "point (10, -1) lies outside"},
        {R"({"rect": [50, 50, 20, 4], "colour": "#ffffff"})", "a corner lies outside"},
        {R"({"line": [10, 10, 20, 20], "colour": "#ffffff"})", "a line needs a \"width\""},
        {R"({"circle": [32, 32, 0], "colour": "#ffffff"})", "a size must be above 0"},
        {R"({"circle": [32, 32, 8], "colour": "#ffffff", "width": 3})", "\"width\" belongs to lines"},
        {R"({"circle": [32, 32, 8], "colour": "#ffffff", "colour2": "#000000"})", "unknown field \"colour2\""},
        {R"({"circle": [32, 32, 8]})", "missing \"colour\""},
        {R"({"circle": [32, 32, 8], "rect": [1, 1, 2, 2], "colour": "#ffffff"})", "two shapes in one"},
    };
    for (const Case& c : cases) {
        ItemPictures pics;
        // A good shape comes before the damaged one, so the message must say shape 1, and "Hook"
        // must be dropped whole although its first shape is fine. "Axe" shows that the damage does
        // not spread to other items.
        auto faults = Faults("\"Axe\": [" + good + "], \"Hook\": [" + good + ", " + c.shape + "]", &pics);
        ASSERT_EQ(faults.size(), 1u) << c.shape;
        // rfind with start position 0 can match only at the beginning, so this checks that the
        // message starts with file, item and shape.
        EXPECT_EQ(faults[0].rfind("icons.json: Hook: shape 1: ", 0), 0u) << faults[0];
        EXPECT_NE(faults[0].find(c.says), std::string::npos) << faults[0];
        EXPECT_FALSE(pics.Find("Hook")) << "a damaged drawing is left out: " << c.shape;
        EXPECT_TRUE(pics.Find("Axe")) << "the others stay: " << c.shape;
    }
    EXPECT_FALSE(Faults("\"Hook\": []").empty()) << "a drawing needs a shape";
}

TEST_F(ItemDrawingsTest, a_drawing_reads_every_shape_and_colour_form) {
    ItemPictures pics;
    auto faults = Faults(R"("Hook": [
        {"polygon": [10, 10, 30, 10, 20, 30], "colour": "sand", "outline": "#000000", "outline_width": 2},
        {"circle": [32, 32, 5], "colour": "sea"},
        {"ellipse": [32, 40, 6, 3], "angle": 30, "colour": "#ff000080"},
        {"rect": [4, 6, 20, 10], "radius": 3, "colour": "#00ff00"},
        {"line": [1, 2, 3, 4, 5, 6], "width": 2.5, "colour": "#0000ff"}])", &pics);
    // The message after << is evaluated only when the check fails, so faults[0] is not read from
    // an empty list.
    ASSERT_TRUE(faults.empty()) << faults[0];
    auto pic = pics.Find("Hook");
    ASSERT_TRUE(pic);
    ASSERT_EQ(pic->shapes.size(), 5u);
    const auto& s = pic->shapes;
    EXPECT_EQ(s[0].kind, IconShape::Kind::Polygon);
    EXPECT_EQ(s[0].points.size(), 3u);
    EXPECT_EQ(s[0].colour, (Color{0xe0 / 255.0f, 0xc0 / 255.0f, 0x80 / 255.0f, 1}));
    EXPECT_EQ(s[0].outline, (Color{0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(s[0].outlineWidth, 2);
    EXPECT_EQ(s[1].colour, (Color{0, 0.5f, 1, 1})) << "a palette name";
    EXPECT_EQ(s[1].outline.a, 0) << "no outline unless asked";
    EXPECT_FLOAT_EQ(s[2].angle, 30);
    EXPECT_NEAR(s[2].colour.a, 128 / 255.0f, 1e-6);
    // The file gives the left, top, width and height 4, 6, 20, 10. The centre is 4 + 20 / 2 = 14
    // and 6 + 10 / 2 = 11, and radii holds the half sizes 10 and 5.
    EXPECT_EQ(s[3].points[0], (Vec2{14, 11})) << "a rect is kept by its centre";
    EXPECT_EQ(s[3].radii, (Vec2{10, 5}));
    EXPECT_FLOAT_EQ(s[3].corner, 3);
    EXPECT_EQ(s[4].points.size(), 3u);
    EXPECT_FLOAT_EQ(s[4].width, 2.5f);
}

TEST_F(ItemDrawingsTest, the_check_names_items_without_a_drawing_and_drawings_without_an_item) {
    tb::testing::TempDir temp("tb-icons");
    const std::string path = temp / "pictures_test_icons.json";
    const std::string circle = R"([{"circle": [32, 32, 10], "colour": "#ffffff"}])";
    // Sets up one case of each kind: "Hook" is in order, "Hoook" matches no item, and "Axe" has a
    // drawing that lacks its colour. "Wood", asked for below, has no entry at all.
    ASSERT_TRUE(files::WriteFileAtomic(path, "{\"icons\": {\"Hook\": " + circle + ", \"Hoook\": " + circle +
                                                 ", \"Axe\": [{\"circle\": [32, 32, 10]}]}}"));
    auto faults = CheckItemIcons(path, {"Hook", "Axe", "Wood"});
    // Removed before the checks so that a failing ASSERT leaves no file behind. The later call
    // that expects one fault for an unreadable file also depends on the file being gone.
    std::remove(path.c_str());
    ASSERT_EQ(faults.size(), 3u);
    // The order is part of the expectation: faults inside drawings first, then items without a
    // drawing, then drawings without an item. Messages carry the file's name without its
    // directory.
    EXPECT_EQ(faults[0], "pictures_test_icons.json: Axe: shape 0: missing \"colour\"") << "broken, not also missing";
    EXPECT_EQ(faults[1], "pictures_test_icons.json: Wood: no drawing for this item");
    EXPECT_EQ(faults[2], "pictures_test_icons.json: Hoook: a drawing for no item in the catalogue");
    EXPECT_EQ(CheckItemIcons(path, {"Hook"}).size(), 1u) << "an unreadable file is one fault";
    // Loaded from a file, a drawing may also name the game's palette colours.
    ASSERT_TRUE(files::WriteFileAtomic(path, R"({"icons": {"Hook": [{"circle": [32, 32, 10], "colour": "foam"}]}})"));
    faults = CheckItemIcons(path, {"Hook"});
    std::remove(path.c_str());
    EXPECT_TRUE(faults.empty()) << faults[0];
}

TEST_F(ItemDrawingsTest, a_picture_is_painted_at_the_size_asked_in_its_own_colours_over_the_tile) {
    const Color red{0.9f, 0.1f, 0.1f, 1}, blue{0.1f, 0.2f, 0.9f, 1};
    auto pic = std::make_shared<IconPicture>();
    // A disc of radius 12 in the middle of the 64-unit canvas, with an outline 4 units wide. The
    // sample points below follow from these numbers.
    IconShape disc;
    disc.kind = IconShape::Kind::Circle;
    disc.points = {{32, 32}};
    disc.radii = {12, 12};
    disc.colour = red;
    disc.outline = blue;
    disc.outlineWidth = 4;
    pic->shapes.push_back(disc);
    IconDesc d;
    d.bg = Color{0.2f, 0.7f, 0.3f, 1};
    d.picture = pic;
    for (int size : {34, 64, 76}) {
        d.pixels = size;
        Sprite s = ui->Icon(d);
        ASSERT_TRUE(s);
        EXPECT_EQ(s.size, (Vec2{float(size), float(size)}));
        Pixels p = Cut(s);
        const float k = size / 64.0f;
        // Sample points are in canvas units, scaled by k. The centre must be red; x = 46 is 14
        // units out, beyond the radius of 12, so the outline must lie outside the edge; x = 10 is
        // 22 units out, past both. At size 34, x = 46 becomes pixel 24.
        EXPECT_TRUE(Near(p.at(size / 2, size / 2), red, 2)) << size;
        EXPECT_TRUE(Near(p.at(int((32 + 14) * k), size / 2), blue, 2)) << size << ": the outline";
        EXPECT_EQ(p.at(int((32 + 14) * k), size / 2)[3], 255);
        const uint8_t* tile = p.at(int(10 * k), size / 2);
        EXPECT_EQ(tile[3], 255) << "the tile is opaque";
        EXPECT_FALSE(Near(tile, red, 40) || Near(tile, blue, 40)) << "the drawing stays inside its shapes";
        EXPECT_EQ(p.at(0, 0)[3], 0) << "rounded corners";
    }
    // The same picture over another accent is another icon; the same description is one.
    d.pixels = 64;
    Sprite green = ui->Icon(d);
    EXPECT_EQ(ui->Icon(d), green);
    d.bg = Color{0.8f, 0.2f, 0.6f, 1};
    EXPECT_GT(Difference(Cut(ui->Icon(d)), Cut(green)), 20000);
}

TEST_F(ItemDrawingsTest, every_shipped_icon_fills_its_middle_with_the_colours_of_its_drawing) {
    auto bare = std::make_shared<IconPicture>();
    for (const ItemInfo& info : catalogue.items()) {
        IconDesc d = ItemIconDesc(info, 64);
        ASSERT_TRUE(d.picture) << info.name;
        d.image = nullptr;  // structure pieces show their models; the drawing is their fallback, checked here too
        std::vector<Color> colours;
        for (const IconShape& s : d.picture->shapes) {
            // An outline with alpha 0 means there is none, so its colour must not count as one of
            // the drawing's.
            colours.push_back(s.colour);
            if (s.outline.a > 0) colours.push_back(s.outline);
        }
        Pixels icon = Cut(ui->Icon(d));
        IconDesc tileOnly = d;
        // A picture without shapes, with everything else kept the same, gives the bare tile.
        // Comparing the two icons pixel by pixel then shows what the drawing itself adds.
        tileOnly.picture = bare;
        Pixels tile = Cut(ui->Icon(tileOnly));
        // The middle half of the icon: how much of it the drawing covers, and in what.
        long changed = 0, fromDrawing = 0, total = 0;
        // Covers 32 x 32 = 1024 pixels, so more than 204 must differ from the tile.
        for (int y = 16; y < 48; ++y)
            for (int x = 16; x < 48; ++x) {
                ++total;
                const uint8_t *a = icon.at(x, y), *b = tile.at(x, y);
                // A summed difference under 24 counts as bare tile, which also means that parts
                // drawn in nearly the tile's own colour are not counted as covered.
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 24) continue;
                ++changed;
                // A colour of the drawing, a see-through one over the tile included (antialiased edges are not).
                const Color under{b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, 1};
                // The expected pixel is the tile colour mixed towards the drawing's colour by its
                // alpha. A red channel of 255 at alpha 0.5 over a tile value of 51 gives 153; an
                // opaque colour gives itself. The break counts a pixel once even if several
                // colours match.
                for (const Color& c : colours)
                    if (Near(a, math::Lerp(under, Color{c.r, c.g, c.b, 1}, c.a), 6)) {
                        ++fromDrawing;
                        break;
                    }
            }
        EXPECT_GT(changed, total / 5) << info.name << ": the middle is mostly empty";
        // Only a third has to match, because smoothed edges and overlapping see-through shapes
        // produce mixtures that are in no single listed colour.
        EXPECT_GT(fromDrawing, changed / 3) << info.name << ": the middle is not in the drawing's colours";
    }
}

TEST_F(ItemDrawingsTest, an_outlined_count_is_dark_on_every_side_where_a_shadow_is_dark_below_right) {
    // White letters on white: only what is drawn under them shows, and its box says on which sides.
    Box(canvas, "Back", {0, 0}, {400, 200});
    Text* t = ui::CreateText(canvas, "Count", "8", 60, Color::White(), TextAnchor::MiddleCenter);
    t->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {200, 100});
    t->bold = true;
    t->shadowColor = Color{0, 0, 0, 1};
    t->shadowOffset = {3, -3};
    // Draws a frame and finds the smallest box around the dark pixels. The scan covers exactly the
    // white "Back" box, 400 x 200 around the centre (640, 360), so nothing outside it counts.
    // Reading red alone is enough as everything here is black, white or grey.
    auto darkBox = [&](int& x0, int& y0, int& x1, int& y1) {
        Frame();
        test::RgbaImage img = test::Rasterize(ui->BuildDrawList(1280, 720), 1280, 720, 0xFF000000u);
        // Starting values that any found pixel replaces. If nothing dark is found, x1 and y1 stay
        // at -1, which the ASSERT on gx1 relies on.
        x0 = y0 = 1 << 20, x1 = y1 = -1;
        for (int y = 260; y < 460; ++y)
            for (int x = 440; x < 840; ++x)
                if (img.at(x, y)[0] < 100) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    };
    int gx0, gy0, gx1, gy1, sx0, sy0, sx1, sy1, ox0, oy0, ox1, oy1;
    // Black letters are measured first to get their own box; they then turn white, so that later
    // boxes hold only the shadow or outline. The shadow stays switched on when the outline is
    // added.
    t->color = Color{0, 0, 0, 1};
    darkBox(gx0, gy0, gx1, gy1);  // the letters themselves
    t->color = Color::White();
    t->shadow = true;
    darkBox(sx0, sy0, sx1, sy1);
    t->outline = true;
    darkBox(ox0, oy0, ox1, oy1);
    ASSERT_GE(gx1, 0) << "the letters are drawn";
    // The shadow lies 3 px right and below the letters, nothing of it left or above; the outline 3 px round.
    EXPECT_GT(sx0, gx0);
    EXPECT_GT(sy0, gy0);
    EXPECT_NEAR(sx1, gx1 + 3, 1);
    EXPECT_NEAR(sy1, gy1 + 3, 1);
    EXPECT_NEAR(ox0, gx0 - 3, 1);
    EXPECT_NEAR(oy0, gy0 - 3, 1);
    EXPECT_NEAR(ox1, gx1 + 3, 1);
    EXPECT_NEAR(oy1, gy1 + 3, 1);
}

}  // namespace
}  // namespace tb::test
