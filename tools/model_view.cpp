// One model in front of the camera under the game's sky, turning slowly; or the right hand holding a tool
// at the lower right of the view as the player sees it.
//   model_view --model NAME [--yaw DEG] [--tilt DEG] [--turn DEG_PER_S] [--distance M] [--about-origin]
//   model_view --hold TOOL [--hand NAME] [--pose PITCH,YAW,ROLL]   (pose: else a stand-in per tool)
//   model_view --grid NAME,NAME,... [--columns N]   a contact sheet: each model fitted into its cell
//   common:    [--hour H] [--width W --height H] [--screenshot FILE --at-frame N]
// A tool attaches at the hand's origin, its grip axis (+z) along the hand's; a rig may turn it about that axis.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/json_file.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/window.h"
#include "tools/stand_ins.h"

namespace {

using tb::GameObject;

// Turns its object about the camera's up axis, tilted towards the camera by `tilt`.
class Turntable : public tb::Component {
    TB_COMPONENT(Turntable)
public:
    float yaw = 0.0f, tilt = 0.0f, degreesPerSecond = 0.0f;

protected:
    void Start() override { Apply(); }
    void Update() override {
        yaw += degreesPerSecond * tb::Time::deltaTime;
        Apply();
    }

private:
    void Apply() { transform().SetLocalRotation(tb::math::Euler(tilt, 0.0f, 0.0f) * tb::math::Euler(0.0f, yaw, 0.0f)); }
};

struct Options {
    std::string model, hold, hand = "hand_right";
    std::vector<std::string> grid;
    int columns = 6;
    float yaw = 120.0f, tilt = 15.0f, turn = 20.0f, distance = 0.0f;
    bool aboutOrigin = false;  // turn about the model's origin (its grip) instead of its middle
    tb::Vec3 pose{-60.0f, -10.0f, 0.0f};
    bool poseGiven = false;
};

// How each thing is held when simply carried (the hand animations move the arm about this): the fist's pitch,
// yaw and roll in the camera's frame, a turn of the thing about its own grip axis, and where the fist sits.
// The game's rig reads the same file, assets/player/hands.json.
struct Hold {
    tb::Vec3 pose{-60.0f, -10.0f, 0.0f};
    float toolRoll = 0.0f;
    tb::Vec3 gripAt{0.2f, -0.17f, 0.45f};
};

Hold HoldFor(const std::string& tool) {
    Hold hold;
    nlohmann::json doc;
    try {
        doc = tb::ReadJsonFile(tb::files::AssetPath("player/hands.json"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "model_view: %s\n", e.what());
        return hold;
    }
    auto vec = [](const nlohmann::json& j, const char* key, tb::Vec3 v) {
        if (j.contains(key) && j[key].is_array() && j[key].size() == 3) v = {j[key][0].get<float>(), j[key][1].get<float>(), j[key][2].get<float>()};
        return v;
    };
    auto read = [&](const nlohmann::json& h) {
        hold.pose = vec(h, "pose", hold.pose);
        hold.gripAt = vec(h, "grip", hold.gripAt);
        hold.toolRoll = h.value("roll", 0.0f);
    };
    // The right hand's hold; the hook in hand is a section of its own.
    for (const auto& h : doc.value("holds", nlohmann::json::array()))
        if (h.value("model", "") == tool && h.value("hand", "right") == "right") {
            read(h);
            return hold;
        }
    if (doc.contains("hookInHand"))
        for (const auto& m : doc["hookInHand"].value("models", nlohmann::json::array()))
            if (m == tool) read(doc["hookInHand"]);
    return hold;
}

std::shared_ptr<tb::Mesh> Load(const std::string& name) {
    std::string err;
    auto m = tb::LoadMesh(name, &err);
    if (!m) std::fprintf(stderr, "model_view: %s\n", err.c_str());
    return m;
}

bool Build(tb::Scene& scene, const Options& o) {
    GameObject* cam = scene.FindWithTag("MainCamera");
    if (!cam) return false;
    auto props = std::make_shared<tb::Material>(tb::shaders::kLit);
    props->name = "Props";
    props->SetFloat("_Grain", 0.25f);
    if (!o.grid.empty()) {
        cam->transform().SetLocalRotation(tb::math::Euler(0.0f, 0.0f, 0.0f));
        // Cells on a plane 3 m ahead that fills the view; each model scaled to its cell, seen at the same angle.
        const float d = 3.0f, viewH = 2.0f * d * std::tan(32.5f * tb::math::kDeg2Rad), viewW = viewH * 16.0f / 9.0f;
        int cols = std::max(1, o.columns), rows = (static_cast<int>(o.grid.size()) + cols - 1) / cols;
        float cw = viewW / cols, ch = viewH / std::max(rows, 1), cell = 0.85f * std::min(cw, ch);
        for (size_t i = 0; i < o.grid.size(); ++i) {
            auto mesh = Load(o.grid[i]);
            if (!mesh) return false;
            int c = static_cast<int>(i) % cols, r = static_cast<int>(i) / cols;
            tb::GameObject* pivot = scene.CreateObject("Pivot", cam);
            pivot->transform().SetLocalPosition({(c + 0.5f) * cw - viewW * 0.5f, viewH * 0.5f - (r + 0.5f) * ch, d});
            float fit = std::max({mesh->bounds.size.x, mesh->bounds.size.y, mesh->bounds.size.z});
            pivot->transform().SetLocalScale(tb::Vec3{cell / std::max(fit, 1e-3f)});
            auto* t = pivot->AddComponent<Turntable>();
            t->yaw = o.yaw;
            t->tilt = o.tilt;
            t->degreesPerSecond = o.turn;
            tb::GameObject* shown = scene.CreateObject(o.grid[i], pivot);
            shown->transform().SetLocalPosition(-mesh->bounds.center);
            shown->AddComponent<tb::MeshRenderer>(mesh, props);
        }
        return true;
    }
    if (!o.model.empty()) {
        auto mesh = Load(o.model);
        if (!mesh) return false;
        // Level view so the sky and the horizon sit behind the model.
        cam->transform().SetLocalRotation(tb::math::Euler(2.0f, 0.0f, 0.0f));
        float fit = std::max({mesh->bounds.size.x, mesh->bounds.size.y, mesh->bounds.size.z});
        float d = o.distance > 0.0f ? o.distance : std::max(0.35f, fit * 1.15f / (2.0f * std::tan(32.5f * tb::math::kDeg2Rad)));
        tb::GameObject* pivot = scene.CreateObject("Pivot", cam);
        pivot->transform().SetLocalPosition({0.0f, 0.0f, d});
        auto* t = pivot->AddComponent<Turntable>();
        t->yaw = o.yaw;
        t->tilt = o.tilt;
        t->degreesPerSecond = o.turn;
        tb::GameObject* shown = scene.CreateObject(o.model, pivot);
        if (!o.aboutOrigin) shown->transform().SetLocalPosition(-mesh->bounds.center);
        shown->AddComponent<tb::MeshRenderer>(mesh, props);
        return true;
    }
    auto handMesh = Load(o.hand);
    if (!handMesh) return false;
    Hold hold = HoldFor(o.hold);
    if (o.poseGiven) hold = {o.pose, 0.0f, hold.gripAt};
    tb::GameObject* hand = scene.CreateObject(o.hand, cam);
    hand->transform().SetLocalPosition(hold.gripAt);
    hand->transform().SetLocalRotation(tb::math::Euler(hold.pose));
    hand->AddComponent<tb::MeshRenderer>(handMesh, props);
    if (!o.hold.empty() && o.hold != "none") {
        auto toolMesh = Load(o.hold);
        if (!toolMesh) return false;
        tb::GameObject* tool = scene.CreateObject(o.hold, hand);
        tool->transform().SetLocalRotation(tb::math::Euler(0.0f, 0.0f, hold.toolRoll));
        // A tool with a flame of its own (the torch) draws it unlit, so that it glows at night.
        std::string quiet;
        auto stick = tb::LoadMesh(o.hold + "_stick", &quiet), flame = tb::LoadMesh(o.hold + "_flame", &quiet);
        if (stick && flame) {
            auto glow = std::make_shared<tb::Material>(tb::shaders::kUnlit);
            glow->name = "Flame";
            tool->AddComponent<tb::MeshRenderer>(stick, props);
            scene.CreateObject("Flame", tool)->AddComponent<tb::MeshRenderer>(flame, glow);
        } else {
            tool->AddComponent<tb::MeshRenderer>(toolMesh, props);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    tb::WindowSettings ws;
    tb::WorldOptions wo;
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--model") o.model = next();
        else if (a == "--hold") o.hold = next();
        else if (a == "--hand") o.hand = next();
        else if (a == "--grid") {
            std::string list = next();
            for (size_t at = 0; at <= list.size();) {
                size_t comma = std::min(list.find(',', at), list.size());
                if (comma > at) o.grid.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (a == "--columns") o.columns = std::atoi(next());
        else if (a == "--yaw") o.yaw = std::strtof(next(), nullptr);
        else if (a == "--tilt") o.tilt = std::strtof(next(), nullptr);
        else if (a == "--turn") o.turn = std::strtof(next(), nullptr);
        else if (a == "--distance") o.distance = std::strtof(next(), nullptr);
        else if (a == "--about-origin") o.aboutOrigin = true;
        else if (a == "--pose") {
            o.poseGiven = true;
            if (std::sscanf(next(), "%f,%f,%f", &o.pose.x, &o.pose.y, &o.pose.z) != 3) {
                std::fprintf(stderr, "--pose takes PITCH,YAW,ROLL\n");
                return 2;
            }
        } else if (a == "--hour") wo.hour = std::strtof(next(), nullptr);
        else if (a == "--width") ws.width = std::atoi(next());
        else if (a == "--height") ws.height = std::atoi(next());
        else if (a == "--screenshot") ws.screenshotPath = next();
        else if (a == "--at-frame") ws.screenshotFrame = std::atol(next());
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (o.model.empty() && o.hold.empty() && o.grid.empty()) {
        std::fprintf(stderr, "model_view: --model NAME, --hold TOOL (--hold none: the bare hand) or --grid NAMES\n");
        return 2;
    }
    if (!ws.screenshotPath.empty() && ws.screenshotFrame < 1) ws.screenshotFrame = 3;
    ws.lockPointerAtStart = false;
    ws.title = "Tideborne model view";

    tb::Scene scene;
    std::string error;
    auto window = tb::CreateWindowSystem(scene, ws, error);
    if (!window) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    scene.AddSystem(std::move(window));
    bool built = true;
    scene.SetSceneBuilder(0, [&](tb::Scene& s) {
        tb::BuildPreviewWorld(s, wo);
        built = Build(s, o);
    });
    scene.LoadSceneNow(0);
    if (!built) return 1;

    tb::FramePacer pacer;
    float dt = 1.0f / 30.0f;
    while (!tb::Application::quitRequested) {
        tb::Input::BeginFrame();
        scene.Frame(dt);
        // Screenshots land on a frame number: a fixed step keeps the turn where --at-frame says.
        pacer.Wait(tb::Application::targetFrameRate);
    }
    scene.Quit();
    return 0;
}
