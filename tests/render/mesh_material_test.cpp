// Rendering without a window: camera rays, primitives, model descriptions, materials.

#include <gtest/gtest.h>

#include <cmath>

#include "core/scene.h"
#include "platform/files.h"
#include "platform/render.h"

namespace tb {
namespace {

class CameraRayTest : public ::testing::TestWithParam<Vec3> {};

TEST_P(CameraRayTest, ray_through_viewport_centre_is_the_camera_forward) {
    Scene scene;
    GameObject* o = scene.CreateObject("Cam");
    o->transform().SetPosition({3, 2, -1});
    o->transform().SetRotation(math::Euler(GetParam()));
    auto* cam = o->AddComponent<Camera>();
    Ray r = cam->ViewportPointToRay(Vec2{0.5f, 0.5f});
    Vec3 f = o->transform().forward();
    EXPECT_NEAR(r.direction.x, f.x, 1e-5f);
    EXPECT_NEAR(r.direction.y, f.y, 1e-5f);
    EXPECT_NEAR(r.direction.z, f.z, 1e-5f);
    // The ray starts on the near plane, straight ahead of the camera.
    Vec3 expected = Vec3{3, 2, -1} + f * cam->nearClipPlane;
    EXPECT_NEAR(glm::distance(r.origin, expected), 0.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Rotations, CameraRayTest,
                         ::testing::Values(Vec3{0, 0, 0}, Vec3{30, 0, 0}, Vec3{0, 90, 0}, Vec3{-45, 200, 0},
                                           Vec3{10, 20, 30}));

TEST(Camera, viewport_edges_follow_the_field_of_view_and_screen_y_runs_down) {
    Scene scene;
    auto* cam = scene.CreateObject("Cam")->AddComponent<Camera>();
    cam->fieldOfView = 60.0f;
    // Top edge of the viewport: half the vertical field of view above forward.
    Ray top = cam->ViewportPointToRay(Vec2{0.5f, 1.0f});
    EXPECT_NEAR(math::Angle(top.direction, math::kForward), 30.0f, 1e-3f);
    EXPECT_GT(top.direction.y, 0.0f);
    // Right edge: the horizontal half-angle from the aspect ratio.
    Ray right = cam->ViewportPointToRay(Vec2{1.0f, 0.5f});
    float halfH = std::atan(std::tan(30.0f * math::kDeg2Rad) * 1280.0f / 720.0f) * math::kRad2Deg;
    EXPECT_NEAR(math::Angle(right.direction, math::kForward), halfH, 1e-3f);
    EXPECT_GT(right.direction.x, 0.0f);
    // Pixel (0, 0) is the top-left corner.
    Ray tl = cam->ScreenPointToRay(Vec2{0.0f, 0.0f});
    EXPECT_LT(tl.direction.x, 0.0f);
    EXPECT_GT(tl.direction.y, 0.0f);
}

TEST(Camera, world_to_screen_inverts_screen_rays) {
    Scene scene;
    GameObject* o = scene.CreateObject("Cam");
    o->transform().SetPosition({1, 5, 2});
    o->transform().SetRotation(math::Euler(15, 70, 0));
    auto* cam = o->AddComponent<Camera>();
    for (Vec2 px : {Vec2{100, 80}, Vec2{640, 360}, Vec2{1200, 700}}) {
        Ray r = cam->ScreenPointToRay(px);
        Vec3 back = cam->WorldToScreenPoint(r.GetPoint(17.0f));
        EXPECT_NEAR(back.x, px.x, 1e-2f);
        EXPECT_NEAR(back.y, px.y, 1e-2f);
        EXPECT_GT(back.z, 0.0f);
    }
}

struct PrimitiveCase {
    const char* name;
    std::shared_ptr<Mesh> (*make)();
    Vec3 size;
};

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, faces_wind_outwards_and_bounds_fit) {
    auto m = GetParam().make();
    ASSERT_FALSE(m->triangles.empty());
    ASSERT_EQ(m->triangles.size() % 3, 0u);
    ASSERT_EQ(m->normals.size(), m->vertices.size());
    for (size_t i = 0; i < m->triangles.size(); i += 3) {
        Vec3 a = m->vertices[m->triangles[i]], b = m->vertices[m->triangles[i + 1]], c = m->vertices[m->triangles[i + 2]];
        Vec3 n = glm::cross(b - a, c - a);
        if (glm::length(n) < 1e-9f) continue;
        // Every primitive is convex around its centre, so an outward face points away from it.
        Vec3 centroid = (a + b + c) / 3.0f - m->bounds.center;
        if (GetParam().size.y == 0.0f) EXPECT_GT(n.y, 0.0f) << GetParam().name << " triangle " << i / 3;
        else EXPECT_GT(glm::dot(n, centroid), 0.0f) << GetParam().name << " triangle " << i / 3;
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m->bounds.size[k], GetParam().size[k], 1e-3f) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PrimitiveTest,
    ::testing::Values(PrimitiveCase{"box", [] { return MeshBuilder::Box({1, 2, 3}); }, {1, 2, 3}},
                      PrimitiveCase{"cylinder", [] { return MeshBuilder::Cylinder(0.5f, 2.0f, 12); }, {1, 2, 1}},
                      PrimitiveCase{"cone", [] { return MeshBuilder::Cone(0.5f, 1.0f, 16); }, {1, 1, 1}},
                      PrimitiveCase{"sphere", [] { return MeshBuilder::Sphere(1.0f, 16, 12); }, {2, 2, 2}},
                      PrimitiveCase{"capsule", [] { return MeshBuilder::Capsule(0.5f, 2.0f, 16); }, {1, 2, 1}},
                      PrimitiveCase{"hemisphere", [] { return MeshBuilder::Hemisphere(1.0f, 16, 8); }, {2, 1, 2}},
                      PrimitiveCase{"plane", [] { return MeshBuilder::Plane(4.0f, 2.0f, 3, 2); }, {4, 0, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Model, composes_primitives_with_transforms_repeats_and_colours) {
    std::string err;
    auto m = ParseModel(R"({"parts": [
        {"shape": "box", "size": [1, 1, 1], "position": [0, 0.5, 0], "color": "#ff0000",
         "repeat": {"count": 3, "step": [2, 0, 0]}},
        {"shape": "sphere", "radius": 0.5, "position": [0, 3, 0], "color": [0, 0, 1]}]})",
                        "test.json", err);
    ASSERT_TRUE(m) << err;
    auto box = MeshBuilder::Box({1, 1, 1});
    auto sphere = MeshBuilder::Sphere(0.5f);
    EXPECT_EQ(m->vertices.size(), 3 * box->vertices.size() + sphere->vertices.size());
    EXPECT_NEAR(m->bounds.min().x, -0.5f, 1e-4f);
    EXPECT_NEAR(m->bounds.max().x, 4.5f, 1e-4f);
    EXPECT_NEAR(m->bounds.max().y, 3.5f, 1e-4f);
    EXPECT_EQ(m->colors.front(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(m->colors.back(), (Color{0, 0, 1, 1}));
}

TEST(Model, bad_descriptions_fail_naming_the_file_and_the_part) {
    struct Case {
        const char* json;
        const char* expect;
    } cases[] = {
        {R"({"parts": [{"shape": "cilinder"}]})", "bad.json: parts[0]: unknown shape \"cilinder\""},
        {R"({"parts": [{"shape": "box"}, {"shape": "box", "sise": [1, 1, 1]}]})", "bad.json: parts[1]: unknown field \"sise\""},
        {R"({"parts": [{"shape": "box", "color": "red"}]})", "bad.json: parts[0]: \"color\""},
        {R"({"parts": [{"shape": "sphere", "radius": -1}]})", "bad.json: parts[0]: \"radius\" must be a positive number"},
        {R"({"parts": [{"model": "no_such_model"}]})", "bad.json: parts[0]: no model \"no_such_model\""},
        {R"({"parts": []})", "bad.json: needs a non-empty \"parts\" list"},
        {R"({"parts": [)", "bad.json: not valid JSON"},
    };
    for (auto& c : cases) {
        std::string err;
        EXPECT_FALSE(ParseModel(c.json, "bad.json", err)) << c.json;
        EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err;
    }
}

TEST(Model, the_foundation_and_the_hemisphere_load_by_name) {
    files::SetAssetsDir(TB_ASSETS_DIR);
    std::string err;
    auto f = LoadMesh("foundation", &err);
    ASSERT_TRUE(f) << err;
    EXPECT_NEAR(f->bounds.size.x, 1.41f, 0.05f);
    EXPECT_NEAR(f->bounds.max().y, 0.2f, 1e-3f);
    EXPECT_EQ(LoadMesh("foundation"), f);  // loaded once, shared
    auto h = LoadMesh("Hemisphere_Mesh");
    ASSERT_TRUE(h);
    EXPECT_NEAR(h->bounds.min().y, 0.0f, 1e-4f);
    EXPECT_FALSE(LoadMesh("no_such_model", &err));
    EXPECT_NE(err.find("models/no_such_model.json"), std::string::npos);
}

TEST(Material, properties_keep_kind_and_value_and_keywords_change_the_variant) {
    Material m(shaders::kSea);
    EXPECT_FALSE(m.HasProperty("_WaveScale"));
    EXPECT_EQ(m.GetFloat("_WaveScale"), 0.0f);
    EXPECT_EQ(m.GetColor("_Color"), Color::White());
    m.SetFloat("_WaveScale", 0.063f);
    m.SetVector("WaveSpeed", {19, 9, -16, -7});
    Mat4 rot = glm::mat4_cast(math::Euler(0, 30, 0));
    m.SetMatrix("rotationMatrix", rot);
    EXPECT_FLOAT_EQ(m.GetFloat("_WaveScale"), 0.063f);
    EXPECT_EQ(m.GetVector("WaveSpeed"), (Vec4{19, 9, -16, -7}));
    EXPECT_EQ(m.GetMatrix("rotationMatrix"), rot);
    EXPECT_EQ(m.properties().at("WaveSpeed").kind, Material::Kind::Vector);

    uint64_t variant = m.variantVersion();
    m.EnableKeyword("SKY_HDR_OFF");
    m.EnableKeyword("NIGHTSKY_OFF");
    m.EnableKeyword("SKY_HDR_OFF");
    EXPECT_EQ(m.keywords(), (std::vector<std::string>{"NIGHTSKY_OFF", "SKY_HDR_OFF"}));
    EXPECT_GT(m.variantVersion(), variant);
    m.DisableKeyword("NIGHTSKY_OFF");
    EXPECT_FALSE(m.IsKeywordEnabled("NIGHTSKY_OFF"));
    EXPECT_TRUE(m.IsKeywordEnabled("SKY_HDR_OFF"));
}

TEST(Renderer, own_material_is_copied_on_first_use_and_copies_share_the_shared_one) {
    Scene scene;
    auto shared = std::make_shared<Material>(shaders::kLit);
    shared->SetColor(Color{1, 0, 0, 1});
    GameObject* a = scene.CreateObject("A");
    auto* ra = a->AddComponent<MeshRenderer>(MeshBuilder::Box({1, 1, 1}), shared);
    GameObject* b = scene.Instantiate(*a);
    auto* rb = b->GetComponent<MeshRenderer>();
    EXPECT_EQ(rb->sharedMaterial(), shared);
    EXPECT_EQ(rb->mesh, ra->mesh);

    rb->material()->SetColor(Color{0, 1, 0, 1});
    EXPECT_EQ(shared->color(), (Color{1, 0, 0, 1}));
    EXPECT_NE(rb->sharedMaterial(), shared);
    Material* own = rb->material();
    EXPECT_EQ(own, rb->material());  // copied once

    // Swapping in a shared material (the preview tint) replaces the own copy.
    auto green = std::make_shared<Material>(shaders::kUnlit);
    rb->SetSharedMaterial(green);
    EXPECT_EQ(rb->sharedMaterial(), green);
}

TEST(Renderer, enabled_renderers_lights_and_cameras_are_listed_for_the_backend) {
    Scene scene;
    GameObject* o = scene.CreateObject("O");
    auto* r = o->AddComponent<MeshRenderer>();
    auto* l = o->AddComponent<Light>();
    auto* c = o->AddComponent<Camera>();
    auto has = [](auto& list, auto* p) { return std::find(list.begin(), list.end(), p) != list.end(); };
    EXPECT_TRUE(has(Renderer::All(), r));
    EXPECT_TRUE(has(Light::All(), l));
    EXPECT_TRUE(has(Camera::All(), c));
    o->SetActive(false);
    EXPECT_FALSE(has(Renderer::All(), r));
    EXPECT_FALSE(has(Light::All(), l));
    EXPECT_FALSE(has(Camera::All(), c));
}


}  // namespace
}  // namespace tb
