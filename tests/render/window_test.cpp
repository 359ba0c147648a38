// The window under a private Xvfb: the first scene's picture, material properties reaching the shaders,
// layer culling, the screenshot option and the no-display message.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>

#include "core/application.h"
#include "core/scene.h"
#include "core/time.h"
#include "tools/stand_ins.h"
#include "ocean/world.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/window.h"
#include "tests/render/xvfb.h"

namespace tb {
namespace {

testing::XvfbDisplay* g_xvfb = nullptr;

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_xvfb = new testing::XvfbDisplay();
        std::string err;
        ASSERT_TRUE(g_xvfb->Start(1280, 720, err)) << err;
    }
    void TearDown() override {
        delete g_xvfb;
        g_xvfb = nullptr;
    }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

struct Rgb {
    double r = 0, g = 0, b = 0;
    double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

Rgb Mean(const PixelImage& img, double y0, double y1, double x0 = 0.0, double x1 = 1.0) {
    Rgb m;
    long n = 0;
    for (int y = static_cast<int>(y0 * img.height); y < static_cast<int>(y1 * img.height); ++y)
        for (int x = static_cast<int>(x0 * img.width); x < static_cast<int>(x1 * img.width); ++x) {
            const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
            ++n;
        }
    m.r /= n;
    m.g /= n;
    m.b /= n;
    return m;
}

Rgb Pixel(const PixelImage& img, int x, int y) {
    const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
    return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}

size_t DistinctColours(const PixelImage& img) {
    std::set<uint32_t> s;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4)
        s.insert(img.rgba[i] | (img.rgba[i + 1] << 8) | (img.rgba[i + 2] << 16));
    return s.size();
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_xvfb) << "no Xvfb";
        files::SetAssetsDir(TB_ASSETS_DIR);
        Time::Reset();
        Input::Reset();
        Application::quitRequested = false;
        Application::isPaused = false;
        RenderSettings::Reset();
    }
    void TearDown() override { Application::quitRequested = false; }

    WindowSystem* Open(WindowSettings ws = {}) {
        ws.lockPointerAtStart = false;
        std::string err;
        auto w = CreateWindowSystem(scene, ws, err);
        EXPECT_TRUE(w) << err;
        if (!w) return nullptr;
        return scene.AddSystem(std::move(w));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Input::BeginFrame();
            scene.Frame(1.0f / 30.0f);
        }
    }
    /// The first scene at `hour`, looking a little above the horizon so the lower band is open sea.
    PixelImage RenderWorld(float hour, const char* savePng = nullptr) {
        WindowSystem* w = Open();
        if (!w) return {};
        BuildPreviewWorld(scene, {hour, 0.0f});
        if (GameObject* cam = scene.FindWithTag("MainCamera")) cam->transform().SetLocalRotation(math::Euler(-6, 0, 0));
        Frames(3);
        PixelImage img = w->ReadPixels();
        if (savePng) {
            std::string err;
            WritePng(std::string(TB_BINARY_DIR) + "/" + savePng, img, err);
        }
        return img;
    }

    Scene scene;
};

TEST_F(WindowTest, noon_shows_a_blue_sky_above_and_the_sea_below) {
    PixelImage img = RenderWorld(12.0f, "render_noon.png");
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);
    Rgb sky = Mean(img, 0.0, 0.15);
    EXPECT_GT(sky.b, sky.r + 30) << "sky " << sky.r << "," << sky.g << "," << sky.b;
    EXPECT_GT(sky.luma(), 90);
    Rgb sea = Mean(img, 0.85, 1.0);
    EXPECT_GT(sea.b, sea.r) << "sea " << sea.r << "," << sea.g << "," << sea.b;
    EXPECT_GT(sea.g, sea.r);
    EXPECT_LT(sea.luma(), sky.luma()) << "the sea is darker than the sky at noon";
    EXPECT_GT(DistinctColours(img), 500u);
}

TEST_F(WindowTest, midnight_is_dark_with_a_moon_and_stars) {
    PixelImage img = RenderWorld(0.0f, "render_midnight.png");
    Rgb sky = Mean(img, 0.0, 0.15);
    EXPECT_LT(sky.luma(), 40) << "sky " << sky.r << "," << sky.g << "," << sky.b;
    EXPECT_GT(DistinctColours(img), 300u);
    // Stars: isolated points much brighter than the sky around them.
    int bright = 0;
    for (int y = 0; y < img.height / 4; ++y)
        for (int x = 0; x < img.width; ++x)
            if (Pixel(img, x, y).luma() > sky.luma() + 60) ++bright;
    EXPECT_GT(bright, 10);
}

TEST_F(WindowTest, a_property_set_by_name_changes_the_rendered_colour) {
    WindowSystem* w = Open();
    ASSERT_TRUE(w);
    GameObject* camObj = scene.CreateObject("Cam");
    camObj->SetTag("MainCamera");
    auto* cam = camObj->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::Black();
    auto mat = std::make_shared<Material>(shaders::kUnlit);
    GameObject* box = scene.CreateObject("Box");
    box->transform().SetPosition({0, 0, 5});
    auto* r = box->AddComponent<MeshRenderer>(MeshBuilder::Box({2, 2, 2}), mat);

    struct Case {
        Color set;
        Rgb expect;
    } cases[] = {{{1, 0, 0, 1}, {255, 0, 0}}, {{0, 1, 0, 1}, {0, 255, 0}}, {{0.2f, 0.4f, 0.8f, 1}, {51, 102, 204}}};
    for (auto& c : cases) {
        mat->SetColor("_Color", c.set);
        Frames(1);
        Rgb p = Pixel(w->ReadPixels(), 640, 360);
        EXPECT_NEAR(p.r, c.expect.r, 2);
        EXPECT_NEAR(p.g, c.expect.g, 2);
        EXPECT_NEAR(p.b, c.expect.b, 2);
    }

    // Swapping the renderer's material shows the other one's colour.
    auto other = std::make_shared<Material>(shaders::kUnlit);
    other->SetColor("_Color", Color{1, 1, 0, 1});
    r->SetSharedMaterial(other);
    Frames(1);
    Rgb p = Pixel(w->ReadPixels(), 640, 360);
    EXPECT_NEAR(p.r, 255, 2);
    EXPECT_NEAR(p.g, 255, 2);
    EXPECT_NEAR(p.b, 0, 2);

    // A culled layer is not drawn; a queued mesh on a drawn layer is.
    box->SetLayer(9);
    cam->cullingMask = ~(1u << 9);
    Frames(1);
    EXPECT_LT(Pixel(w->ReadPixels(), 640, 360).luma(), 2);
    auto cyan = std::make_shared<Material>(shaders::kUnlit);
    cyan->SetColor("_Color", Color{0, 1, 1, 1});
    Graphics::DrawMesh(scene, MeshBuilder::Sphere(1.0f), glm::translate(Mat4(1.0f), Vec3{0, 0, 5}), cyan, 9);
    Graphics::DrawMesh(scene, MeshBuilder::Sphere(1.0f), glm::translate(Mat4(1.0f), Vec3{0, 0, 5}), cyan, 3);
    Frames(1);
    p = Pixel(w->ReadPixels(), 640, 360);
    EXPECT_NEAR(p.g, 255, 2);
    EXPECT_NEAR(p.b, 255, 2);
    EXPECT_NEAR(p.r, 0, 2);
    // Queued draws last one frame.
    Frames(1);
    EXPECT_LT(Pixel(w->ReadPixels(), 640, 360).luma(), 2);
}

TEST_F(WindowTest, sky_properties_and_keywords_reach_the_sky_shader) {
    WindowSystem* w = Open();
    ASSERT_TRUE(w);
    BuildPreviewWorld(scene, {0.0f, 0.0f});
    GameObject* camObj = scene.FindWithTag("MainCamera");
    auto* cam = camObj->GetComponent<Camera>();
    // Look straight at the moon (the walker would turn the view back).
    scene.FindWithTag("Player")->GetComponent<RaftWalker>()->SetEnabled(false);
    GameObject* moon = scene.Find("Moon Light");
    Vec3 toMoon = -moon->transform().forward();
    camObj->transform().SetRotation(math::LookRotation(toMoon));
    Frames(2);
    Vec3 sp = cam->WorldToScreenPoint(camObj->transform().position() + toMoon * 100.0f);
    ASSERT_NEAR(sp.x, 640, 2);
    ASSERT_NEAR(sp.y, 360, 2);
    auto moonShot = w->ReadPixels();
    std::string err;
    WritePng(std::string(TB_BINARY_DIR) + "/render_moon.png", moonShot, err);
    double withMoon = Pixel(moonShot, 640, 360).luma();
    EXPECT_GT(withMoon, 120);

    // NIGHTSKY_OFF removes the moon and the stars; the stand-in sky driver is stopped first.
    scene.FindWithTag("SkyManager")->GetComponent<SkyAtHour>()->SetEnabled(false);
    RenderSettings::skybox->EnableKeyword("NIGHTSKY_OFF");
    Frames(1);
    EXPECT_LT(Pixel(w->ReadPixels(), 640, 360).luma(), withMoon - 80);

    // "_MoonSize" grows the disc: a point beside the moon's edge lights up.
    RenderSettings::skybox->DisableKeyword("NIGHTSKY_OFF");
    Frames(1);
    int side = 640 + 30;  // outside the disc at the default size, inside it at four times that
    double before = Pixel(w->ReadPixels(), side, 360).luma();
    RenderSettings::skybox->SetFloat("_MoonSize", 0.6f);
    Frames(1);
    EXPECT_GT(Pixel(w->ReadPixels(), side, 360).luma(), before + 60);
}

// The scene drawn at a share of the window and stretched back lands where it would at full size.
TEST_F(WindowTest, a_scaled_scene_fills_the_window_at_the_same_place) {
    WindowSystem* w = Open();
    ASSERT_TRUE(w);
    GameObject* camObj = scene.CreateObject("Cam");
    auto* cam = camObj->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::Black();
    auto mat = std::make_shared<Material>(shaders::kUnlit);
    mat->SetColor("_Color", Color{1, 1, 1, 1});
    // A box off centre: its left edge sits right of the middle, its top below it.
    scene.CreateObject("Box")->AddComponent<MeshRenderer>(MeshBuilder::Box({2, 2, 2}), mat);
    scene.Find("Box")->transform().SetPosition({1.5f, -1.5f, 6});
    // The first white column and row along lines through the box, from the top left.
    auto edges = [&](const PixelImage& img) {
        int col = -1, row = -1;
        for (int x = 0; x < img.width && col < 0; ++x)
            if (Pixel(img, x, 540).luma() > 127) col = x;
        for (int y = 0; y < img.height && row < 0; ++y)
            if (Pixel(img, 900, y).luma() > 127) row = y;
        return std::pair<int, int>(col, row);
    };
    QualitySettings::renderScale = 1.0f;
    Frames(1);
    auto [col, row] = edges(w->ReadPixels());
    ASSERT_GT(col, 640);
    ASSERT_GT(row, 360);
    for (float scale : {0.75f, 0.5f}) {
        QualitySettings::renderScale = scale;
        Frames(1);
        PixelImage img = w->ReadPixels();
        ASSERT_EQ(img.width, 1280);
        auto [c, r] = edges(img);
        EXPECT_NEAR(c, col, 3) << "scale " << scale;
        EXPECT_NEAR(r, row, 3) << "scale " << scale;
        EXPECT_LT(Pixel(img, 1270, 710).luma(), 2) << "scale " << scale;
    }
    QualitySettings::renderScale = 0.0f;
}

// The lit shader's distant lights are summed per vertex and lamps and fog are built in only for the draws
// they reach: a two-sided plate seen from either side, lit by the sun, by a lamp alone, and deep in fog.
TEST_F(WindowTest, lit_surfaces_take_the_sun_on_either_face_a_lamp_that_reaches_them_and_thick_fog) {
    WindowSystem* w = Open();
    ASSERT_TRUE(w);
    RenderSettings::ambientMode = AmbientMode::Flat;
    RenderSettings::ambientLight = Color::Black();
    RenderSettings::fog = false;
    GameObject* camObj = scene.CreateObject("Cam");
    auto* cam = camObj->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::Black();
    auto mat = std::make_shared<Material>(shaders::kLit);
    mat->doubleSided = true;
    scene.CreateObject("Plate")->AddComponent<MeshRenderer>(MeshBuilder::Plane(8.0f, 8.0f), mat);
    GameObject* sunObj = scene.CreateObject("Sun");
    auto* sun = sunObj->AddComponent<Light>();
    sun->intensity = 0.5f;
    GameObject* lampObj = scene.CreateObject("Lamp");
    lampObj->transform().SetPosition({0.0f, 1.0f, 0.0f});
    auto* lamp = lampObj->AddComponent<Light>();
    lamp->type = LightType::Point;
    lamp->range = 5.0f;
    lamp->SetEnabled(false);
    auto centre = [&] { return Pixel(w->ReadPixels(), 640, 360).luma(); };
    auto view = [&](float camY, float camPitch, float sunPitch) {
        camObj->transform().SetPosition({0.0f, camY, 0.0f});
        camObj->transform().SetRotation(math::Euler(camPitch, 0.0f, 0.0f));
        sunObj->transform().SetRotation(math::Euler(sunPitch, 0.0f, 0.0f));
        Frames(1);
        return centre();
    };
    // From above and from below, with the sun on the seen face and on the other one.
    EXPECT_NEAR(view(5.0f, 90.0f, 90.0f), 128, 4) << "top face, sun on it";
    EXPECT_LT(view(5.0f, 90.0f, -90.0f), 3) << "top face, sun from below";
    EXPECT_NEAR(view(-5.0f, -90.0f, -90.0f), 128, 4) << "bottom face, sun on it";
    EXPECT_LT(view(-5.0f, -90.0f, 90.0f), 3) << "bottom face, sun from above";

    // No sun: the lamp alone lights the top face, only while it shines.
    sun->SetEnabled(false);
    EXPECT_LT(view(5.0f, 90.0f, 90.0f), 3);
    lamp->SetEnabled(true);
    EXPECT_GT(view(5.0f, 90.0f, 90.0f), 100) << "a lamp 1 m above the plate";
    lamp->SetEnabled(false);

    // Fog thick enough to show at 5 m takes the plate; the usual sea haze leaves it as it is.
    sun->SetEnabled(true);
    RenderSettings::fog = true;
    RenderSettings::fogFromSky = false;
    RenderSettings::fogColor = Color{0.0f, 0.0f, 1.0f, 1.0f};
    RenderSettings::fogMaximum = 1.0f;
    RenderSettings::fogMode = FogMode::ExponentialSquared;
    RenderSettings::fogDensity = 0.0016f;
    view(5.0f, 90.0f, 90.0f);
    Rgb clear = Pixel(w->ReadPixels(), 640, 360);
    EXPECT_NEAR(clear.b, clear.r, 2) << "no fog shows at 5 m in the sea haze";
    RenderSettings::fogDensity = 0.5f;
    Frames(1);
    Rgb fogged = Pixel(w->ReadPixels(), 640, 360);
    EXPECT_GT(fogged.b, 200) << "thick fog";
    EXPECT_LT(fogged.r, 20);
}

// Grain only where a material asks for it (a surface without is built without the texture read), and on
// average it leaves the colour as it was.
TEST_F(WindowTest, grain_marks_a_lit_surface_only_when_its_material_sets_some) {
    WindowSystem* w = Open();
    ASSERT_TRUE(w);
    RenderSettings::ambientMode = AmbientMode::Flat;
    RenderSettings::ambientLight = Color{0.2f, 0.2f, 0.2f, 1.0f};
    RenderSettings::fog = false;
    GameObject* camObj = scene.CreateObject("Cam");
    camObj->transform().SetPosition({0.0f, 3.0f, 0.0f});
    camObj->transform().SetRotation(math::Euler(90.0f, 0.0f, 0.0f));
    auto* cam = camObj->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    auto mat = std::make_shared<Material>(shaders::kLit);
    mat->SetColor("_Color", Color{0.8f, 0.6f, 0.4f, 1.0f});
    scene.CreateObject("Plate")->AddComponent<MeshRenderer>(MeshBuilder::Plane(8.0f, 8.0f), mat);
    GameObject* sunObj = scene.CreateObject("Sun");
    sunObj->transform().SetRotation(math::Euler(90.0f, 0.0f, 0.0f));
    sunObj->AddComponent<Light>()->intensity = 0.6f;
    // Spread and mean of the red channel over the middle of the view.
    auto measure = [&] {
        Frames(1);
        PixelImage img = w->ReadPixels();
        double sum = 0, sq = 0;
        int n = 0;
        for (int y = 260; y < 460; y += 2)
            for (int x = 440; x < 840; x += 2) {
                double r = Pixel(img, x, y).r;
                sum += r;
                sq += r * r;
                ++n;
            }
        double mean = sum / n;
        return std::pair{mean, std::sqrt(std::max(0.0, sq / n - mean * mean))};
    };
    auto [plainMean, plainSpread] = measure();
    EXPECT_LT(plainSpread, 1.0) << "no grain asked for: one flat colour";
    mat->SetFloat("_Grain", 1.0f);
    auto [grainMean, grainSpread] = measure();
    EXPECT_GT(grainSpread, 6.0) << "full grain shows";
    EXPECT_NEAR(grainMean, plainMean, plainMean * 0.1);
}

// Copies of one mesh with one lit material are drawn together: every copy still stands where its own
// object is, in its own material's colour, and follows its object when it moves.
TEST_F(WindowTest, copies_of_a_lit_mesh_each_show_at_their_own_place_in_their_own_colour) {
    WindowSystem* w = Open();
    ASSERT_TRUE(w);
    RenderSettings::ambientMode = AmbientMode::Flat;
    RenderSettings::ambientLight = Color::Black();
    RenderSettings::fog = false;
    GameObject* camObj = scene.CreateObject("Cam");
    auto* cam = camObj->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::Black();
    scene.CreateObject("Sun")->AddComponent<Light>();  // along the view: the faces towards the camera take it all
    auto box = MeshBuilder::Box({1.0f, 1.0f, 1.0f});
    auto red = std::make_shared<Material>(shaders::kLit), green = std::make_shared<Material>(shaders::kLit);
    red->SetColor(Color{1, 0, 0, 1});
    green->SetColor(Color{0, 1, 0, 1});
    struct Copy {
        Vec3 at;
        bool red;
        GameObject* obj = nullptr;
    } copies[] = {{{-4, 0, 10}, true}, {{0, 0, 10}, true}, {{4, 0, 10}, true}, {{-2, 2.5f, 10}, false}, {{2, 2.5f, 10}, false},
                  {{0, -2.5f, 10}, false}};
    for (auto& c : copies) {
        c.obj = scene.CreateObject("Box");
        c.obj->transform().SetPosition(c.at);
        c.obj->AddComponent<MeshRenderer>(box, c.red ? red : green);
    }
    auto colourAt = [&](const PixelImage& img, Vec3 world) {
        Vec3 s = cam->WorldToScreenPoint(world);
        return Pixel(img, static_cast<int>(s.x), static_cast<int>(s.y));
    };
    auto expectCopies = [&](const char* when) {
        PixelImage img = w->ReadPixels();
        for (auto& c : copies) {
            Rgb p = colourAt(img, c.obj->transform().position());
            EXPECT_GT(c.red ? p.r : p.g, 200) << when << ": the copy at " << c.obj->transform().position().x << ", "
                                              << c.obj->transform().position().y;
            EXPECT_LT(c.red ? p.g : p.r, 20) << when;
        }
        // Between the copies nothing is drawn.
        EXPECT_LT(colourAt(img, {-2, 0, 10}).luma(), 3) << when;
        EXPECT_LT(colourAt(img, {0, 2.5f, 10}).luma(), 3) << when;
    };
    Frames(1);
    expectCopies("first frame");
    copies[1].obj->transform().SetPosition({0, 5, 10});
    copies[4].obj->transform().SetPosition({4, -2.5f, 10});
    Frames(1);
    expectCopies("after two moved");
    EXPECT_LT(colourAt(w->ReadPixels(), {0, 0, 10}).luma(), 3) << "nothing left where a copy moved away";
}

// Where the camera draws the sky the clouds are drawn in the sky's own pass: they still show over the sky,
// in their material's colours, and nowhere over the sea.
TEST_F(WindowTest, clouds_show_over_the_sky_in_their_colours_and_not_over_the_sea) {
    WindowSystem* w = Open();
    ASSERT_TRUE(w);
    BuildPreviewWorld(scene, {12.0f, 0.0f});
    GameObject* cam = scene.FindWithTag("MainCamera");
    scene.FindWithTag("Player")->GetComponent<RaftWalker>()->SetEnabled(false);
    cam->transform().SetRotation(math::Euler(-8, 0, 0));
    auto* at = scene.FindWithTag("SkyManager")->GetComponent<SkyAtHour>();
    at->SetEnabled(false);  // it would set the cloud colours back
    // Pure red clouds over a blue sky, the layer drawn every frame as the sky component would.
    at->cloudMaterial->SetColor("ShadeColorFromSun", Color{1, 0, 0, 1});
    at->cloudMaterial->SetColor("ShadeColorFromSky", Color{1, 0, 0, 1});
    at->cloudMaterial->SetFloat("_Coverage", 1.0f);
    auto redAbove = [](const PixelImage& img, double y0, double y1) {
        int n = 0;
        for (int y = static_cast<int>(y0 * img.height); y < static_cast<int>(y1 * img.height); y += 2)
            for (int x = 0; x < img.width; x += 2) {
                Rgb p = Pixel(img, x, y);
                n += p.r > p.b + 60;
            }
        return n;
    };
    for (int i = 0; i < 2; ++i) {
        Graphics::DrawMesh(scene, at->cloudDome, Mat4(1.0f), at->cloudMaterial, at->cloudLayer);
        Frames(1);
    }
    Graphics::DrawMesh(scene, at->cloudDome, Mat4(1.0f), at->cloudMaterial, at->cloudLayer);
    Frames(1);
    PixelImage img = w->ReadPixels();
    // The horizon is a little below the middle at 8 degrees up.
    EXPECT_GT(redAbove(img, 0.0, 0.3), 2000) << "red clouds in the upper sky";
    EXPECT_EQ(redAbove(img, 0.75, 1.0), 0) << "no clouds over the sea";
    // Without the layer the sky is blue again.
    Frames(1);
    EXPECT_EQ(redAbove(w->ReadPixels(), 0.0, 0.3), 0);
}

TEST_F(WindowTest, screenshot_option_writes_a_png_of_that_frame_and_quits) {
    std::string path = std::string(TB_BINARY_DIR) + "/render_screenshot_test.png";
    std::remove(path.c_str());
    WindowSettings ws;
    ws.screenshotPath = path;
    ws.screenshotFrame = 2;
    WindowSystem* w = Open(ws);
    ASSERT_TRUE(w);
    BuildPreviewWorld(scene, {12.0f, 0.0f});
    Frames(1);
    EXPECT_FALSE(Application::quitRequested);
    EXPECT_FALSE(files::Exists(path));
    Frames(1);
    EXPECT_TRUE(Application::quitRequested);
    std::ifstream f(path, std::ios::binary);
    char sig[8] = {};
    f.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    f.seekg(0, std::ios::end);
    EXPECT_GT(f.tellg(), 10000);
}

TEST_F(WindowTest, without_a_display_the_factory_fails_naming_headless) {
    std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    std::string err;
    auto w = CreateWindowSystem(scene, {}, err);
    setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_FALSE(w);
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace tb
