// Rendering without a window: camera rays, primitives, model descriptions (and their own shapes, palette and
// shading), materials.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "core/scene.h"
#include "platform/files.h"
#include "platform/render.h"

namespace tb {
namespace {

// The parameter is the camera's rotation as Euler angles in degrees.
class CameraRayTest : public ::testing::TestWithParam<Vec3> {};

TEST_P(CameraRayTest, ray_through_viewport_centre_is_the_camera_forward) {
    Scene scene;
    GameObject* o = scene.CreateObject("Cam");
    // A position away from the origin makes the test notice a ray origin left in camera space.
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
    // The aspect ratio scales the tangent, not the angle: tan 30 is 0.577, times 1280/720 gives
    // 1.026, whose arctangent is about 45.7 degrees. Scaling the angle itself would give 53.3. The
    // figures assume a 1280 by 720 screen.
    float halfH = std::atan(std::tan(30.0f * math::kDeg2Rad) * 1280.0f / 720.0f) * math::kRad2Deg;
    EXPECT_NEAR(math::Angle(right.direction, math::kForward), halfH, 1e-3f);
    EXPECT_GT(right.direction.x, 0.0f);
    // Pixel (0, 0) is the top-left corner.
    Ray tl = cam->ScreenPointToRay(Vec2{0.0f, 0.0f});
    // Viewport y grows upwards while pixel y grows downwards, so pixel y 0 must give a ray that
    // points up.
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
        // Any distance along the ray projects to the same pixel, so 17 is arbitrary; it just has
        // to lie in front of the camera, which the positive z below confirms.
        Vec3 back = cam->WorldToScreenPoint(r.GetPoint(17.0f));
        EXPECT_NEAR(back.x, px.x, 1e-2f);
        EXPECT_NEAR(back.y, px.y, 1e-2f);
        EXPECT_GT(back.z, 0.0f);
    }
}

// One primitive with the bounds it should have. The builder is a plain function pointer, so the
// lambdas in the list cannot capture anything. A size.y of 0 marks a flat shape and selects a
// different winding check.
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
        // A triangle without area has no facing direction, so its cross product says nothing about
        // winding.
        if (glm::length(n) < 1e-9f) continue;
        // Every primitive is convex around its centre, so an outward face points away from it.
        Vec3 centroid = (a + b + c) / 3.0f - m->bounds.center;
        // The plane needs its own rule: its centre lies in the same plane as its triangles, so the
        // dot product used for solids would be 0 and could never pass. It must face up instead.
        if (GetParam().size.y == 0.0f) EXPECT_GT(n.y, 0.0f) << GetParam().name << " triangle " << i / 3;
        else EXPECT_GT(glm::dot(n, centroid), 0.0f) << GetParam().name << " triangle " << i / 3;
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m->bounds.size[k], GetParam().size[k], 1e-3f) << GetParam().name;
}

// The round shapes have 12 or 16 segments, multiples of four, so their corners can reach the full
// radius along both x and z and the bounds equal the diameter. With 6 segments one axis would come
// out narrower, as in the lathe ring further down. The capsule's height of 2 includes its round
// ends.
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

// The three boxes stand at x 0, 2 and 4, so with half a unit on either side they span -0.5 to 4.5.
// The sphere's top is at 3 + 0.5. Parts are appended in the order written, which is why the first
// vertex is red and the last one blue.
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

// The expected texts are searched for inside the message, so some are just its beginning. Part
// numbers count from 0. Misspelt shapes and fields must be refused, not ignored, since a silently
// dropped "sise" would leave a box of the default size.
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
    // Compares pointers, not contents: both calls must hand out the same mesh object.
    EXPECT_EQ(LoadMesh("foundation"), f);  // loaded once, shared
    auto h = LoadMesh("Hemisphere_Mesh");
    ASSERT_TRUE(h);
    // The flat side rests on y = 0, with the dome above it.
    EXPECT_NEAR(h->bounds.min().y, 0.0f, 1e-4f);
    EXPECT_FALSE(LoadMesh("no_such_model", &err));
    EXPECT_NE(err.find("models/no_such_model.json"), std::string::npos);
}

// --- shapes only model descriptions have: lathe, extrude, bevelled box ---

// What a closed surface should satisfy: every directed edge met by its reverse (no holes, no flipped
// neighbour), every triangle wound the way its normals point, and an enclosed volume (positive when the
// faces point outwards).
struct Surface {
    double volume = 0.0;
    int unmatchedEdges = 0;
    int windingAgainstNormals = 0;
};

// Adds up the signed volumes of the tetrahedra that each triangle forms with the origin. For a
// closed surface the parts outside the solid cancel, so the origin may lie anywhere; a unit cube
// gives 1, and the same cube turned inside out gives -1. On an open surface the volume depends on
// where the origin is, so read it together with unmatchedEdges.
Surface Measure(const Mesh& m) {
    Surface s;
    // Edges are matched by position, not by index, because corners are duplicated wherever normals
    // differ. Rounding to 0.00001 joins copies that differ by float error.
    auto key = [](Vec3 p) {
        return std::array<long, 3>{std::lround(p.x * 1e5), std::lround(p.y * 1e5), std::lround(p.z * 1e5)};
    };
    std::map<std::pair<std::array<long, 3>, std::array<long, 3>>, int> edges;
    for (size_t i = 0; i < m.triangles.size(); i += 3) {
        uint32_t k[3] = {m.triangles[i], m.triangles[i + 1], m.triangles[i + 2]};
        Vec3 a = m.vertices[k[0]], b = m.vertices[k[1]], c = m.vertices[k[2]];
        s.volume += glm::dot(Vec3(a), glm::cross(Vec3(b), Vec3(c))) / 6.0;
        Vec3 n = glm::cross(b - a, c - a);
        // The sum of the three corner normals stands for the side the triangle should face; its
        // length does not matter, just the sign of the dot product. Triangles without area are
        // skipped.
        if (glm::length(n) > 1e-9f && glm::dot(n, m.normals[k[0]] + m.normals[k[1]] + m.normals[k[2]]) <= 0.0f)
            ++s.windingAgainstNormals;
        // The directed edges are 0 to 1, 1 to 2 and 2 to 0. An edge whose ends round to the same
        // position is its own reverse and so never counts as a fault.
        for (int e = 0; e < 3; ++e) ++edges[{key(m.vertices[k[e]]), key(m.vertices[k[(e + 1) % 3]])}];
    }
    for (auto& [e, n] : edges) {
        // Uses find because indexing with [] would insert the missing reverse edge into the map
        // being walked. A lone triangle scores 3, one for each edge. Two neighbours wound in
        // opposite senses give their common edge a count of 2 in one direction and none in the
        // other, which scores 2.
        auto back = edges.find({e.second, e.first});
        s.unmatchedEdges += std::abs(n - (back == edges.end() ? 0 : back->second));
    }
    return s;
}

// One model part as JSON, with the exact mesh counts, bounds and volume it should produce. The
// counts catch a change in how the surface is divided even where size and volume stay the same.
struct ShapeCase {
    const char* name;
    const char* part;
    size_t vertices, triangles;
    Vec3 size;
    double volume;  // of the faceted solid, worked out by hand
};
// GoogleTest finds this overload by its name and prints the case through it, in place of a dump of
// the struct's bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ModelShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ModelShapeTest, builds_a_closed_outward_solid_of_the_expected_size) {
    const ShapeCase& c = GetParam();
    std::string err;
    auto m = ParseModel(std::string(R"({"parts": [)") + c.part + "]}", "shape.json", err);
    ASSERT_TRUE(m) << err;
    EXPECT_EQ(m->vertices.size(), c.vertices);
    // The index list holds three entries for each triangle.
    EXPECT_EQ(m->triangles.size(), 3 * c.triangles);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m->bounds.size[k], c.size[k], 1e-4f) << "axis " << k;
    Surface s = Measure(*m);
    EXPECT_EQ(s.unmatchedEdges, 0);
    EXPECT_EQ(s.windingAgainstNormals, 0);
    EXPECT_NEAR(s.volume, c.volume, 1e-4);
}

// Vertex counts include the copies made where normals differ. The bevelled box has 6 faces and 12
// edge strips of four corners and 8 corner triangles of three: 24 + 48 + 24 = 96 vertices, and 12
// + 24 + 8 = 44 triangles. Lathe bands repeat the column at the seam, so each of the ring's four
// sides has 2 x 7 vertices, 56 in all. A regular polygon of n corners has the area n/2 x r squared
// x sin(2 pi / n), which gives the lathe volumes.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ModelShapeTest,
    ::testing::Values(
        // An open profile closes through the axis with flat caps: an octagonal prism.
        ShapeCase{"lathe_capped", R"({"shape": "lathe", "profile": [[0.5, 0], [0.5, 1]], "segments": 8})", 52, 32,
                  {1, 1, 1}, 4 * 0.25 * std::sin(math::kPi / 4)},
        // Ends on the axis make points, not caps: two square pyramids.
        ShapeCase{"lathe_pointed", R"({"shape": "lathe", "profile": [[0, 0], [0.2, 0.5], [0, 1]], "segments": 4})", 18,
                  8, {0.4f, 1, 0.4f}, 2 * (2 * 0.04 * 0.5 / 3)},
        // A closed profile off the axis: a ring of square section (six sides).
        ShapeCase{"lathe_ring",
                  R"({"shape": "lathe", "profile": [[0.3, 0], [0.5, 0], [0.5, 0.2], [0.3, 0.2]], "closed": true, "segments": 6})",
                  56, 48, {0.8660254f, 0.2f, 1}, 3 * std::sin(math::kPi / 3) * (0.25 - 0.09) * 0.2},
        ShapeCase{"extrude_concave",
                  R"({"shape": "extrude", "polygon": [[0, 0], [2, 0], [2, 1], [1, 1], [1, 2], [0, 2]], "depth": 0.5})", 36,
                  20, {2, 2, 0.5f}, 1.5},
        // Wound clockwise: the caps still face out.
        ShapeCase{"extrude_clockwise", R"({"shape": "extrude", "polygon": [[0, 0], [0, 1], [1, 0]], "depth": 1})", 18, 8,
                  {1, 1, 1}, 0.5},
        // Side band 0.2 deep plus two chamfer slabs, each the integral of (2 - 2t)(1 - 2t) over t in 0..0.1.
        ShapeCase{"extrude_bevelled",
                  R"({"shape": "extrude", "polygon": [[-1, -0.5], [1, -0.5], [1, 0.5], [-1, 0.5]], "depth": 0.4, "bevel": 0.1})",
                  56, 28, {2, 1, 0.4f}, 2 * 0.2 + 2 * (0.2 - 0.03 + 0.004 / 3)},
        // A box less its twelve edge wedges and eight corner pieces (each keeps b^3 / 6 of its b^3).
        ShapeCase{"box_bevelled", R"({"shape": "box", "size": [1, 2, 3], "bevel": 0.1})", 96, 44, {1, 2, 3},
                  6 - 2 * 0.01 * (6 - 0.6) - 20.0 / 3 * 0.001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Model, flat_shading_gives_every_triangle_its_own_corners_and_face_normal) {
    std::string err;
    auto smooth = ParseModel(R"({"parts": [{"shape": "sphere", "segments": 8, "rings": 6}]})", "s.json", err);
    // The shading given for the whole model applies to parts that name none, here the sphere; a
    // part's own setting wins.
    auto flat = ParseModel(R"({"shading": "flat", "parts": [{"shape": "sphere", "segments": 8, "rings": 6},
                                 {"shape": "box", "shading": "smooth"}]})", "f.json", err);
    ASSERT_TRUE(smooth && flat) << err;
    auto box = MeshBuilder::Box({1, 1, 1});
    size_t sphereTris = smooth->triangles.size() / 3;
    // The box opted out of faceting and keeps its shared corners.
    ASSERT_EQ(flat->vertices.size(), 3 * sphereTris + box->vertices.size());
    // This walks vertices, not indices: with faceting, each triangle owns three vertices in a row,
    // and the sphere comes first in the mesh.
    for (size_t i = 0; i < 3 * sphereTris; i += 3) {
        Vec3 a = flat->vertices[i], b = flat->vertices[i + 1], c = flat->vertices[i + 2];
        Vec3 face = glm::normalize(glm::cross(b - a, c - a));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(glm::dot(flat->normals[i + k], face), 1.0f, 1e-4f) << "triangle " << i / 3;
    }
    // The box adds exactly 1 although the sphere sits inside it, because Measure sums over
    // triangles and does not merge overlapping solids.
    EXPECT_NEAR(Measure(*flat).volume, Measure(*smooth).volume + 1.0, 1e-4);
}

TEST(Model, colours_by_name_come_from_the_palette_file) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(TB_BINARY_DIR) / "palette_test_assets";
    fs::create_directories(dir);
    // Captures dir by reference, so a later change of dir redirects the writes. The ASSERT inside
    // leaves just the lambda, not the test.
    auto write = [&](const char* text) {
        std::FILE* f = std::fopen((dir / "palette.json").string().c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs(text, f);
        std::fclose(f);
    };
    // The palette has to be on disk before a model asks for a colour by name.
    write(R"({"colors": {"test_red": "#ff0000", "test_teal": "#008080"}})");
    files::SetAssetsDir(dir.string());
    std::string err;
    auto m = ParseModel(R"({"parts": [{"shape": "box", "color": "test_teal"}]})", "p.json", err);
    ASSERT_TRUE(m) << err;
    // Hex 80 is 128, so the channel is 128/255, about 0.502, and not exactly one half.
    EXPECT_EQ(m->colors.front(), (Color{0, 128 / 255.0f, 128 / 255.0f, 1}));
    EXPECT_FALSE(ParseModel(R"({"parts": [{"shape": "box"}, {"shape": "box", "color": "test_blue"}]})", "p.json", err));
    EXPECT_EQ(err, "p.json: parts[1]: \"color\": no colour \"test_blue\" in palette.json");

    // A broken palette names its own entry, whichever model asked.
    fs::path other = dir / "again";
    fs::create_directories(other);
    // Sends the next write to the new directory and leaves the first palette as it was.
    dir = other;
    write(R"({"colors": {"test_red": "#ff0000", "test_bad": "red"}})");
    files::SetAssetsDir(other.string());
    // The colour asked for is valid. The load must still fail, because one bad entry spoils the
    // whole palette.
    EXPECT_FALSE(ParseModel(R"({"parts": [{"shape": "box", "color": "test_red"}]})", "p.json", err));
    EXPECT_NE(err.find("p.json: parts[0]"), std::string::npos) << err;
    EXPECT_NE(err.find("palette.json: colors.test_bad"), std::string::npos) << err;
    // The assets directory is a global setting that outlasts this test, so it goes back to the
    // real one.
    files::SetAssetsDir(TB_ASSETS_DIR);
}

TEST(Model, bad_shapes_fail_naming_the_file_the_part_and_the_fault) {
    // Several cases sit right on a limit: a bevel of 0.1 on a depth of 0.2, or on a side of 0.2,
    // is exactly half and must be refused, since the two bevels would meet and leave no flat side.
    // The three points in a row "fold back" because closing the polygon reverses its direction.
    struct Case {
        const char* part;
        const char* expect;
    } cases[] = {
        {R"({"shape": "lathe", "profile": [[0.2, 0]]})", "\"profile\" must be two or more [radius, y] points"},
        {R"({"shape": "lathe", "profile": [[0.2, 0], [0.2]]})", "\"profile\" must be two or more [radius, y] points"},
        {R"({"shape": "lathe", "profile": [[0.2, 0], [-0.1, 1]]})", "\"profile\" point 1 has a negative radius"},
        {R"({"shape": "lathe", "profile": [[0, 0], [0, 1]]})", "\"profile\" encloses no area"},
        {R"({"shape": "lathe", "profile": [[0.1, 0], [0.3, 0.2], [0.3, 0], [0.1, 0.2]], "closed": true})",
         "\"profile\" crosses itself"},
        {R"({"shape": "lathe", "profile": [[0.2, 0], [0.2, 0], [0.3, 1]]})", "\"profile\" repeats point 1"},
        {R"({"shape": "lathe", "profile": [[0.2, 0], [0.3, 1]], "closed": "yes"})", "\"closed\" must be true or false"},
        {R"({"shape": "extrude", "polygon": [[0, 0], [1, 0]]})", "\"polygon\" must be three or more [x, y] points"},
        {R"({"shape": "extrude", "polygon": [[0, 0], [1, 0], [2, 0]]})", "\"polygon\" folds back at point"},
        {R"({"shape": "extrude", "polygon": [[0, 0], [1, 1], [1, 0], [0, 1]]})", "\"polygon\" crosses itself"},
        {R"({"shape": "extrude", "polygon": [[0, 0], [1, 0], [0.5, 0.1]], "depth": 1, "bevel": 0.2})",
         "\"bevel\" is too wide for the \"polygon\""},
        {R"({"shape": "extrude", "polygon": [[0, 0], [1, 0], [0, 1]], "depth": 0.2, "bevel": 0.1})",
         "\"bevel\" must be less than half the \"depth\""},
        {R"({"shape": "box", "size": [1, 0.2, 1], "bevel": 0.1})", "\"bevel\" must be less than half the box's smallest side"},
        {R"({"shape": "box", "bevel": -0.1})", "\"bevel\" must be a number >= 0"},
        {R"({"shape": "sphere", "bevel": 0.1})", "\"bevel\" belongs to box and extrude"},
        {R"({"shape": "box", "profile": [[0.2, 0], [0.2, 1]]})", "\"profile\" belongs to lathe"},
        {R"({"shape": "box", "shading": "faceted"})", "\"shading\" must be \"flat\" or \"smooth\""},
        {R"({"shape": "box", "color": "#12345"})", "\"color\" must be"},
    };
    files::SetAssetsDir(TB_ASSETS_DIR);
    for (auto& c : cases) {
        std::string err;
        // A good box comes first, so a correct message has to say parts[1]; a reader that reported
        // the first part every time would fail.
        EXPECT_FALSE(ParseModel(std::string(R"({"parts": [{"shape": "box"}, )") + c.part + "]}", "bad.json", err))
            << c.part;
        // Searching backwards from position 0 can match just at the start, so this tests the
        // prefix.
        EXPECT_EQ(err.rfind("bad.json: parts[1]: ", 0), 0u) << "got: " << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err;
    }
}

TEST(Model, every_model_file_loads_and_each_held_thing_has_its_grip_at_the_origin) {
    namespace fs = std::filesystem;
    files::SetAssetsDir(TB_ASSETS_DIR);
    int loaded = 0;
    for (auto& entry : fs::directory_iterator(fs::path(TB_ASSETS_DIR) / "models")) {
        if (entry.path().extension() != ".json") continue;
        std::string name = entry.path().stem().string(), err;
        auto m = LoadMesh(name, &err);
        ASSERT_TRUE(m) << err;
        ++loaded;
        // A name counts as held when it begins with tool_, food_ or hand_.
        bool held = name.rfind("tool_", 0) == 0 || name.rfind("food_", 0) == 0 || name.rfind("hand_", 0) == 0;
        // A flame is a part of its tool drawn on its own (unlit), in the tool's frame but away from the grip.
        bool flame = name.size() > 6 && name.compare(name.size() - 6, 6, "_flame") == 0;
        if (!held || flame) continue;
        // The grip point lies on the thing, and (but for round food) it is longest along the grip axis.
        Vec3 lo = m->bounds.min() - Vec3{1e-3f}, hi = m->bounds.max() + Vec3{1e-3f};
        EXPECT_TRUE(glm::all(glm::lessThan(lo, Vec3{0.0f})) && glm::all(glm::greaterThan(hi, Vec3{0.0f})))
            << name << " does not contain its grip";
        if (name.rfind("tool_", 0) == 0 || name == "food_fish" || name == "food_meat") {
            EXPECT_GT(m->bounds.size.z, std::max(m->bounds.size.x, m->bounds.size.y)) << name << " is not along +z";
        }
    }
    // Without a minimum the test would pass on an empty models directory, where the loop has
    // nothing to check.
    EXPECT_GE(loaded, 30);
    auto right = LoadMesh("hand_right"), left = LoadMesh("hand_left");
    ASSERT_TRUE(right && left);
    // The left hand is the right one mirrored, and the mirror keeps its faces outward.
    EXPECT_NEAR(left->bounds.min().x, -right->bounds.max().x, 1e-5f);
    // Negating x alone would turn the triangles inside out and change the sign of the volume, so
    // equal volumes show that the winding was reversed as well.
    EXPECT_NEAR(Measure(*left).volume, Measure(*right).volume, 1e-9);
    EXPECT_GT(Measure(*right).volume, 0.0);
}

TEST(Material, properties_keep_kind_and_value_and_keywords_change_the_variant) {
    Material m(shaders::kSea);
    // A property that was never set reads as a default, 0 for a float and white for a colour, and
    // HasProperty tells it apart from one set to that value.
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

    // Taken after the properties are set, so the increase checked below comes from the keywords.
    uint64_t variant = m.variantVersion();
    m.EnableKeyword("SKY_HDR_OFF");
    m.EnableKeyword("NIGHTSKY_OFF");
    m.EnableKeyword("SKY_HDR_OFF");
    // The list is sorted and free of duplicates, whatever the order of the calls: SKY_HDR_OFF was
    // enabled first and twice, yet appears once and second.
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
    // The copy points at the same mesh and material as the original, so nothing is duplicated
    // until one of them is changed.
    GameObject* b = scene.Instantiate(*a);
    auto* rb = b->GetComponent<MeshRenderer>();
    EXPECT_EQ(rb->sharedMaterial(), shared);
    EXPECT_EQ(rb->mesh, ra->mesh);

    // Asking for material() is what makes the private copy, while sharedMaterial() just reports
    // the one in use. Code that merely wants to read should call the latter, or the renderer stops
    // sharing.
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
    // Looks for one pointer and ignores the list's length, so other listed components cannot
    // disturb the result.
    auto has = [](auto& list, auto* p) { return std::find(list.begin(), list.end(), p) != list.end(); };
    EXPECT_TRUE(has(Renderer::All(), r));
    EXPECT_TRUE(has(Light::All(), l));
    EXPECT_TRUE(has(Camera::All(), c));
    // Switching off the object is enough to take all three components off their lists, though none
    // of them was disabled itself.
    o->SetActive(false);
    EXPECT_FALSE(has(Renderer::All(), r));
    EXPECT_FALSE(has(Light::All(), l));
    EXPECT_FALSE(has(Camera::All(), c));
}


// From afar a model is drawn without its small parts, bevels and half its segments round; the coarse version
// keeps the model's size, and a model with nothing to spare, or a copy made to be edited, carries none.
TEST(ModelDescription, a_coarse_version_drops_small_parts_bevels_and_segments_and_keeps_the_size) {
    std::string err;
    auto plank = ParseModel(R"({"parts": [
        {"shape": "box", "size": [2, 0.1, 0.5], "bevel": 0.02},
        {"shape": "cylinder", "radius": 0.1, "height": 0.6, "segments": 16, "position": [0.8, 0.3, 0]},
        {"shape": "box", "size": [0.01, 0.02, 0.01], "position": [0.5, 0.06, 0], "repeat": {"count": 6, "step": [-0.2, 0, 0]}}
    ]})", "plank", err);
    ASSERT_TRUE(plank) << err;
    ASSERT_TRUE(plank->coarse);
    const Mesh& c = *plank->coarse;
    // The full model has 44 triangles for the bevelled box, 64 for the 16-sided cylinder and 6 x
    // 12 for the nails, 180 in all. The coarse one has 44, less than half.
    EXPECT_LT(c.triangles.size() * 2, plank->triangles.size());
    // A plain box (12) and an 8-sided cylinder with its caps; no nail.
    EXPECT_EQ(c.triangles.size() / 3, 12u + 8u * 4u);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(c.bounds.size[axis], plank->bounds.size[axis], 1e-4f) << axis;
    // The limits single out the nails: the plank's top is at y 0.05 and the nails reach 0.07, at x
    // between about -0.5 and 0.5. The cylinder has vertices at y 0 and 0.6 and starts at x 0.7, so
    // it is not caught.
    for (const Vec3& v : c.vertices) EXPECT_FALSE(v.y > 0.051f && v.y < 0.2f && std::abs(v.x) < 0.7f) << "a nail vertex";

    auto plain = ParseModel(R"({"parts": [{"shape": "box", "size": [1, 1, 1]}]})", "plain", err);
    ASSERT_TRUE(plain) << err;
    EXPECT_FALSE(plain->coarse);
    // A coarse version carried over to a copy would still show the old shape from afar once the
    // copy was edited.
    EXPECT_FALSE(Mesh(*plank).coarse);
}

// The fog-free reach must end where the lit shader's fog (common.glsl, tbFogFactor) first moves a colour by an
// 8-bit step: a reach too long would leave a draw unfogged where the fog shows.
TEST(RenderSettings, the_fog_free_distance_ends_where_the_shaders_fog_reaches_one_step) {
    struct Case {
        FogMode mode;
        float density, start, end;
    } cases[] = {
        {FogMode::ExponentialSquared, 0.0016f, 0.0f, 300.0f},
        {FogMode::ExponentialSquared, 0.02f, 0.0f, 300.0f},
        {FogMode::Exponential, 0.0016f, 0.0f, 300.0f},
        {FogMode::Linear, 0.0f, 20.0f, 300.0f},
    };
    // Repeats the shader's formulas as the share of fog colour mixed in, 0 for none and 1 for
    // full. A change to the shader's fog has to be made here too.
    auto shaderFog = [](const Case& c, float dist) {
        if (c.mode == FogMode::ExponentialSquared) return 1.0f - std::exp(-(c.density * dist) * (c.density * dist));
        if (c.mode == FogMode::Exponential) return 1.0f - std::exp(-c.density * dist);
        return std::clamp((dist - c.start) / (c.end - c.start), 0.0f, 1.0f);
    };
    for (const Case& c : cases) {
        // The settings are static, so each case starts from the defaults and not from the previous
        // case's values.
        RenderSettings::Reset();
        RenderSettings::fog = true;
        RenderSettings::fogMode = c.mode;
        RenderSettings::fogDensity = c.density;
        RenderSettings::fogStartDistance = c.start;
        RenderSettings::fogEndDistance = c.end;
        // The distance solves fog = 1/256. Squared exponential fog of density 0.0016 gives about
        // 39.1 and density 0.02 about 3.1; plain exponential fog at 0.0016 gives about 2.4; linear
        // fog from 20 to 300 gives 20 + 280/256, about 21.1.
        const float reach = RenderSettings::FogFreeDistance();
        EXPECT_NEAR(shaderFog(c, reach), 1.0f / 256.0f, 1e-4f) << static_cast<int>(c.mode) << " " << c.density;
        // One percent nearer the fog must still be below the step, so the reach is the point where
        // it is first met and not somewhere beyond.
        EXPECT_LT(shaderFog(c, reach * 0.99f), 1.0f / 256.0f);
    }
    // The linear mode and its distances are still set, so the switch alone must lift the limit.
    RenderSettings::fog = false;
    EXPECT_GT(RenderSettings::FogFreeDistance(), 1e20f);
    RenderSettings::Reset();
}

}  // namespace
}  // namespace tb
