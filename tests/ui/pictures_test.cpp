// Pictures drawn in code: item icons from their descriptions, language flags, and their parsing.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/ui_fixture.h"

namespace tb::test {
namespace {

struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
};

// A sprite's pixels cut out of its atlas, rows from the top.
Pixels Cut(const Sprite& s) {
    Pixels p;
    const UiImage& img = *s.image;
    int x0 = int(std::lround(s.uvMin.x * img.width)), y0 = int(std::lround(s.uvMax.y * img.height));
    p.w = int(s.size.x);
    p.h = int(s.size.y);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            for (int k = 0; k < 4; ++k) p.rgba.push_back(img.rgba[(size_t(y0 + y) * img.width + x0 + x) * 4 + k]);
    return p;
}

long Difference(const Pixels& a, const Pixels& b) {
    long d = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) d += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return d;
}

class PicturesTest : public UiTest {};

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
        EXPECT_EQ(p.at(p.w / 2, p.h / 2 + 20)[3], 255) << n;
        EXPECT_EQ(p.at(1, 1)[3], 0) << n;
    }
    for (size_t i = 0; i < icons.size(); ++i)
        for (size_t j = i + 1; j < icons.size(); ++j)
            EXPECT_GT(Difference(icons[i], icons[j]), 200000) << names[i] << " vs " << names[j];
}

TEST_F(PicturesTest, letters_and_colours_make_icons_of_one_shape_distinct) {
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
    EXPECT_GT(Difference(wd, lg), 50000);
    EXPECT_GT(Difference(wd, wdBlue), 500000);
    // The letters are drawn in the foreground colour: yellow pixels exist only with a symbol.
    auto yellow = [](const Pixels& p) {
        long n = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const uint8_t* c = p.at(x, y);
                n += c[0] > 230 && c[1] > 230 && c[2] < 40;
            }
        return n;
    };
    EXPECT_GT(yellow(wd), 300);
    EXPECT_EQ(yellow(blank), 0);
}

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
        const uint8_t* c = p.at(int(s.u * (p.w - 1)), int(s.v * (p.h - 1)));
        EXPECT_NEAR(c[0], s.r, 3) << s.lang << " at " << s.u << "," << s.v;
        EXPECT_NEAR(c[1], s.g, 3) << s.lang << " at " << s.u << "," << s.v;
        EXPECT_NEAR(c[2], s.b, 3) << s.lang << " at " << s.u << "," << s.v;
    }
    EXPECT_FALSE(ui->Flag("XX"));
    // Ten flags, no two alike.
    const char* langs[] = {"EN", "DE", "CN", "PT", "FR", "UA", "RU", "SP", "TR", "TH"};
    for (int i = 0; i < 10; ++i)
        for (int j = i + 1; j < 10; ++j)
            EXPECT_GT(Difference(Cut(ui->Flag(langs[i])), Cut(ui->Flag(langs[j]))), 100000) << langs[i] << langs[j];
}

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
    for (Case c : {Case{"#ff8000", true, {1, 128 / 255.0f, 0, 1}}, Case{"#00FF0080", true, {0, 1, 0, 128 / 255.0f}},
                   Case{"ff8000", false, {}}, Case{"#ff80", false, {}}, Case{"#gg0000", false, {}}}) {
        Color got;
        EXPECT_EQ(ParseHexColor(c.text, got), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(got, c.want) << c.text;
        }
    }
}

}  // namespace
}  // namespace tb::test
