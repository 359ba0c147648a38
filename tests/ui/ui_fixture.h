#pragma once
// A scene with the interface system and one canvas, plus a component that logs every pointer event it gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scene.h"
#include "core/time.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace tb::test {

inline std::vector<std::string>& EventLog() {
    static std::vector<std::string> log;
    return log;
}

/// Logs "<object>:<event>"; optionally follows the pointer while dragged and stops catching events then, as a
/// dragged item does.
class PointerLogger : public Component,
                      public UiPointerDownHandler,
                      public UiPointerUpHandler,
                      public UiPointerClickHandler,
                      public UiPointerEnterHandler,
                      public UiPointerExitHandler,
                      public UiBeginDragHandler,
                      public UiDragHandler,
                      public UiEndDragHandler,
                      public UiDropHandler {
    TB_COMPONENT(PointerLogger)
public:
    bool draggable = false;
    std::string lastUnder;  // name of the object under the pointer at the last event

    void OnPointerDown(PointerEvent& e) override { Log("down", e); }
    void OnPointerUp(PointerEvent& e) override { Log("up", e); }
    void OnPointerClick(PointerEvent& e) override { Log("click", e); }
    void OnPointerEnter(PointerEvent& e) override { Log("enter", e); }
    void OnPointerExit(PointerEvent& e) override { Log("exit", e); }
    void OnBeginDrag(PointerEvent& e) override {
        if (!draggable) return;
        Log("begindrag", e);
        if (auto* g = GetComponent<Graphic>()) g->raycastTarget = false;
    }
    void OnDrag(PointerEvent& e) override {
        if (!draggable) return;
        // Collapse repeated drags into one entry: the count of moves is not the point.
        if (EventLog().empty() || EventLog().back() != gameObject().name() + ":drag") Log("drag", e);
        transform().SetPosition(e.worldPosition);
    }
    void OnEndDrag(PointerEvent& e) override {
        if (!draggable) return;
        Log("enddrag", e);
    }
    void OnDrop(PointerEvent& e) override { Log("drop", e); }

private:
    void Log(const char* what, PointerEvent& e) {
        EventLog().push_back(gameObject().name() + ":" + what);
        lastUnder = e.objectUnderPointer() ? e.objectUnderPointer()->name() : "";
    }
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Input::Reset();
        EventLog().clear();
        ui = scene.AddSystem(CreateUiSystem());
        ui->SetScreenSize(1280, 720);
        canvas = ui::CreateCanvas(scene, "Canvas");
    }
    void TearDown() override { Input::Reset(); }

    /// A plain image at a canvas position (centre anchor), in canvas units.
    Image* Box(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, Color c = Color::White()) {
        Image* img = ui::CreateImage(parent, name, c);
        img->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, pos, size);
        return img;
    }
    /// The window pixel at the centre of an object.
    Vec2 ScreenCentre(GameObject* o) {
        ui->UpdateLayout();
        return ui->WorldToScreen(o->GetComponent<RectTransform>()->worldCenter());
    }
    void Frame() { scene.Frame(1.0f / 30.0f); }

    Scene scene;
    UiSystem* ui = nullptr;
    GameObject* canvas = nullptr;
};

}  // namespace tb::test
