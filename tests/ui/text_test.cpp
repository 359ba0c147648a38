// Text: shaping in every game language, font choice per script, Thai marks, wrapping and the glyph atlas.

#include <gtest/gtest.h>

#include "tests/ui/sentences.h"
#include "tests/ui/ui_fixture.h"

namespace tb::test {
namespace {

class TextTest : public UiTest {};

TEST_F(TextTest, every_language_shapes_without_missing_glyphs_in_the_font_of_its_script) {
    ASSERT_TRUE(ui->hasFonts());
    for (const LangSentence& s : kSentences) {
        auto glyphs = ui->ShapeText(s.text, 24);
        ASSERT_FALSE(glyphs.empty()) << s.code;
        std::string want = s.code == "CN" ? "WenQuanYi Micro Hei" : s.code == "TH" ? "" : "DejaVu Sans";
        for (const ShapedGlyph& g : glyphs) {
            EXPECT_NE(g.glyph, 0u) << s.code << " has a missing glyph at byte " << g.cluster;
            if (!want.empty() && s.text[g.cluster] != ' ') {
                EXPECT_EQ(g.font, want) << s.code << " byte " << g.cluster;
            }
        }
        if (s.code == "TH") {
            // Thai letters come from a Thai font, not the Latin one.
            EXPECT_NE(glyphs[0].font, "DejaVu Sans");
            EXPECT_NE(glyphs[0].font, "WenQuanYi Micro Hei");
        }
    }
}

TEST_F(TextTest, thai_marks_sit_over_their_letter_without_taking_room) {
    // "ชิ้น": a consonant with an upper vowel and a tone mark stacked on it, then a final consonant.
    auto g = ui->ShapeText("\u0E0A\u0E34\u0E49\u0E19", 40);
    ASSERT_EQ(g.size(), 4u);
    // The marks take no room, and their ink sits above the consonant's and overlaps it sideways.
    for (int i : {1, 2}) {
        EXPECT_EQ(g[i].advance, 0.0f) << "mark " << i;
        EXPECT_GT(g[i].inkRight, g[0].inkLeft) << "mark " << i;
        EXPECT_LT(g[i].inkLeft, g[0].inkRight) << "mark " << i;
        EXPECT_GE(g[i].inkBottom, g[0].inkTop - 2) << "mark " << i << " is above the letter";
    }
    EXPECT_GT(g[2].inkBottom, g[1].inkBottom) << "the tone mark stacks over the vowel";
    EXPECT_GE(g[3].inkLeft, g[0].inkRight - 1);
}

TEST_F(TextTest, latin_and_han_in_one_text_use_a_font_each) {
    auto g = ui->ShapeText("+1 \u6728\u5934", 24);  // "+1 木头"
    ASSERT_EQ(g.size(), 5u);
    EXPECT_EQ(g[0].font, "DejaVu Sans");
    EXPECT_EQ(g[4].font, "WenQuanYi Micro Hei");
}

TEST_F(TextTest, wrapping_breaks_at_spaces_and_between_han_and_thai_syllables) {
    struct Case {
        const char* text;
        float width;
        int minLines;
    };
    for (Case c : {Case{"one two three four five six seven eight nine ten", 120, 4},
                   Case{"\u8D44\u6E90\u4E0D\u8DB3\uFF0C\u9700\u8981\u56DB\u5757\u6728\u5934\u3002", 80, 3},
                   Case{"\u0E17\u0E23\u0E31\u0E1E\u0E22\u0E32\u0E01\u0E23\u0E44\u0E21\u0E48\u0E40\u0E1E\u0E35\u0E22\u0E07\u0E1E\u0E2D", 90, 2}}) {
        Vec2 one = ui->MeasureText(c.text, 20, 0);
        Vec2 wrapped = ui->MeasureText(c.text, 20, c.width);
        EXPECT_LE(wrapped.x, c.width + 0.01f) << c.text;
        EXPECT_GE(wrapped.y, one.y + (c.minLines - 1) * 20 * 1.2f) << c.text;
    }
    // Line feeds always start a line; a text without them stays on one.
    Vec2 a = ui->MeasureText("a\nb\nc", 20, 0), b = ui->MeasureText("abc", 20, 0);
    EXPECT_NEAR(a.y - b.y, 2 * 25.0f, 1.0f);
}

TEST_F(TextTest, glyph_atlas_is_filled_on_demand_and_only_once) {
    auto ink = [&] {
        const UiImage& img = ui->glyphAtlas();
        long n = 0;
        for (size_t i = 3; i < img.rgba.size(); i += 4) n += img.rgba[i] > 0;
        return n;
    };
    EXPECT_EQ(ink(), 0);
    Text* t = ui::CreateText(canvas, "Label", "Hello \u041F\u0440\u0438\u0432\u0435\u0442", 30);
    t->GetComponent<RectTransform>()->SetSizeDelta({400, 60});
    ui->BuildDrawList(1280, 720);
    long first = ink();
    uint64_t version = ui->glyphAtlas().version;
    EXPECT_GT(first, 0);
    ui->BuildDrawList(1280, 720);
    EXPECT_EQ(ui->glyphAtlas().version, version);  // nothing new to upload
    t->text = "Hello \u4F60\u597D";
    ui->BuildDrawList(1280, 720);
    EXPECT_GT(ink(), first);
    EXPECT_GT(ui->glyphAtlas().version, version);
}

}  // namespace
}  // namespace tb::test
