#pragma once
// The binoculars' telescope view: a narrow field of view under a lens overlay, most of the interface put away,
// and buttons to zoom further in and out.

#include <vector>

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class Camera;

class Binocular : public Component {
    TB_COMPONENT(Binocular)
public:
    /// The view's field of view when not looking through (the player's setting), in degrees.
    static inline float normalFieldOfView = 65.0f;
    /// Far clipping distance with and without the lens, before zooming in, metres.
    static constexpr float kViewDistance = 650.0f;
    /// The lens overlay with the zoom and close buttons; shown while looking through.
    Ref<GameObject> binocularMask;
    Ref<GameObject> jumpBtn;
    /// Interface groups the view puts away; each comes back as it was.
    std::vector<Ref<GameObject>> hiddenGroups;
    /// The binocular button: the view ends when the binoculars leave the hand.
    Ref<GameObject> binocularButton;
    Ref<Camera> camera;

    void BinocularOn();
    void BinocularOff();
    /// Zoom in.
    void BinocularZoomMax();
    /// Zoom out.
    void BinocularZoomMin();
    bool looking() const { return looking_; }

protected:
    void Awake() override;
    void Update() override;
    void RemapReferences(const CloneMap& map) override;

private:
    void PutAwayLateComers();
    bool looking_ = false;
    std::vector<bool> wasShown_;
};

}  // namespace tb
