/*
 * Pins down how a scene drives its objects: hook order, activation, deferred destruction, copying,
 * reloading, world poses and the lock on changes inside a frame. A typical test builds a few
 * objects, runs frames and compares the hook log with an expected list or count. Small components
 * and systems between the tests count calls, instances or destructions where the text log is not
 * enough. Their static counters survive from test to test, so a test that reads one sets it first.
 */
#include "tests/core/scene_fixture.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace tb::testing {
namespace {

using Strings = std::vector<std::string>;

TEST_F(SceneTest, hooks_run_in_engine_order_through_a_frame_and_destruction) {
    GameObject* o = scene.CreateObject("A");
    o->AddComponent<Recorder>("a");
    EXPECT_EQ(Log(), (Strings{"a.Awake", "a.OnEnable"}));  // creation at once
    Log().clear();
    scene.Frame(0.05f);  // 2 fixed steps of 0.02 (0.01 carried over)
    // Start comes before the first fixed step, even though it is called by the frame and not by
    // AddComponent.
    EXPECT_EQ(Log(), (Strings{"a.Start", "a.FixedUpdate", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    Log().clear();
    scene.Destroy(o);
    EXPECT_TRUE(Log().empty());  // destruction waits for the end of the frame
    scene.Frame(0.01f);          // a destroyed object is not stepped again
    // The 0.01 carried over plus this 0.01 would make up another fixed step, yet the list holds no
    // FixedUpdate and no Update.
    EXPECT_EQ(Log(), (Strings{"a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(scene.Find("A"), nullptr);
}

// The frame loop stops calling a frame hook that a component's class leaves to the base; the hooks a class does
// have (its own or an intermediate base's) keep coming every frame, in copies too and after being switched off
// and on.
struct Ticker : Component {
    int updates = 0;

protected:
    // LateTicker inherits this without overriding it, which makes it the hook of an intermediate
    // base.
    void Update() override { ++updates; }
};
struct LateTicker : Ticker {
    TB_COMPONENT(LateTicker)
public:
    int lates = 0;

protected:
    void LateUpdate() override { ++lates; }
};
// Overrides no hook at all and sits on the same object as LateTicker, so dropping its frame calls
// must not drop those of its neighbour.
struct Quiet : Component {
    TB_COMPONENT(Quiet)
};

TEST_F(SceneTest, frame_hooks_keep_coming_to_the_classes_that_have_them) {
    GameObject* o = scene.CreateObject("A");
    auto* t = o->AddComponent<LateTicker>();
    o->AddComponent<Quiet>();
    Frames(3);
    t->SetEnabled(false);
    Frames(2);
    t->SetEnabled(true);
    Frames(3);
    // 3 frames before the switch-off and 3 after it; the 2 frames in between add nothing.
    EXPECT_EQ(t->updates, 6);
    EXPECT_EQ(t->lates, 6);
    auto* copy = scene.Instantiate(*o)->GetComponent<LateTicker>();
    ASSERT_NE(copy, nullptr);
    Frames(4);
    EXPECT_EQ(copy->updates, 6 + 4);  // the count came with the copy
    EXPECT_EQ(copy->lates, 6 + 4);
    // The source keeps counting on its own beside the copy: 6 + 4.
    EXPECT_EQ(t->updates, 10);
}

TEST_F(SceneTest, fixed_steps_follow_scaled_time) {
    auto* r = scene.CreateObject("A")->AddComponent<Recorder>("a");
    (void)r;
    Frames(30);  // one second at 30 fps
    // 30 frames of 1/30 s make 1 s, and 1 / 0.02 = 50 steps. The exact count means that rounding
    // in the carried remainder may not lose or add a step.
    EXPECT_EQ(Count("a.FixedUpdate"), 50u);
    Log().clear();
    Time::timeScale = 0.5f;
    Frames(30);
    // At half speed the same 30 frames cover 0.5 s of scaled time: 0.5 / 0.02 = 25.
    EXPECT_EQ(Count("a.FixedUpdate"), 25u);
    Log().clear();
    Time::timeScale = 0.0f;
    Frames(10);
    EXPECT_EQ(Count("a.FixedUpdate"), 0u);
    EXPECT_EQ(Count("a.Update"), 10u);  // frames still run
}

TEST_F(SceneTest, objects_created_during_a_frame_wake_at_once_and_start_before_their_first_update) {
    GameObject* spawner = scene.CreateObject("Spawner");
    auto* r = spawner->AddComponent<Recorder>("s");
    bool spawned = false;
    // The flag limits this to one child; a second one in the next frame would write further "c."
    // entries and blur the order checks. The lambda holds the flag by reference, so the flag has
    // to outlive the frames run here.
    r->onUpdate = [&](Recorder& self) {
        if (spawned) return;
        spawned = true;
        self.scene().CreateObject("Child")->AddComponent<Recorder>("c");
        Log().push_back("spawned");
    };
    scene.Frame(1.0f / 30);
    long spawnedAt = IndexOf("spawned");
    // The log reads c.Awake, c.OnEnable, spawned. With s.Awake at 0, s.OnEnable at 1, s.Start at
    // 2, one s.FixedUpdate at 3 and s.Update at 4, "spawned" lands at 7 and c.Awake at 5.
    EXPECT_EQ(IndexOf("c.Awake"), spawnedAt - 2);  // Awake and OnEnable inside the call
    EXPECT_EQ(Count("c.Update"), 0u);              // not updated in the frame it was made
    EXPECT_EQ(Count("c.LateUpdate"), 0u);
    Log().clear();
    // The first frame left about 0.013 s over, so this one has about 0.047 s to spend and takes
    // two fixed steps; the child's Start has to precede those too.
    scene.Frame(1.0f / 30);
    EXPECT_LT(IndexOf("c.Start"), IndexOf("c.FixedUpdate"));
    EXPECT_LT(IndexOf("c.Start"), IndexOf("c.Update"));
}

TEST_F(SceneTest, an_object_created_inactive_wakes_when_first_activated) {
    // The last argument creates the object inactive, which holds back even Awake; compare the
    // first test, where AddComponent ran it at once.
    GameObject* o = scene.CreateObject("Hidden", nullptr, false);
    o->AddComponent<Recorder>("h");
    Frames(3);
    EXPECT_TRUE(Log().empty());
    o->SetActive(true);
    // Activation runs both hooks inside SetActive, with no frame in between.
    EXPECT_EQ(Log(), (Strings{"h.Awake", "h.OnEnable"}));
    Log().clear();
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_EQ(Log(), (Strings{"h.OnDisable", "h.OnEnable"}));  // creation only once
    Frames(1);
    // Start is still pending after the off and on above, because no frame has run since the object
    // woke. It then comes once, not once per activation.
    EXPECT_EQ(Count("h.Start"), 1u);
}

TEST_F(SceneTest, a_child_is_active_only_while_its_whole_chain_is) {
    GameObject* parent = scene.CreateObject("P");
    GameObject* child = scene.CreateObject("C", parent);
    child->AddComponent<Recorder>("c");
    Log().clear();
    parent->SetActive(false);
    // The child's own flag stays set while its effective state follows the parent. That is what
    // lets it come back below when only the parent is switched on again.
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    // The hook reaches the child within the parent's SetActive call, and the parent itself has no
    // component that could log.
    EXPECT_EQ(Log(), (Strings{"c.OnDisable"}));
    EXPECT_EQ(scene.Find("C"), nullptr);  // finds see active objects only
    Frames(2);
    EXPECT_EQ(Count("c.Update"), 0u);
    parent->SetActive(true);
    Frames(1);
    EXPECT_EQ(Count("c.Update"), 1u);
}

TEST_F(SceneTest, a_disabled_component_gets_no_frame_calls_and_starts_when_enabled) {
    auto* r = scene.CreateObject("A")->AddComponent<Recorder>("a");
    // Switched off before any frame has run, so Start has not happened yet and must wait rather
    // than be skipped.
    r->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(Count("a.Start"), 0u);
    EXPECT_EQ(Count("a.Update"), 0u);
    r->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(Count("a.Start"), 1u);
    EXPECT_EQ(Count("a.Update"), 1u);
}

TEST_F(SceneTest, delayed_destruction_follows_scaled_time) {
    GameObject* o = scene.CreateObject("Temp");
    o->AddComponent<Recorder>("t");
    scene.Destroy(o, 1.0f);
    // 29 frames are about 0.967 s and 31 are about 1.033 s. The checks stay clear of frame 30,
    // where rounding would decide whether the full second has passed.
    Frames(29);
    EXPECT_EQ(Count("t.OnDestroy"), 0u);
    Frames(2);
    EXPECT_EQ(Count("t.OnDestroy"), 1u);
    EXPECT_EQ(scene.objects().size(), 0u);
}

TEST_F(SceneTest, destroying_a_parent_takes_its_children_and_refs_read_null_after_the_frame) {
    GameObject* p = scene.CreateObject("P");
    GameObject* c = scene.CreateObject("C", p);
    c->AddComponent<Recorder>("c");
    Ref<GameObject> ref(c);
    Ref<Recorder> rref(c->GetComponent<Recorder>());
    scene.Destroy(p);
    EXPECT_TRUE(ref);  // still there until the end of the frame
    // The mark spreads to the children at once, while the memory stays until the frame ends. After
    // Frames(1) the raw pointers p and c must not be used, so the test goes on with the refs.
    EXPECT_TRUE(c->destroyed());
    Frames(1);
    EXPECT_EQ(Count("c.Update"), 0u);  // a destroyed object is not stepped again
    EXPECT_EQ(Count("c.OnDestroy"), 1u);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(rref);
}

TEST_F(SceneTest, destroying_what_is_already_going_and_quitting_in_the_same_frame_frees_each_object_once) {
    GameObject* a = scene.CreateObject("A");
    GameObject* child = scene.CreateObject("Child", a);
    child->AddComponent<Recorder>("c");
    GameObject* b = scene.CreateObject("B");
    auto* rb = b->AddComponent<Recorder>("b");
    scene.Destroy(child);
    scene.Destroy(a);      // the parent after its child
    scene.Destroy(rb);     // a component of an object that goes too
    scene.Destroy(b);
    // No frame runs in this test, so Quit has to work off the pending destructions as well as its
    // own. An object queued by several routes must still get OnDestroy a single time.
    scene.Quit();          // queues every root again
    EXPECT_EQ(Count("c.OnDestroy"), 1u);
    EXPECT_EQ(Count("b.OnDestroy"), 1u);
    EXPECT_TRUE(scene.objects().empty());
}

TEST_F(SceneTest, a_destroyed_component_leaves_its_object_alone) {
    GameObject* o = scene.CreateObject("A");
    auto* a = o->AddComponent<Recorder>("a");
    o->AddComponent<Recorder>("b");
    Frames(1);
    scene.Destroy(a);
    // The lookup already skips "a" here, although its OnDestroy comes only with the next frame.
    EXPECT_EQ(o->GetComponent<Recorder>()->id, "b");  // a destroyed component is no longer found
    Log().clear();
    Frames(1);
    EXPECT_EQ(Count("a.OnDestroy"), 1u);
    EXPECT_EQ(Count("b.Update"), 1u);
    EXPECT_EQ(o->GetComponents<Recorder>().size(), 1u);
}

TEST_F(SceneTest, finds_by_name_path_and_tag) {
    GameObject* ui = scene.CreateObject("Canvas");
    ui->SetTag("UI");
    GameObject* panel = scene.CreateObject("Panel", ui);
    GameObject* slot = scene.CreateObject("Slot", panel);
    for (int i = 0; i < 3; ++i) scene.CreateObject("Rock")->SetTag("Stone");
    // A plain name matches at any depth: the slot is a grandchild of the canvas.
    EXPECT_EQ(scene.Find("Slot"), slot);
    EXPECT_EQ(scene.Find("Canvas/Panel/Slot"), slot);
    // Paths given to FindChild start below the object it is called on, so "Canvas" is left out
    // here, unlike in the scene-wide path above.
    EXPECT_EQ(ui->FindChild("Panel/Slot"), slot);
    EXPECT_EQ(scene.FindWithTag("UI"), ui);
    EXPECT_EQ(scene.FindGameObjectsWithTag("Stone").size(), 3u);
    EXPECT_EQ(panel->GetChild(0), slot);
    EXPECT_EQ(slot->root(), ui);
}

TEST_F(SceneTest, reparenting_keeps_the_world_pose_or_the_local_one) {
    GameObject* a = scene.CreateObject("A");
    a->transform().SetPosition({10, 0, 0});
    a->transform().SetEulerAngles({0, 90, 0});
    GameObject* b = scene.CreateObject("B");
    b->transform().SetPosition({1, 2, 3});
    // True keeps the world position, so the stored local one has to change: seen from A, which is
    // at x = 10 and turned 90 degrees about y, (1, 2, 3) becomes (-3, 2, -9).
    b->SetParent(a, true);
    EXPECT_NEAR(glm::length(b->transform().position() - Vec3{1, 2, 3}), 0.0f, 1e-4f);
    GameObject* c = scene.CreateObject("C");
    c->transform().SetPosition({0, 0, 1});
    // False keeps the local numbers, so the object jumps in the world from (0, 0, 1) to A's
    // position plus the turned offset.
    c->SetParent(a, false);
    EXPECT_NEAR(glm::length(c->transform().localPosition() - Vec3{0, 0, 1}), 0.0f, 1e-5f);
    // The parent turned 90 degrees about y: its forward (local +z) is world +x.
    EXPECT_NEAR(glm::length(c->transform().position() - Vec3{11, 0, 0}), 0.0f, 1e-4f);
    uint64_t v = c->transform().version();
    a->transform().SetPosition({0, 0, 0});
    EXPECT_GT(c->transform().version(), v);  // a parent's move counts as a change of the child
}

class Holder : public Component {
    TB_COMPONENT(Holder)
public:
    Ref<GameObject> part;  // points into its own hierarchy
    int value = 0;

protected:
    // Cloning gives the copy a ref that still names the source's child; the map swaps it for the
    // matching child of the copy. A component with refs into its own hierarchy needs this, or its
    // copies would act on the source's parts.
    void RemapReferences(const CloneMap& m) override { m.Remap(part); }
};

TEST_F(SceneTest, copies_of_templates_are_named_clone_and_point_into_themselves) {
    GameObject* tpl = scene.CreateTemplate("FloatItems/Wood");
    GameObject* part = scene.CreateObject("Plank", tpl);
    auto* h = tpl->AddComponent<Holder>();
    h->part = part;
    h->value = 7;
    tpl->AddComponent<Recorder>("tpl");
    EXPECT_TRUE(Log().empty());  // templates never run hooks
    Frames(1);
    EXPECT_TRUE(Log().empty());

    // The template is found by its full path, but the copy is named after the last segment. Quat
    // takes w first, so {1, 0, 0, 0} is no rotation.
    GameObject* copy = scene.Instantiate(*scene.LoadTemplate("FloatItems/Wood"), Vec3{1, 0, 2}, Quat{1, 0, 0, 0});
    EXPECT_EQ(copy->name(), "Wood(Clone)");
    EXPECT_EQ(TemplateName(copy->name()), "Wood");
    // The copy's recorder carries the id "tpl" along, so this entry comes from the copy and not
    // from the template.
    EXPECT_EQ(Count("tpl.Awake"), 1u);
    auto* ch = copy->GetComponent<Holder>();
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->value, 7);
    EXPECT_EQ(ch->part.get(), copy->GetChild(0));
    EXPECT_NE(ch->part.get(), part);
    EXPECT_NEAR(copy->transform().position().z, 2.0f, 1e-6f);

    // A copy of a live object copies its current state.
    ch->value = 9;
    GameObject* copy2 = scene.Instantiate(*copy);
    // Copying a copy adds a second suffix; TemplateName has to strip both to get back to "Wood".
    EXPECT_EQ(copy2->name(), "Wood(Clone)(Clone)");
    EXPECT_EQ(TemplateName(copy2->name()), "Wood");
    EXPECT_EQ(copy2->GetComponent<Holder>()->value, 9);
    EXPECT_EQ(scene.LoadTemplate("Prefabs/Missing"), nullptr);
}

struct Counter : Component {
    TB_COMPONENT(Counter)
public:
    static inline int classWide = 0;
};

TEST_F(SceneTest, loading_scene_0_again_rebuilds_it_and_resets_class_wide_fields) {
    int builds = 0;
    // Static members do not go away with the objects of a scene, so this callback clears the
    // counter when a scene loads. The reload below must bring the 5 back to 0.
    scene.OnSceneLoad([] { Counter::classWide = 0; });
    scene.SetSceneBuilder(0, [&](Scene& s) {
        ++builds;
        s.CreateObject("Raft")->AddComponent<Recorder>("raft");
    });
    scene.LoadSceneNow(0);
    Frames(3);
    Counter::classWide = 5;
    GameObject* oldRaft = scene.Find("Raft");
    Ref<GameObject> oldRef(oldRaft);
    scene.LoadScene(0);
    // LoadScene only records the request, in contrast to LoadSceneNow above, which has built the
    // raft by the time it returns.
    EXPECT_EQ(scene.Find("Raft"), oldRaft);  // reload happens at the end of the frame
    Log().clear();
    Frames(1);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(Counter::classWide, 0);
    EXPECT_FALSE(oldRef);
    EXPECT_NE(scene.Find("Raft"), nullptr);
    // The log was cleared before the frame, so the Awake here is the new raft's. The old scene has
    // to be gone first, or its teardown would mix with objects already built.
    EXPECT_LT(IndexOf("raft.OnDestroy"), IndexOf("raft.Awake"));
    // The load comes at the end of the frame, so none of that frame's time counts towards the new
    // level.
    EXPECT_NEAR(Time::timeSinceLevelLoad, 0.0, 1e-9);
}

TEST_F(SceneTest, pause_and_quit_reach_every_active_component) {
    scene.CreateObject("A")->AddComponent<Recorder>("a");
    scene.CreateObject("B", nullptr, false)->AddComponent<Recorder>("b");
    Frames(1);
    Log().clear();
    scene.Pause(true);
    scene.Pause(false);
    scene.Quit();
    // Quit announces itself before it tears down: a.Quit comes ahead of a.OnDisable. "b" was never
    // active, so it gets no call at all, not even OnDestroy.
    EXPECT_EQ(Log(), (Strings{"a.Pause", "a.Resume", "a.Quit", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(SceneTest, delayed_and_repeated_calls_by_name) {
    auto* r = scene.CreateObject("A")->AddComponent<Recorder>("a");
    int once = 0, repeated = 0;
    r->Invoke("Once", 0.5f, [&] { ++once; });
    r->InvokeRepeating("Tick", 0.0f, 0.25f, [&] { ++repeated; });
    EXPECT_TRUE(r->IsInvoking("Once"));
    Frames(30);  // 1 s
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(r->IsInvoking("Once"));
    // Calls fall due at 0, 0.25, 0.5 and 0.75 s, which makes 4. A fifth is due at 1 s, right where
    // the 30 frames end, so rounding decides and both counts pass.
    EXPECT_GE(repeated, 4);
    EXPECT_LE(repeated, 5);
    r->CancelInvoke("Tick");
    int before = repeated;
    Frames(30);
    EXPECT_EQ(repeated, before);
    r->Invoke("Gone", 0.1f, [&] { ++once; });
    scene.Destroy(&r->gameObject());
    // 10 frames are about 0.33 s, well past the 0.1 s delay, so the pending call would have shown
    // up had it outlived its owner.
    Frames(10);
    EXPECT_EQ(once, 1);  // the owner died first
}

// Makes another object like itself when destroyed, `left` more times (forever when negative).
struct Spawner : Component {
    TB_COMPONENT(Spawner)
public:
    static inline int destroyed = 0;
    int left = 0;
    explicit Spawner(int l = 0) : left(l) {}

protected:
    void OnDestroy() override {
        ++destroyed;
        // The new object appears while its maker is being torn down, so a teardown that lists its
        // objects once would miss it. Counting down from 20 gives 21 destructions (20 to 0); from
        // -1 the value moves away from 0 and the chain does not end.
        if (left != 0) scene().CreateObject("Spawned")->AddComponent<Spawner>(left - 1);
    }
};

TEST_F(SceneTest, teardown_runs_until_objects_made_by_on_destroy_are_gone_too) {
    Spawner::destroyed = 0;
    scene.SetSceneBuilder(0, [](Scene& s) { s.CreateObject("Origin")->AddComponent<Spawner>(20); });
    scene.LoadSceneNow(0);
    scene.LoadSceneNow(0);  // the first scene's chain of 21 objects goes before the second is built
    EXPECT_EQ(Spawner::destroyed, 21);
    EXPECT_EQ(scene.Find("Spawned"), nullptr);
    // One object remains, the second build's "Origin", whose own chain has not begun yet.
    EXPECT_EQ(scene.objects().size(), 1u);
    scene.Quit();
    // Quit runs the second chain as well: 21 + 21.
    EXPECT_EQ(Spawner::destroyed, 42);
    EXPECT_TRUE(scene.objects().empty());
}

TEST_F(SceneTest, teardown_reports_an_endless_chain_of_objects_once_and_stops) {
    Spawner::destroyed = 0;
    scene.CreateObject("Hydra")->AddComponent<Spawner>(-1);
    ::testing::internal::CaptureStderr();
    // The test hangs here if teardown has no limit on the objects it follows.
    scene.Quit();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("OnDestroy"), std::string::npos) << err;
    // One line break means one report, not one for each round of the chain.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // A lower bound rather than an exact number, so the limit can change as long as a chain of
    // reasonable length is followed.
    EXPECT_GT(Spawner::destroyed, 8);
    EXPECT_TRUE(scene.objects().empty());  // nothing is left for the next scene
}

TEST_F(SceneTest, destroying_some_objects_keeps_the_creation_and_sibling_order_of_the_rest) {
    GameObject* raft = scene.CreateObject("Raft");
    std::vector<GameObject*> parts;
    for (int i = 0; i < 10; ++i) {
        parts.push_back(scene.CreateObject("Part" + std::to_string(i), raft));
        parts.back()->AddComponent<Recorder>("p" + std::to_string(i));
    }
    GameObject* loose = scene.CreateObject("Loose");
    // Removes parts 1, 3, 5, 7 and 9. Scattered gaps show whether the rest are closed up in order,
    // which swapping the last element into a hole would not do.
    for (int i = 1; i < 10; i += 2) scene.Destroy(parts[static_cast<size_t>(i)]);
    // Part 4 loses its recorder but stays as an object: p4 is missing from the updates below, yet
    // parts[4] remains among the children and in the scene's list.
    scene.Destroy(parts[4]->GetComponent<Recorder>());
    Frames(1);
    GameObject* late = scene.CreateObject("Late");
    late->AddComponent<Recorder>("late");
    Log().clear();
    Frames(2);  // Late starts in the first of these, so both frames update in creation order
    Strings updates;
    for (auto& e : Log())
        if (e.ends_with(".Update")) updates.push_back(e);
    EXPECT_EQ(updates, (Strings{"p0.Update", "p2.Update", "p6.Update", "p8.Update", "late.Update", "p0.Update",
                                "p2.Update", "p6.Update", "p8.Update", "late.Update"}));
    EXPECT_EQ(raft->children(), (std::vector<GameObject*>{parts[0], parts[2], parts[4], parts[6], parts[8]}));
    // The index counts the remaining siblings 0, 2, 4, 6, 8, so part 6 moves up from index 6 to 3.
    EXPECT_EQ(parts[6]->GetSiblingIndex(), 3);
    EXPECT_EQ(scene.objects(), (std::vector<GameObject*>{raft, parts[0], parts[2], parts[4], parts[6], parts[8],
                                                         loose, late}));
}

// Counts live instances, so that a test can see what a scene keeps.
struct Counted : Component {
    TB_COMPONENT(Counted)
public:
    static inline int live = 0;
    Counted() { ++live; }
    // A compiler-generated copy constructor would leave the counter alone while the destructor
    // still lowers it, so each copy would push the count down by one. Every way of making an
    // instance has to raise it.
    Counted(const Counted& o) : Component(o) { ++live; }
    ~Counted() override { --live; }
};

TEST_F(SceneTest, reloading_frees_whole_template_trees) {
    Counted::live = 0;
    // The first tree holds 3 counted components. Registering the path again frees them (0), the
    // second tree adds its board (1), and the live copy adds one more (2).
    scene.SetSceneBuilder(0, [](Scene& s) {
        GameObject* tpl = s.CreateTemplate("Prefabs/Floor");
        tpl->AddComponent<Counted>();
        GameObject* board = s.CreateObject("Board", tpl);
        board->AddComponent<Counted>();
        s.CreateObject("Nail", board)->AddComponent<Counted>();
        // Registered twice under one path: the first tree goes at once.
        GameObject* again = s.CreateTemplate("Prefabs/Floor");
        s.CreateObject("Board", again)->AddComponent<Counted>();
        s.Instantiate(*again);
    });
    for (int i = 0; i < 50; ++i) {
        // Each load must free the previous load's template along with its live objects. Anything
        // kept would add up over the 50 rounds, and the message tells at which load the count went
        // wrong.
        scene.LoadSceneNow(0);
        EXPECT_EQ(Counted::live, 2) << "after load " << i;  // the template's board and its live copy
    }
    scene.Quit();
    EXPECT_EQ(Counted::live, 1);  // the template stays until the next load (or the scene goes)
}

// World pose computed from scratch: the parent chain multiplied out at every call.
Mat4 FreshMatrix(const GameObject& o) {
    const Transform& t = o.transform();
    // Applied to a point, this scales first, then turns, then moves. Another order would give
    // different poses as soon as scale or rotation is not the identity.
    Mat4 local = glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                 glm::scale(Mat4(1.0f), t.localScale());
    // The parent goes on the left, because a local point passes through the object's own matrix
    // before its parent's.
    return o.parent() ? FreshMatrix(*o.parent()) * local : local;
}
// Follows the chain of rotations by itself instead of reading the result out of the matrix, since
// an unevenly scaled parent above a turned child shears the matrix. Normalizing keeps rounding
// from building up along the chain.
Quat FreshRotation(const GameObject& o) {
    Quat q = o.transform().localRotation();
    return o.parent() ? glm::normalize(FreshRotation(*o.parent()) * q) : q;
}
Vec3 FreshScale(const GameObject& o) {
    Vec3 s = o.transform().localScale();
    // Multiplies axis by axis and ignores rotation, which is the meaning the test expects of
    // lossyScale. Below a turned, unevenly scaled parent it can differ from the scale contained in
    // the matrix.
    return o.parent() ? FreshScale(*o.parent()) * s : s;
}

// Compares what a transform reports with the values recomputed above. Reading the pose also fills
// the caches, so a call before a change arms the check that follows it.
void ExpectWorldPoseIsFresh(const GameObject& o) {
    SCOPED_TRACE(o.name());
    const Transform& t = o.transform();
    Mat4 m = FreshMatrix(o);
    auto near = [](Vec3 a, Vec3 b) { return glm::length(a - b) < 1e-4f; };
    EXPECT_TRUE(near(t.position(), Vec3(m[3]))) << t.position().x << " " << t.position().y << " " << t.position().z;
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(t.rotation(), FreshRotation(o))), 1.0f, 1e-5f);
    EXPECT_TRUE(near(t.lossyScale(), FreshScale(o)));
    EXPECT_TRUE(near(t.forward(), FreshRotation(o) * math::kForward));
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(near(Vec3(t.localToWorldMatrix()[c]), Vec3(m[c]))) << "column " << c;
    // Three different components, one of them negative, so that a swapped axis or a lost sign
    // shows up.
    Vec3 p{0.3f, -1.0f, 2.0f};
    EXPECT_TRUE(near(t.TransformPoint(p), Vec3(m * Vec4(p, 1.0f))));
    EXPECT_TRUE(near(t.InverseTransformPoint(p), Vec3(glm::inverse(m) * Vec4(p, 1.0f))));
}

TEST_F(SceneTest, cached_world_poses_follow_every_change_of_the_object_or_its_ancestors) {
    struct Rig {
        GameObject *a, *b, *c, *d, *e;
    };
    struct Case {
        const char* name;
        std::function<void(Scene&, Rig&)> change;
    };
    // Each entry changes the rig in a way that must make stored poses stale, in the changed
    // object, in its descendants or in both. A new method that alters a pose or the hierarchy
    // belongs here too.
    const Case cases[] = {
        {"root moved", [](Scene&, Rig& r) { r.a->transform().SetPosition({-4, 1, 9}); }},
        {"middle turned", [](Scene&, Rig& r) { r.b->transform().SetLocalRotation(math::Euler({10, 50, -5})); }},
        {"middle scaled", [](Scene&, Rig& r) { r.b->transform().SetLocalScale({0.5f, 3, 1}); }},
        {"child placed in world space", [](Scene&, Rig& r) { r.c->transform().SetPosition({2, 2, 2}); }},
        {"child turned in world space", [](Scene&, Rig& r) { r.c->transform().SetEulerAngles({0, 0, 80}); }},
        {"moved and turned in steps",
         [](Scene&, Rig& r) {
             r.c->transform().Translate({0, 0, 1}, true);
             (void)r.d->transform().position();  // read between the steps
             // The read above stored D's pose after C moved. Turning B, two levels up, must make
             // that fresh value stale again.
             r.b->transform().Rotate({0, 30, 0});
             r.a->transform().Rotate({5, 0, 0}, false);
         }},
        {"root turned about a point", [](Scene&, Rig& r) { r.a->transform().RotateAround({1, 0, 0}, {0, 1, 0}, 70); }},
        {"middle looks at a point", [](Scene&, Rig& r) { r.b->transform().LookAt({3, -2, 8}); }},
        {"reparented keeping the world pose", [](Scene&, Rig& r) { r.c->SetParent(r.e, true); }},
        {"reparented keeping the local pose", [](Scene&, Rig& r) { r.c->SetParent(r.e, false); }},
        {"middle made a root", [](Scene&, Rig& r) { r.b->SetParent(nullptr, false); }},
        {"new parent moved after reparenting",
         [](Scene&, Rig& r) {
             r.c->SetParent(r.e, false);
             (void)r.d->transform().position();
             // D was read after the move to E, so its pose is stored under the new ancestors. A
             // change of E now has to reach it through C.
             r.e->transform().SetLocalPosition({0, -3, 0});
         }},
        {"whole chain put under another root",
         [](Scene&, Rig& r) {
             r.a->SetParent(r.e, false);
             r.e->transform().SetLocalEulerAngles({0, 90, 0});
         }},
        {"sibling order changed, then the root moved",
         [](Scene& s, Rig& r) {
             s.CreateObject("Sibling", r.a);
             // Puts B behind the new sibling. The root's move must still reach both children after
             // their order has changed.
             r.b->SetSiblingIndex(1);
             r.a->transform().SetLocalPosition({1, 1, 1});
         }},
        {"subtree copied under a root that then moves",
         [](Scene& s, Rig& r) {
             s.Instantiate(*r.b, r.e);
             (void)s.Instantiate(*r.c, Vec3{1, 2, 3}, Quat{1, 0, 0, 0}, r.d)->transform().position();
             // One copy hangs under E and the other under D. Moving E must reach the first, and
             // scaling A must reach the second through B, C and D.
             r.e->transform().SetPosition({-1, 0, 0});
             r.a->transform().SetLocalScale({2, 2, 2});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own scene, so no change carries over into the next one.
        Scene s;
        Rig r;
        r.a = s.CreateObject("A");
        r.a->transform().SetPosition({1, 2, 3});
        r.a->transform().SetEulerAngles({0, 30, 0});
        r.b = s.CreateObject("B", r.a);
        r.b->transform().SetLocalPosition({0, 1, 0});
        r.b->transform().SetLocalEulerAngles({20, 0, 0});
        r.b->transform().SetLocalScale({2, 2, 2});
        r.c = s.CreateObject("C", r.b);
        r.c->transform().SetLocalPosition({0, 0, 1});
        r.d = s.CreateObject("D", r.c);
        r.d->transform().SetLocalPosition({1, 0, 0});
        r.d->transform().SetLocalEulerAngles({0, -15, 10});
        r.e = s.CreateObject("E");
        r.e->transform().SetPosition({5, 0, 0});
        r.e->transform().SetEulerAngles({0, 0, 45});
        r.e->transform().SetLocalScale({1, 2, 1});
        for (auto* o : s.objects()) ExpectWorldPoseIsFresh(*o);  // fills every cache
        c.change(s, r);
        // Asks for the list again, because some cases create objects, and those are checked as
        // well.
        for (auto* o : s.objects()) ExpectWorldPoseIsFresh(*o);
    }
}

// A system that counts its frame moments, for the frame lock.
struct CountingSystem : EngineSystem {
    int frames = 0;
    // Counts at the end of the frame, so a system that joins earlier in the same frame still gets
    // that frame counted.
    void EndFrame() override { ++frames; }
};

using SceneDeathTest = SceneTest;

// GoogleTest runs suites whose names end in DeathTest before the others, and the alias gives the
// same fixture such a name.
TEST_F(SceneDeathTest, changing_the_scene_or_its_systems_inside_a_frame_is_a_programming_error) {
#ifdef NDEBUG
    // GTEST_SKIP also returns from the test, so none of the death checks below run in such a
    // build.
    GTEST_SKIP() << "the frame lock is checked by assertions, which Release builds leave out";
#endif
    struct Case {
        const char* name;
        std::function<void(Scene&, EngineSystem*)> call;
        const char* message;
    };
    // The messages are regular expressions: the called method's name has to come first, then the
    // text about the frame, with anything in between.
    const Case cases[] = {
        {"loading a scene now", [](Scene& s, EngineSystem*) { s.LoadSceneNow(0); },
         "LoadSceneNow.*inside Scene::Frame"},
        {"removing a system", [](Scene& s, EngineSystem* sys) { s.RemoveSystem(sys); },
         "RemoveSystem.*inside Scene::Frame"},
        {"quitting", [](Scene& s, EngineSystem*) { s.Quit(); }, "Quit.*inside Scene::Frame"},
        {"running a frame in a frame", [](Scene& s, EngineSystem*) { s.Frame(0.01f); }, "Frame.*inside Scene::Frame"},
    };
    // The forbidden call has to come from inside a frame, so it is made from a component's Update,
    // which the first of the two frames reaches.
    auto callFromUpdate = [this](const Case& c) {
        auto* sys = scene.AddSystem(std::make_unique<CountingSystem>());
        auto* r = scene.CreateObject("A")->AddComponent<Recorder>("a");
        r->onUpdate = [&c, sys](Recorder& self) { c.call(self.scene(), sys); };
        Frames(2);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so the systems and objects it adds do not pile up
        // in this scene from case to case.
        EXPECT_DEATH(callFromUpdate(c), c.message);
    }
    // Outside a frame a system may go, once no component is left that could still hold it.
    auto* sys = scene.AddSystem(std::make_unique<CountingSystem>());
    scene.CreateObject("A")->AddComponent<Recorder>("a");
    EXPECT_DEATH(scene.RemoveSystem(sys), "RemoveSystem.*live components");
    // Quit destroys the recorder, which is what allows the same RemoveSystem call to succeed on
    // the next line.
    scene.Quit();
    scene.RemoveSystem(sys);
    EXPECT_EQ(scene.GetSystem<CountingSystem>(), nullptr);
}

// Adds a counting system from its own first frame moment, as a backend bringing up a helper would.
struct AddingSystem : EngineSystem {
    Scene* scene = nullptr;
    CountingSystem* added = nullptr;
    explicit AddingSystem(Scene* s) : scene(s) {}
    void BeginFrame() override {
        // Grows the scene's list of systems while the scene is walking it. The check keeps this to
        // one addition, so later frames leave the list alone.
        if (!added) added = scene->AddSystem(std::make_unique<CountingSystem>());
    }
};

TEST_F(SceneTest, a_system_added_during_a_frame_joins_the_rest_of_that_frame) {
    auto* adder = scene.AddSystem(std::make_unique<AddingSystem>(&scene));
    scene.AddSystem(std::make_unique<CountingSystem>());  // one after it, so the list grows mid-walk
    Frames(3);
    ASSERT_NE(adder->added, nullptr);
    // Added in the first BeginFrame, it still gets that frame's EndFrame: 1 + 2 = 3. Joining only
    // from the next frame would give 2.
    EXPECT_EQ(adder->added->frames, 3);
}

}  // namespace
}  // namespace tb::testing
