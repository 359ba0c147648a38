/*
 * Runs the boat: boarding, steering, stopping at obstacles and keeping its pose in PrefsStore.
 * BoatGo toggles between boarding and Leave; boarding sets `seated_` at once and `inBoat` 0.1 s
 * later through MovingBoat, and Update steers and moves only while `inBoat` is set. BoatZone
 * passes trigger events on to ZoneEntered and ZoneLeft, which keep the obstacle list and
 * `collDetacted`, the flag that stops forward motion but not turning. Leave undoes what boarding
 * changed on the player, so a ride has to end through it.
 */
#include "ocean/boat.h"

#include <algorithm>

#include "core/game_object.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/time.h"
#include "building/foundation_hp.h"
#include "items/inventory.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "player/animation_manager.h"
#include "player/first_person_controller.h"
#include "quests/localized_text.h"

namespace tb {
namespace {

// Accepts null and skips objects already in the wanted state, so callers can pass optional
// references unchecked.
void Show(GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->SetActive(on);
}

// The board button says what it will do.
void Label(GameObject* button, const char* key) {
    GameObject* text = button ? button->FindChild("Text") : nullptr;
    auto* lt = text ? text->GetComponent<LocalizedText>() : nullptr;
    if (!lt || lt->key == key) return;
    lt->key = key;
    lt->Refresh();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------- life

void Boat::Awake() {
    uiRoot = scene().FindWithTag("UI");
    hiddenWhileRowing.clear();
    if (GameObject* ui = uiRoot.get())
        for (const char* name : {"Hotbar", "ButtonsPanel"})
            if (GameObject* o = ui->FindChild(name)) hiddenWhileRowing.emplace_back(o);
    controllerView = scene().FindWithTag("ControllerView");
    body = GetComponent<Rigidbody>();
    inventory = Inventory::OfScene(scene());
    if (GameObject* p = scene().FindWithTag("Player")) {
        player = p;
        controller = p->GetComponent<FirstPersonController>();
    }
    // The structure file knows the boat where it was placed. Named after that place, as a released structure is,
    // a boat torn down far from it still takes its entry with it instead of coming back at the next start.
    gameObject().SetName(FoundationHP::ReleasedName("Boat", transform().position()));
    // Without the flag the boat stays where it was placed and sets it; with the flag the saved
    // pose replaces the placed one. This must follow the naming above, which needs the placed
    // position.
    if (PrefsStore::GetInt("BoatPosition") <= 0) {
        PrefsStore::SetInt("BoatPosition", 1);
    } else {
        transform().SetPositionAndRotation(
            {PrefsStore::GetFloat("BoatX"), PrefsStore::GetFloat("BoatY"), PrefsStore::GetFloat("BoatZ")},
            math::Euler(0.0f, PrefsStore::GetFloat("BoatRY"), 0.0f));
    }
    boatRotation = transform().rotation();
    inBoat = false;
    BuildButton();
}

void Boat::BuildButton() {
    // Needs the template, and builds the button only once.
    if (button || !buttonTemplate) return;
    GameObject& self = gameObject();
    // The pickup zone finds a zone's button as the first child of the structure's second child.
    if (self.childCount() == 0) scene().CreateObject("Body", &self);
    GameObject* canvas = ui::CreateCanvas(scene(), "BoatUi", 1);
    canvas->SetParent(&self, false);
    canvas->SetSiblingIndex(1);
    GameObject* b = scene().Instantiate(*buttonTemplate.get(), canvas, false);
    b->SetName("BoatButton");
    b->SetActive(false);
    // The click handler holds a Ref instead of `this`, so a click after the boat is gone does
    // nothing.
    Ref<Boat> me(this);
    if (auto* btn = b->GetComponent<Button>()) btn->onClick.AddListener([me] {
            if (Boat* boat = me.get()) boat->BoatGo();
        });
    button = b;
}

void Boat::Start() {
    ShowRowingButtons(false);
    lPressed = rPressed = collDetacted = false;
}

void Boat::OnDestroy() {
    Save();
    // Gives a seated player the view, controls and controller back and takes them out from under
    // the seat.
    if (seated_) Leave();
}

void Boat::OnApplicationPause(bool paused) {
    if (paused) Save();
}

void Boat::OnApplicationQuit() { Save(); }

void Boat::Save() const {
    if (!PrefsStore::IsOpen()) return;
    const Vec3 p = transform().position();
    PrefsStore::SetFloat("BoatX", p.x);
    PrefsStore::SetFloat("BoatY", p.y);
    PrefsStore::SetFloat("BoatZ", p.z);
    PrefsStore::SetFloat("BoatRY", HeadingDegrees());
}

// Player, controller and inventory are not remapped here; Awake looks them up in the scene.
void Boat::RemapReferences(const CloneMap& map) {
    map.Remap(pos);
    map.Remap(body);
    map.Remap(button);
    map.Remap(strokeSource);
    map.Remap(washSource);
}

// ---------------------------------------------------------------------------------------------------- ride

void Boat::BoatGo() {
    // `seated_` is tested too, so that a second press within the 0.1 s before `inBoat` is set gets
    // the player out instead of boarding again.
    if (inBoat || seated_) {
        Leave();
        return;
    }
    GameObject* p = player.get();
    GameObject* seat = pos.get();
    if (!p || !seat) return;
    p->SetParent(seat, true);
    p->transform().SetLocalPosition(Vec3{0.0f});
    p->transform().SetLocalRotation(Quat{1.0f, 0.0f, 0.0f, 0.0f});
    if (FirstPersonController* c = controller.get()) c->SetEnabled(false);
    if (GameObject* view = p->GetChild(0)) {
        // Leave restores the view from these two, so they must be read before the seated pose is
        // written.
        cameraLocal_ = view->transform().localPosition();
        cameraRotation_ = view->transform().localRotation();
        // Seated, the eyes are lower than a standing player's and look ahead with the boat.
        view->transform().SetLocalPosition({cameraLocal_.x, seatedEyeHeight, cameraLocal_.z});
        view->transform().SetLocalRotation(Quat{1.0f, 0.0f, 0.0f, 0.0f});
    }
    seated_ = true;
    lPressed = rPressed = false;
    ShowPlayerControls(false);
    ShowRowingButtons(true);
    Label(button.get(), "BoatLeave");
    // Leave cancels the call by this name, so the string has to be the same in both places.
    Invoke("MovingBoat", 0.1f, [this] { MovingBoat(); });
}

void Boat::MovingBoat() {
    // An obstacle that clears after the player got out must not send an empty boat off.
    if (!seated_) return;
    inBoat = true;
    if (!collDetacted) RowingHands();
}

void Boat::RowingHands() {
    Inventory* inv = inventory.get();
    if (!inv) return;
    // The reset has to come first: ZoneEntered uses the same call to put the paddles away, so
    // after the lines below it would hide them again.
    inv->ResetButtons();
    if (GameObject* p = player.get())
        if (auto* am = p->GetComponent<AnimationManager>()) am->animationState = &AnimationManager::Boat;
    Show(inv->boat_lObject.get(), true);
    Show(inv->boat_rObject.get(), true);
}

void Boat::Leave() {
    // Also called by ZoneLeft when a player who was never seated walks out of the zone; the guard
    // keeps that from resetting the view and the hands.
    if (!seated_) return;
    seated_ = false;
    inBoat = false;
    CancelInvoke("MovingBoat");
    GameObject* p = player.get();
    if (p) {
        p->SetParent(nullptr, true);
        // Upright, facing where the boat pointed, standing on the seat.
        Vec3 fwd = p->transform().forward();
        // Flattening drops any tilt of the boat: a forward of (0.6, 0.8, 0) becomes (0.6, 0, 0),
        // then (1, 0, 0). One pointing straight up leaves almost nothing to normalise, so kForward
        // stands in.
        fwd.y = 0.0f;
        p->transform().SetRotation(math::LookRotation(math::SqrMagnitude(fwd) > 1e-6f ? math::Normalized(fwd) : math::kForward));
        if (GameObject* view = p->GetChild(0)) {
            view->transform().SetLocalPosition(cameraLocal_);
            view->transform().SetLocalRotation(cameraRotation_);
        }
        if (FirstPersonController* c = controller.get()) {
            // The look starts again from where the ride left the body and the view, not from before it.
            if (GameObject* view = p->GetChild(0)) c->m_MouseLook.Init(p->transform(), view->transform());
            c->SetEnabled(true);
        }
    }
    ShowPlayerControls(true);
    if (Inventory* inv = inventory.get()) inv->ResetButtons();
    lPressed = rPressed = false;
    ShowRowingButtons(false);
    Label(button.get(), "BoatBoard");
    // The pickup zone shows it again at once if the player stands by the boat; off somewhere else, it goes.
    if (GameObject* b = button.get()) b->SetActive(false);
    Sounds(false);
}

void Boat::ShowRowingButtons(bool on) {
    Show(left.get(), on);
    Show(right.get(), on);
}

void Boat::ShowPlayerControls(bool on) {
    for (const Ref<GameObject>& o : hiddenWhileRowing) Show(o.get(), on);
    if (GameObject* p = player.get()) Show(p->GetChild(1), on);
    Show(controllerView.get(), on);
}

// ---------------------------------------------------------------------------------------------------- frame

Vec3 Boat::Heading() const {
    // The direction of travel is the boat's rotation with a further yaw of kTileTurn, flattened so
    // that a tilted boat neither climbs nor dives.
    Vec3 f = transform().rotation() * math::Euler(0.0f, kTileTurn, 0.0f) * math::kForward;
    f.y = 0.0f;
    return math::SqrMagnitude(f) > 1e-8f ? math::Normalized(f) : math::kForward;
}

// The transform's own yaw, without the kTileTurn that Heading() adds. Awake puts the saved value
// straight back into the rotation, so including it would turn the boat further with each save and
// load.
float Boat::HeadingDegrees() const { return transform().eulerAngles().y; }

void Boat::Update() {
    // If this gets the player out, Leave also hides the button, so E pressed in the same frame
    // does not board again.
    if (seated_ && (Input::GetKey(Key::Escape) || Input::GetKey(Key::GamepadBack))) Leave();
    GameObject* b = button.get();
    // Aboard, the board button stays up whatever else hides zone buttons: it is the way out.
    if (seated_ && b && !b->activeSelf()) b->SetActive(true);
    if (b && b->activeInHierarchy() && Input::GetKeyDown(Key::E)) BoatGo();
    if (!inBoat) {
        Sounds(false);
        return;
    }
    // Picks up a turn made by something else since the last frame; otherwise SetRotation below
    // would undo it.
    if (transform().rotation() != boatRotation) boatRotation = transform().rotation();
    // The stick's sideways push (A and D on a keyboard) turns like the buttons.
    const float stick = Input::GetAxis2("Joystick").x;
    const bool turnLeft = lPressed || stick < -0.5f;
    const bool turnRight = rPressed || stick > 0.5f;
    // Left wins when both sides are pushed. Turning ignores `collDetacted`, so a blocked rower can
    // still swing the boat away from the obstacle.
    if (turnLeft)
        boatRotation = boatRotation * math::AngleAxis(-kTurnStep, math::kUp);
    else if (turnRight)
        boatRotation = boatRotation * math::AngleAxis(kTurnStep, math::kUp);
    transform().SetRotation(boatRotation);
    const bool moving = !collDetacted;
    if (moving) {
        const Vec3 next = transform().position() + Heading() * (Time::deltaTime * kSpeed);
        if (Rigidbody* rb = body.get())
            rb->MovePosition(next);
        else
            transform().SetPosition(next);
    }
    Sounds(moving);
}

void Boat::Sounds(bool moving) {
    if (AudioSource* wash = washSource.get()) {
        if (moving && !wash->isPlaying()) wash->Play();
        if (!moving && wash->isPlaying()) wash->Stop();
    }
    if (!moving) {
        // A zero timer makes the first stroke sound in the first frame of the next movement.
        strokeTimer_ = 0.0f;
        return;
    }
    strokeTimer_ -= Time::deltaTime;
    if (strokeTimer_ > 0.0f) return;
    // Adding the interval carries the overshoot over, which keeps the rhythm even: at -0.02 the
    // next stroke comes 0.02 s sooner. After a frame longer than a whole interval the timer starts
    // afresh, so missed strokes are not played in a burst.
    strokeTimer_ += kStrokeInterval;
    if (strokeTimer_ <= 0.0f) strokeTimer_ = kStrokeInterval;
    if (AudioSource* s = strokeSource.get()) s->PlayOneShot(strokeClip);
}

// ---------------------------------------------------------------------------------------------------- zone

bool Boat::IsObstacle(const Collider& other) const {
    // Only solid colliders on these four layers block the boat; its own parts and the player, who
    // rides inside the zone, must not.
    if (other.isTrigger()) return false;
    const GameObject& o = other.gameObject();
    const int layer = o.layer();
    if (layer != 0 && layer != 9 && layer != 13 && layer != 20) return false;
    if (o.IsChildOf(&gameObject())) return false;
    if (const GameObject* p = player.get(); p && o.IsChildOf(p)) return false;
    return true;
}

void Boat::ZoneEntered(Collider& other) {
    if (!IsObstacle(other)) return;
    // Each collider is listed once, however often it enters, so a single exit is enough to remove
    // it.
    if (std::none_of(obstacles_.begin(), obstacles_.end(), [&](const Ref<Collider>& c) { return c.get() == &other; }))
        obstacles_.emplace_back(&other);
    collDetacted = true;
    // Only a rower has paddles to put away.
    if (seated_)
        if (Inventory* inv = inventory.get()) inv->ResetButtons();
}

void Boat::ZoneLeft(Collider& other) {
    GameObject* p = player.get();
    if (p && &other.gameObject() == p) {
        Leave();
        return;
    }
    // Also sweeps out references whose collider no longer exists, so that they do not keep the
    // list from emptying.
    auto gone = [&](const Ref<Collider>& c) { return !c || c.get() == &other; };
    const size_t before = obstacles_.size();
    obstacles_.erase(std::remove_if(obstacles_.begin(), obstacles_.end(), gone), obstacles_.end());
    // Goes on only when this exit removed the last obstacle: with two in the zone, the first to
    // leave changes nothing and the second frees the boat.
    if (obstacles_.size() == before || !obstacles_.empty() || !collDetacted) return;
    // Free again: rowing resumes a moment later.
    collDetacted = false;
    // For a rower under way `inBoat` stayed set, so Update moves the boat again at once and the
    // delay holds back only the paddles. MovingBoat leaves them away if a new obstacle has entered
    // by then.
    Invoke("MovingBoat", 1.0f, [this] { MovingBoat(); });
}

// The zone keeps no state of its own; without a live boat its events are dropped.
void BoatZone::OnTriggerEnter(Collider& other) {
    if (Boat* b = boat.get()) b->ZoneEntered(other);
}

void BoatZone::OnTriggerExit(Collider& other) {
    if (Boat* b = boat.get()) b->ZoneLeft(other);
}

void BoatZone::RemapReferences(const CloneMap& map) { map.Remap(boat); }

}  // namespace tb
