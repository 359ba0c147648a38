/*
 * Owns the game objects, wakes and steps their components, runs routines and delayed calls, and
 * frees what was destroyed. Frame drives it in a fixed order: pending starts, fixed steps,
 * updates, delayed calls, routines, late updates, rendering, end-of-frame routines, destruction
 * and last a requested scene load. Destroy only marks and queues; ProcessDestruction later runs
 * the hooks of a whole pass before it frees the objects of that pass. Objects, components and
 * routines remember their index in the lists here, so one is taken out by emptying its entry, and
 * the holes are closed later by the Compact methods. Templates are owned like live objects but are
 * not registered, so the searches and the frame loop do not meet them.
 */
#include "core/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/tb_assert.h"
#include "core/time.h"

namespace tb {

namespace {
// The largest size_t, so a slot holding it fails every "slot < size()" test without a case of its
// own.
constexpr size_t kNoSlot = static_cast<size_t>(-1);
// The top of a live tree (a live copy may hang under a template object, which is not live).
bool IsLiveRoot(const GameObject* o) { return !o->parent() || o->parent()->isTemplate(); }
// Teardown passes before objects made by OnDestroy count as an endless chain.
constexpr int kMaxTeardownPasses = 100;
}  // namespace

Scene::Scene() = default;

Scene::~Scene() {
    TB_ASSERT(!inFrame_, "a Scene destroyed inside its own Scene::Frame");
    // Live objects go before templates: FreeTemplate follows children_ without touching objects_,
    // so a live copy still hanging under a template would be freed behind the back of that list.
    DestroyEverything();
    ClearTemplates();
}

// ------------------------------------------------------------------------------------------------ objects

void Scene::Own(std::unique_ptr<GameObject> obj) {
    // The slot is taken before the push, so it equals the index the object is about to get.
    // FreeTemplate and FreeDying rely on it to remove an object without a search.
    obj->ownedSlot_ = owned_.size();
    owned_.push_back(std::move(obj));
}

void Scene::Register(GameObject* o) {
    o->inScene_ = true;
    o->objectSlot_ = objects_.size();
    objects_.push_back(o);
    // liveObjects_ falls again in FreeDying, while objectsMade_ only rises. DestroyEverything uses
    // the first to see whether anything is left and the second to spot hooks that keep making
    // objects.
    ++liveObjects_;
    ++objectsMade_;
}

void Scene::RegisterComponent(Component* c) {
    c->sceneSlot_ = components_.size();
    components_.push_back(c);
}

// Takes a component out of the scene's lists by emptying its entries, which leaves the slots of
// the other components valid. It must run before the component is freed, since both lists hold raw
// pointers.
void Scene::UnregisterComponent(Component* c) {
    // The entry is compared as well as the range, so a component that was never registered cannot
    // empty the slot of another.
    if (c->sceneSlot_ < components_.size() && components_[c->sceneSlot_] == c) {
        components_[c->sceneSlot_] = nullptr;
        componentHoles_ = true;
    }
    c->sceneSlot_ = kNoSlot;
    if (c->startQueued_ && c->startSlot_ < pendingStart_.size() && pendingStart_[c->startSlot_] == c)
        pendingStart_[c->startSlot_] = nullptr;
    c->startQueued_ = false;
    c->startSlot_ = kNoSlot;
}

// Callers get a list without holes. Loops inside the scene read objects_ directly and so have to
// test each entry for null.
const std::vector<GameObject*>& Scene::objects() const {
    if (objectHoles_) CompactObjects();
    return objects_;
}

// Closes holes in place and keeps the order; the write index never passes the read index. From [A,
// null, B] it makes [A, B], and B's slot goes from 2 to 1. Without the new slot FreeDying could
// not find B's entry.
void Scene::CompactObjects() const {
    size_t n = 0;
    for (GameObject* o : objects_)
        if (o) {
            o->objectSlot_ = n;
            objects_[n++] = o;
        }
    objects_.resize(n);
    objectHoles_ = false;
}

// Keeps the order, which is the order in which components are updated. It must not run while a
// loop of Frame walks components_: those loops fix their count beforehand and index without a
// further size check.
void Scene::CompactComponents() {
    size_t n = 0;
    for (Component* c : components_)
        if (c) {
            c->sceneSlot_ = n;
            components_[n++] = c;
        }
    components_.resize(n);
    componentHoles_ = false;
}

void Scene::CompactRoutines() {
    size_t n = 0;
    for (RoutineEntry& e : routines_)
        if (e.handle) {
            e.handle.promise().slot = n;
            // An entry already in place is left alone, as moving it onto itself need not preserve
            // it.
            if (&routines_[n] != &e) routines_[n] = std::move(e);
            ++n;
        }
    routines_.resize(n);
    routineHoles_ = false;
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent, bool active) {
    auto obj = std::make_unique<GameObject>(this, std::move(name));
    GameObject* o = obj.get();
    o->activeSelf_ = active;
    Own(std::move(obj));
    if (parent && parent->isTemplate_) {
        // A child of a template is part of the template.
        o->isTemplate_ = true;
        // Linked but not registered: the object gets no entry in objects_ and does not count as
        // live, so teardown leaves it to FreeTemplate.
        o->parent_ = parent;
        parent->children_.push_back(o);
        return o;
    }
    Register(o);
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o);
    }
    // Active only if the parent is active too. ComponentAttached reads this flag to decide whether
    // a new component wakes at once.
    o->activeInHierarchy_ = active && (!parent || parent->activeInHierarchy_);
    return o;
}

GameObject* Scene::CreateTemplate(const std::string& path, std::string name) {
    if (name.empty()) {
        // Without a name the last part of the path serves: "props/barrel" has its slash at 5 and
        // gives "barrel", and a path without a slash is used whole.
        size_t slash = path.rfind('/');
        name = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    auto obj = std::make_unique<GameObject>(this, std::move(name));
    obj->isTemplate_ = true;
    GameObject* raw = obj.get();
    Own(std::move(obj));
    auto it = templates_.find(path);
    if (it != templates_.end()) {
        // Replacing a path frees the old tree at once, so a pointer LoadTemplate returned earlier
        // for this path must not be used afterwards.
        FreeTemplate(it->second);
        it->second = raw;
    } else {
        templates_.emplace(path, raw);
    }
    return raw;
}

// Returns null for a path with no template. The scene keeps ownership of the result.
GameObject* Scene::LoadTemplate(std::string_view path) const {
    auto it = templates_.find(path);
    return it == templates_.end() ? nullptr : it->second;
}

void Scene::FreeTemplate(GameObject* root) {
    // The whole tree: templates are built with children (a floor with its boards), and each load builds them anew.
    std::vector<GameObject*> tree{root};
    // The list grows while it is walked, hence the index. Parents land before their children, so
    // the reverse walk below meets children first.
    for (size_t i = 0; i < tree.size(); ++i)
        for (auto* ch : tree[i]->children_) tree.push_back(ch);
    // Children before their parents, as live objects go.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* o = *it;
        size_t slot = o->ownedSlot_;
        if (slot >= owned_.size() || owned_[slot].get() != o) continue;
        // The last entry moves into the gap and learns its new slot, so removal takes constant
        // time but owned_ keeps no order. Freeing slot 1 of 4 moves the object from slot 3 to slot
        // 1.
        if (slot != owned_.size() - 1) {
            std::swap(owned_[slot], owned_.back());
            owned_[slot]->ownedSlot_ = slot;
        }
        owned_.pop_back();
    }
}

void Scene::ClearTemplates() {
    for (auto& [path, root] : templates_) FreeTemplate(root);
    templates_.clear();
}

// Copies a tree without waking it: the objects are registered, but Instantiate registers the
// components and runs the hooks later. Components and children already marked destroyed are left
// out. The map records which copy stands for which original, for the remapping that follows.
GameObject* Scene::CloneTree(const GameObject& src, GameObject* parent, CloneMap& map) {
    auto obj = std::make_unique<GameObject>(this, src.name_);
    GameObject* o = obj.get();
    Own(std::move(obj));
    o->tag_ = src.tag_;
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    o->transform_.localPosition_ = src.transform_.localPosition_;
    o->transform_.localRotation_ = src.transform_.localRotation_;
    o->transform_.localScale_ = src.transform_.localScale_;
    o->parent_ = parent;
    if (parent) parent->children_.push_back(o);
    Register(o);
    map.objects_[&src] = o;
    for (auto& c : src.components_) {
        if (c->destroyed_) continue;
        auto copy = c->Clone();
        copy->owner_ = o;
        map.components_[c.get()] = copy.get();
        o->components_.push_back(std::move(copy));
    }
    for (auto* ch : src.children_)
        if (!ch->destroyed_) CloneTree(*ch, o, map);
    return o;
}

GameObject* Scene::Instantiate(const GameObject& original, GameObject* parent, bool worldPositionStays) {
    CloneMap map;
    // Cloned without a parent and linked only afterwards. If the parent were the original itself,
    // linking first would add the copy to the very child list being walked, and the copying would
    // not end.
    GameObject* o = CloneTree(original, nullptr, map);
    o->name_ = original.name_ + "(Clone)";
    if (parent) {
        // Example with unrotated, unscaled parents: an original at local x 2 and world x 3 is
        // copied under a parent at world x 10. If the world position stays, the copy stands at 3;
        // otherwise it keeps local x 2 and stands at 12. Templates take the second way even when
        // the flag is set.
        if (worldPositionStays && !original.isTemplate_) {
            Vec3 wp = original.transform_.position();
            Quat wr = original.transform_.rotation();
            o->parent_ = parent;
            parent->children_.push_back(o);
            o->transform_.MarkDirty();
            o->transform_.SetPosition(wp);
            o->transform_.SetRotation(wr);
        } else {
            o->parent_ = parent;
            parent->children_.push_back(o);
        }
    } else if (!original.isTemplate_) {
        // A root copy of a child keeps where the original stands in the world.
        o->transform_.localPosition_ = original.transform_.position();
        o->transform_.localRotation_ = original.transform_.rotation();
        o->transform_.localScale_ = original.transform_.lossyScale();
    }
    o->transform_.MarkDirty();
    // Point copied references into the copy, then bring the copy to life top-down.
    std::vector<GameObject*> stack{o};
    std::vector<GameObject*> order;
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        order.push_back(g);
        // Children are pushed in reverse so that they pop in order: a root with A (holding A1) and
        // B gives root, A, A1, B. This becomes the order of registration and so of updates.
        for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it) stack.push_back(*it);
    }
    // The whole copy is remapped before anything is activated, because a creation hook may follow
    // a reference to a component further down the tree.
    for (auto* g : order)
        for (auto& c : g->components_) ComponentHooks::Remap(*c, map);
    for (auto* g : order) {
        for (auto& c : g->components_) RegisterComponent(c.get());
    }
    // With an inactive root or parent the copy is returned without activation, so no creation hook
    // has run for it yet.
    bool active = o->activeSelf_ && (!parent || parent->activeInHierarchy_);
    o->activeInHierarchy_ = false;
    for (auto* g : order) g->activeInHierarchy_ = false;
    if (active) o->SetActiveInHierarchy(true);
    return o;
}

GameObject* Scene::Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                               GameObject* parent) {
    // Place before activation so that creation hooks see the final pose.
    bool wasActive = original.activeSelf_;
    auto& orig = const_cast<GameObject&>(original);
    // With the original's own flag off, the inner call copies an inactive root and raises no
    // hooks. The flag is put back on original and copy before the activation below, so hooks do
    // not see the temporary value.
    orig.activeSelf_ = false;
    GameObject* o = Instantiate(original, parent, false);
    orig.activeSelf_ = wasActive;
    o->activeSelf_ = wasActive;
    o->transform_.SetPosition(position);
    o->transform_.SetRotation(rotation);
    bool active = wasActive && (!parent || parent->activeInHierarchy_);
    if (active) o->SetActiveInHierarchy(true);
    return o;
}

// On an active object Awake and OnEnable run inside this call, while Start waits for the next
// RunPendingStarts. On an inactive or destroyed object the component is only registered.
void Scene::ComponentAttached(Component* c) {
    RegisterComponent(c);
    GameObject& o = *c->owner_;
    if (o.activeInHierarchy_ && !o.destroyed_) Activate(c);
}

void Scene::Activate(Component* c) {
    if (!c->awoken_) {
        c->awoken_ = true;
        ComponentHooks::Awake(*c);
        // Awake may have destroyed the component or deactivated its object; enabling it then would
        // raise OnEnable on something that is already going away.
        if (c->destroyed_ || !c->owner_->activeInHierarchy_) return;
    }
    if (c->enabled_ && !c->enableRaised_) {
        // Set before the hook, so a nested activation cannot raise OnEnable twice. The flag also
        // pairs the hooks: OnDisable is raised only while it is set.
        c->enableRaised_ = true;
        ComponentHooks::OnEnable(*c);
        // Queued even if OnEnable has just disabled the component again, since RunPendingStarts
        // checks the state once more before it calls Start.
        QueueStart(c);
    }
}

void Scene::Deactivate(Component* c) {
    if (c->enableRaised_) {
        c->enableRaised_ = false;
        ComponentHooks::OnDisable(*c);
    }
    // Routines stop with their object; delayed calls go on.
    StopRoutinesOf(c);
}

void Scene::QueueStart(Component* c) {
    // Start runs at most once, and a component switched off and on before its start still has just
    // one entry in the queue.
    if (c->started_ || c->startQueued_) return;
    c->startQueued_ = true;
    c->startSlot_ = pendingStart_.size();
    pendingStart_.push_back(c);
}

void Scene::RunPendingStarts() {
    // Starts may create objects whose starts are queued in turn; those run in this same pass.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c) continue;
        // Cleared before the checks, so a component skipped here as inactive can enter the queue
        // again when it is next enabled.
        c->startQueued_ = false;
        c->startSlot_ = kNoSlot;
        if (c->destroyed_ || c->started_) continue;
        if (!c->isActiveAndEnabled()) continue;  // queued again when next enabled
        c->started_ = true;
        ComponentHooks::Start(*c);
    }
    // Entries stay in place until the whole pass is over, which keeps the startSlot_ of those
    // still waiting correct while the list grows.
    pendingStart_.clear();
}

// ------------------------------------------------------------------------------------------------ routines

void Scene::AddRoutine(Component* owner, Routine::Handle h) {
    // A started routine is known in three places: its slot in the promise, the scene's list and
    // its owner's list. FreeRoutine brings them back in step. The life token shows whether the
    // owner still exists without touching the owner.
    h.promise().slot = routines_.size();
    routines_.push_back({owner, owner->LifeToken(), h});
    owner->routines_.push_back(h);
}

// May be called twice for a routine that stops itself. The first call, from inside the step,
// empties the entry and only marks the routine. StepRoutine then reports it over, RunRoutines
// calls again, the entry no longer matches, and DestroyRoutine frees it.
void Scene::FreeRoutine(Routine::Handle h) {
    size_t slot = h.promise().slot;
    if (slot < routines_.size() && routines_[slot].handle == h) {
        RoutineEntry& e = routines_[slot];
        if (!e.life.expired()) {
            auto& own = e.owner->routines_;
            own.erase(std::remove(own.begin(), own.end(), h), own.end());
        }
        // Emptied before DestroyRoutine, which can run destructors of the routine's locals. Those
        // may start another routine and so move the list, after which the reference e would no
        // longer be valid.
        e.handle = {};
        routineHoles_ = true;
    }
    DestroyRoutine(h);  // only marked while it runs; its scheduler frees it when the step returns
}

void Scene::StopRoutinesOf(Component* c) {
    if (c->routines_.empty()) return;
    // Moved out first because FreeRoutine erases from the owner's list, which would upset a loop
    // over that same list.
    std::vector<Routine::Handle> list = std::move(c->routines_);
    c->routines_.clear();
    for (Routine::Handle h : list) FreeRoutine(h);
}

// Called twice a frame: with false after the updates, and with true after rendering.
void Scene::RunRoutines(bool endOfFrame) {
    // Routines started while stepping are appended and wait for their own next step.
    size_t n = routines_.size();
    for (size_t i = 0; i < n && i < routines_.size(); ++i) {
        Routine::Handle h = routines_[i].handle;
        if (!h) continue;
        // The token is tested first, since the owner pointer must not be followed once the owner
        // is gone.
        if (routines_[i].life.expired() || routines_[i].owner->destroyed_) {
            FreeRoutine(h);
            continue;
        }
        // Each routine belongs to one of the two phases by its innermost wait; the other phase
        // passes over it.
        if (endOfFrame != WaitsForEndOfFrame(h)) continue;
        // The step may start routines (the list grows) or stop this one (it is freed here, after the step).
        if (StepRoutine(h, endOfFrame)) FreeRoutine(h);
    }
    if (routineHoles_) CompactRoutines();
}

// ------------------------------------------------------------------------------------------- destruction

void Scene::Destroy(GameObject* obj, float delay) {
    // Null, templates and objects already marked are ignored, so destroying the same object twice
    // is harmless.
    if (!obj || obj->isTemplate_ || obj->destroyed_) return;
    if (delay > 0.0f) {
        // Not marked yet: the object lives on normally until it falls due. Destroyed at time 10
        // with a delay of 2, it goes in the first frame whose Time::time reaches 12.
        delayedDestroys_.push_back({obj->LifeToken(), obj, nullptr, Time::time + delay});
        return;
    }
    // The whole subtree is marked at once, so searches skip it from here on, but only the top is
    // queued; its children are collected with it.
    MarkDestroyed(obj);
    QueueDestroy(obj);
}

void Scene::Destroy(Component* c, float delay) {
    if (!c || c->destroyed_ || !c->owner_ || c->owner_->isTemplate_) return;
    if (delay > 0.0f) {
        delayedDestroys_.push_back({c->LifeToken(), nullptr, c, Time::time + delay});
        return;
    }
    // Only the component is marked; its object lives on. The token in the queue tells
    // ProcessDestruction whether the component has gone with its object in the meantime.
    c->destroyed_ = true;
    componentDestroyQueue_.push_back({c, c->LifeToken()});
}

void Scene::MarkDestroyed(GameObject* o) {
    o->destroyed_ = true;
    for (auto* ch : o->children_)
        if (!ch->destroyed_) MarkDestroyed(ch);  // a destroyed child has its subtree marked already
}

void Scene::QueueDestroy(GameObject* o) {
    // At most one entry per object. The slot lets FreeDying empty that entry if the object is
    // freed by another route first.
    if (o->queueSlot_ != kNoSlot) return;
    o->queueSlot_ = destroyQueue_.size();
    destroyQueue_.push_back(o);
}

// Tells whether an ancestor of the object is queued in the same pass, in which case the object
// goes with it. In a chain A, B, C, D with A and D queued, D climbs past C and B to A, and both
// then remember the answer. A second child of C stops at C. A new mark for each pass makes old
// answers stale without a reset.
bool Scene::CoveredByQueuedAncestor(GameObject* o, uint32_t mark) {
    // Memoised per pass: deep chains destroyed link by link stay linear.
    bool covered = false;
    scratch_.clear();
    for (GameObject* p = o->parent_; p; p = p->parent_) {
        if (p->queuedMark_ == mark) {
            covered = true;
            break;
        }
        if (p->coverMark_ == mark) {
            covered = p->covered_;
            break;
        }
        scratch_.push_back(p);
    }
    for (GameObject* p : scratch_) {
        p->coverMark_ = mark;
        p->covered_ = covered;
    }
    return covered;
}

void Scene::RunDestroyHooks(GameObject* o, bool runHooks) {
    // Set before the hooks, so a component that a hook adds to this object is not activated by
    // ComponentAttached. The freeing_ flag keeps CollectDying from taking the object a second
    // time.
    o->destroyed_ = true;
    o->freeing_ = true;
    // By index: a hook may add components (a vector that grows moves its elements, not the components).
    if (runHooks) {
        // OnDisable goes to all components of the object before the first OnDestroy, so a
        // component being disabled can still use its neighbours.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->enableRaised_) {
                c->enableRaised_ = false;
                ComponentHooks::OnDisable(*c);
            }
        }
    }
    for (size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        c->destroyed_ = true;
        c->enableRaised_ = false;
        // A component that never awoke gets no OnDestroy, for example one whose object was never
        // active.
        if (runHooks && c->awoken_) ComponentHooks::OnDestroy(*c);
        StopRoutinesOf(c);
    }
    // Systems are told even when the hooks are skipped, and while the object's memory is still
    // valid.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->ObjectFreed(*o);
}

// Each object is met twice: first to push its children, then, with those done, to run its own
// hooks. A parent P with children A and B enters dying_ as A, B, P. Nothing is freed here.
void Scene::CollectDying(GameObject* root, bool runHooks) {
    // Children first, then the object itself (iterative: raft hierarchies are deep).
    std::vector<std::pair<GameObject*, bool>> stack{{root, false}};
    while (!stack.empty()) {
        auto [g, expanded] = stack.back();
        if (g->freeing_) {
            stack.pop_back();
            continue;
        }
        if (!expanded) {
            stack.back().second = true;
            for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it)
                if (!(*it)->freeing_) stack.push_back({*it, false});
            continue;
        }
        stack.pop_back();
        RunDestroyHooks(g, runHooks);
        dying_.push_back(g);
    }
}

void Scene::FreeDying(bool runHooks) {
    // Objects that hooks put under dying ones go with them.
    for (bool more = true; more;) {
        more = false;
        // Both loops go by index because CollectDying runs hooks that can lengthen either list. A
        // new child may hang under an entry already passed, so the scan repeats until a full pass
        // finds nothing.
        for (size_t i = 0; i < dying_.size(); ++i)
            for (size_t k = 0; k < dying_[i]->children_.size(); ++k)
                if (GameObject* ch = dying_[i]->children_[k]; !ch->freeing_) {
                    CollectDying(ch, runHooks);
                    more = true;
                }
    }
    // Out of live parents: each parent's list is squeezed once, however many of its children go.
    scratch_.clear();
    for (GameObject* o : dying_)
        if (GameObject* p = o->parent_; p && !p->freeing_ && !p->childrenStale_) {
            // Lets a parent into the list once only: if 100 of its children die together, its
            // child list is filtered once and not 100 times.
            p->childrenStale_ = true;
            scratch_.push_back(p);
        }
    for (GameObject* p : scratch_) {
        auto& kids = p->children_;
        kids.erase(std::remove_if(kids.begin(), kids.end(), [](GameObject* ch) { return ch->freeing_; }),
                   kids.end());
        p->childrenStale_ = false;
    }
    // Free, children before parents.
    std::vector<GameObject*> dying = std::move(dying_);
    dying_.clear();
    for (GameObject* o : dying) {
        // All raw pointers to the object and its components leave the scene's lists before owned_
        // lets the object go at the end of this loop.
        for (auto& c : o->components_) UnregisterComponent(c.get());
        if (o->objectSlot_ < objects_.size() && objects_[o->objectSlot_] == o) {
            objects_[o->objectSlot_] = nullptr;
            objectHoles_ = true;
        }
        // A hook may have created this object under a dying parent and destroyed it as well; its
        // entry must not reach the next pass.
        if (o->queueSlot_ != kNoSlot && o->queueSlot_ < destroyQueue_.size() && destroyQueue_[o->queueSlot_] == o)
            destroyQueue_[o->queueSlot_] = nullptr;
        if (o->inScene_) --liveObjects_;
        o->inScene_ = false;
        o->parent_ = nullptr;
        o->children_.clear();
        // Read only now, because each removal may move another dying object into a new slot.
        size_t slot = o->ownedSlot_;
        if (slot != owned_.size() - 1) {
            std::swap(owned_[slot], owned_.back());
            owned_[slot]->ownedSlot_ = slot;
        }
        owned_.pop_back();
    }
}

// Frees what Destroy has queued, first single components, then objects with their subtrees. It
// must not run while the scene walks its components or routines, because it ends by compacting
// those lists.
void Scene::ProcessDestruction() {
    // Components destroyed on their own.
    while (!componentDestroyQueue_.empty()) {
        // Hooks may queue more components, so the batch is moved out and the outer loop looks
        // again.
        auto queue = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& [c, life] : queue) {
            if (life.expired()) continue;  // went with its object already
            GameObject* o = c->owner_;
            if (!o || o->destroyed_) continue;  // goes with its object
            if (c->enableRaised_) {
                c->enableRaised_ = false;
                ComponentHooks::OnDisable(*c);
            }
            if (c->awoken_) ComponentHooks::OnDestroy(*c);
            StopRoutinesOf(c);
            // Must come before the erase below, which frees the component.
            UnregisterComponent(c);
            auto& list = o->components_;
            // Captured by copy: clang 14 (the fuzz build) cannot capture a structured binding.
            list.erase(std::remove_if(list.begin(), list.end(), [gone = c](auto& p) { return p.get() == gone; }),
                       list.end());
        }
    }
    // Objects: OnDestroy hooks may destroy more, so loop until nothing is left.
    while (!destroyQueue_.empty()) {
        std::vector<GameObject*> queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        uint32_t mark = ++destroyMark_;
        // All queued objects get the mark before the ancestor test, so the order in the queue does
        // not matter: with a child queued ahead of its parent, the child is still found covered
        // and only the parent becomes a root.
        for (GameObject* o : queue)
            if (o) {
                o->queueSlot_ = kNoSlot;
                o->queuedMark_ = mark;
            }
        // Pick the roots to free before running any hook: a queued object may also sit in the queue below an
        // ancestor, or twice.
        std::vector<GameObject*> roots;
        for (GameObject* o : queue) {
            if (!o || o->rootMark_ == mark || o->freeing_) continue;
            if (CoveredByQueuedAncestor(o, mark)) continue;
            o->rootMark_ = mark;
            roots.push_back(o);
        }
        // Every hook of the pass runs before anything is freed, so a hook never meets a freed object.
        for (GameObject* o : roots) CollectDying(o, true);
        FreeDying(true);
    }
    if (componentHoles_) CompactComponents();
    if (objectHoles_) CompactObjects();
    if (routineHoles_) CompactRoutines();
}

void Scene::DestroyEverything() {
    tearingDown_ = true;
    // Resets the flag on whichever way the function is left.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{tearingDown_};
    // Passes until nothing is left: an OnDestroy may make objects (a splash, a dropped item) that go too.
    uint64_t madeBefore = objectsMade_;
    size_t liveBefore = liveObjects_;
    for (int pass = 0; liveObjects_ > 0; ++pass) {
        uint64_t made = objectsMade_ - madeBefore;
        // Either limit ends the normal passes. With 1000 live objects at the start, the second one
        // allows 4 * 1000 + 4096 = 8096 new objects.
        if (pass >= kMaxTeardownPasses || made > 4 * static_cast<uint64_t>(liveBefore) + 4096) {
            // An OnDestroy that makes an object whose OnDestroy makes another, forever. Free the rest without
            // their hooks rather than hang or hand them to the next scene.
            const GameObject* last = nullptr;
            for (auto* o : objects_)
                if (o) last = o;
            std::fprintf(stderr,
                         "tideborne: scene teardown stopped after %d passes: OnDestroy keeps making objects "
                         "(the last one \"%s\"); %zu left were freed without their hooks\n",
                         pass, last ? last->name_.c_str() : "", liveObjects_);
            for (auto* o : objects_)
                if (o && IsLiveRoot(o) && !o->freeing_) CollectDying(o, false);
            FreeDying(false);
            break;
        }
        for (auto* o : objects_)
            if (o && IsLiveRoot(o)) {
                // Marked and queued directly, since Destroy would pass over an object that is
                // already marked. One that is already queued keeps its single entry.
                MarkDestroyed(o);
                QueueDestroy(o);
            }
        ProcessDestruction();
    }
    if (objectHoles_) CompactObjects();
    // By index: freeing a routine runs the destructors of its locals, which may start another.
    for (size_t i = 0; i < routines_.size(); ++i)
        if (Routine::Handle h = routines_[i].handle) FreeRoutine(h);
    // What is left in these lists belongs to the old scene; clearing them keeps its delayed calls
    // and destructions from falling due in the next one.
    routines_.clear();
    routineHoles_ = false;
    invokes_.clear();
    delayedDestroys_.clear();
    pendingStart_.clear();
    components_.clear();
    componentHoles_ = false;
}

// ------------------------------------------------------------------------------------------------- finds

GameObject* Scene::Find(std::string_view name) const {
    // A path ("Canvas/Panel") is looked up below the root of that name.
    size_t slash = name.find('/');
    // For "Canvas/Panel/Title" the head is "Canvas" and FindChild gets "Panel/Title". Without a
    // slash substr yields the whole name.
    std::string_view head = name.substr(0, slash);
    for (auto* o : objects_) {
        if (!o || o->destroyed_ || !o->activeInHierarchy_) continue;
        if (slash == std::string_view::npos) {
            if (o->name_ == name) return o;
        } else if (!o->parent_ && o->name_ == head) {
            // If this root lacks the child, or the child is inactive, the search goes on with
            // later roots of the same name.
            if (auto* f = o->FindChild(name.substr(slash + 1)); f && f->activeInHierarchy_) return f;
        }
    }
    return nullptr;
}

// Returns the first match in order of registration, or null. Inactive objects are not found.
GameObject* Scene::FindWithTag(std::string_view tag) const {
    for (auto* o : objects_)
        if (o && !o->destroyed_ && o->activeInHierarchy_ && o->tag_ == tag) return o;
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto* o : objects_)
        if (o && !o->destroyed_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o);
    return out;
}

// ------------------------------------------------------------------------------------------------ scenes

void Scene::SetSceneBuilder(int index, std::function<void(Scene&)> builder) { builders_[index] = std::move(builder); }

void Scene::LoadSceneNow(int index) {
    TB_ASSERT(!inFrame_,
              "LoadSceneNow called inside Scene::Frame: use LoadScene, which reloads at the end of the frame");
    LoadNow(index);
}

// The order matters: OnDestroy hooks run while systems and templates are still there, then the
// systems drop the scene, and the builder starts with no old objects and with reset clocks. The
// systems themselves stay. An index without a builder leaves the scene empty apart from what the
// load hooks make.
void Scene::LoadNow(int index) {
    DestroyEverything();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->SceneUnloaded();
    ClearTemplates();
    Time::timeSinceLevelLoad = 0.0;
    fixedAccumulator_ = 0.0;
    sceneIndex_ = index;
    for (auto& h : loadHooks_) h();
    auto it = builders_.find(index);
    if (it != builders_.end()) {
        building_ = true;
        it->second(*this);
        building_ = false;
    }
}

// Only noted here; Frame loads it at its end. With several requests in one frame the last one
// wins, and a negative index means none.
void Scene::LoadScene(int index) { pendingLoad_ = index; }

void Scene::RemoveSystem(EngineSystem* s) {
    TB_ASSERT(!inFrame_, "RemoveSystem called inside Scene::Frame, which is stepping the systems");
    TB_ASSERT(std::none_of(components_.begin(), components_.end(), [](Component* c) { return c != nullptr; }),
              "RemoveSystem called while the scene has live components, which may hold the system: remove it "
              "between scenes");
    systems_.erase(std::remove_if(systems_.begin(), systems_.end(), [s](auto& p) { return p.get() == s; }),
                   systems_.end());
}

// -------------------------------------------------------------------------------------------- frame loop

void Scene::RunInvokes() {
    // Calls added by a running call lie beyond this count and wait for the next frame.
    size_t n = invokes_.size();
    for (size_t i = 0; i < n && i < invokes_.size(); ++i) {
        if (invokes_[i].cancelled || invokes_[i].life.expired()) {
            invokes_[i].cancelled = true;
            continue;
        }
        if (Time::time < invokes_[i].at) continue;
        std::function<void()> fn = invokes_[i].fn;  // the call may add invokes (and reallocate)
        // A negative rate means a single call. The entry is updated before the call runs, because
        // afterwards the list may have moved or the call may have cancelled it.
        if (invokes_[i].rate < 0.0f)
            invokes_[i].cancelled = true;
        else
            invokes_[i].at += std::max(invokes_[i].rate, 1e-4f);
        fn();
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](auto& e) { return e.cancelled; }),
                   invokes_.end());
}

void Scene::Frame(float unscaled) {
    TB_ASSERT(!inFrame_, "Scene::Frame called inside Scene::Frame");
    inFrame_ = true;
    Time::frameCount += 1;
    Time::unscaledDeltaTime = unscaled;
    Time::unscaledTime += unscaled;
    // The cap applies before the scale: a frame of 0.5 s with a maximum of 0.1 and a scale of 2
    // gives 0.2. Unscaled time above takes the full 0.5.
    float dt = std::min(unscaled, Time::maximumDeltaTime) * Time::timeScale;
    Time::deltaTime = dt;

    // Systems by index: one may be added mid-frame (a backend bringing up a helper), growing the list.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->BeginFrame();
    RunPendingStarts();

    // Fixed steps catch up with scaled time: 0 to n per frame.
    fixedAccumulator_ += dt;
    // With a step of 0.02, 0.01 left over and a dt of 0.05 there is 0.06 to spend, so three steps
    // run. The small tolerance keeps rounding from putting off a step that is due. A step length
    // of zero or less turns fixed steps off.
    while (Time::fixedDeltaTime > 0.0f && fixedAccumulator_ >= Time::fixedDeltaTime - 1e-7) {
        fixedAccumulator_ -= Time::fixedDeltaTime;
        Time::inFixedStep = true;
        Time::deltaTime = Time::fixedDeltaTime;
        // Components added during the loop wait for the next round. Those freed earlier are null
        // entries until compaction, hence the test below.
        size_t n = components_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = components_[i];
            if (c && !(c->idle_ & Component::kIdleFixedUpdate) && c->started_ && c->isActiveAndEnabled() &&
                !c->owner_->destroyed_)
                ComponentHooks::FixedUpdate(*c);
        }
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedStep(Time::fixedDeltaTime);
        Time::inFixedStep = false;
        RunPendingStarts();
    }
    // The fixed steps put their own length here; updates need the frame's value back. Time::time
    // moves on only now, so the fixed steps above still saw the time of the previous frame.
    Time::deltaTime = dt;
    Time::time += dt;
    Time::timeSinceLevelLoad += dt;

    // Starts what was created or enabled since the last pass, so that it can take part in this
    // frame's Update.
    RunPendingStarts();
    {
        size_t n = components_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = components_[i];
            if (c && !(c->idle_ & Component::kIdleUpdate) && c->started_ && c->isActiveAndEnabled() &&
                !c->owner_->destroyed_)
                ComponentHooks::Update(*c);
        }
    }
    RunInvokes();
    RunRoutines(false);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AfterUpdate();
    {
        size_t n = components_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = components_[i];
            if (c && !(c->idle_ & Component::kIdleLateUpdate) && c->started_ && c->isActiveAndEnabled() &&
                !c->owner_->destroyed_)
                ComponentHooks::LateUpdate(*c);
        }
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Render();
    RunRoutines(true);

    // Delayed destruction falls due in scaled time.
    for (size_t i = 0; i < delayedDestroys_.size(); ++i) {
        DelayedDestroy& d = delayedDestroys_[i];
        if (d.life.expired() || Time::time < d.at) continue;
        GameObject* obj = d.obj;
        Component* comp = d.comp;
        // An expired token also means "done": the erase below drops this entry together with those
        // whose target is already gone.
        d.life.reset();
        if (obj)
            Destroy(obj);
        else
            Destroy(comp);
    }
    delayedDestroys_.erase(
        std::remove_if(delayedDestroys_.begin(), delayedDestroys_.end(), [](auto& d) { return d.life.expired(); }),
        delayedDestroys_.end());
    ProcessDestruction();

    if (pendingLoad_ >= 0) {
        int idx = pendingLoad_;
        // Cleared before loading, so a LoadScene made by the new scene's builder is kept for the
        // next frame.
        pendingLoad_ = -1;
        LoadNow(idx);
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->EndFrame();
    inFrame_ = false;
}

void Scene::Pause(bool paused) {
    // Works on a copy because a hook may attach components and so move the list. A Destroy made in
    // a hook only marks, so the copied pointers stay valid.
    std::vector<Component*> comps = components_;
    for (auto* c : comps)
        if (c && c->isActiveAndEnabled() && c->awoken_) ComponentHooks::Pause(*c, paused);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->ApplicationPause(paused);
}

void Scene::Quit() {
    TB_ASSERT(!inFrame_, "Quit called inside Scene::Frame: ask the application to quit instead");
    std::vector<Component*> comps = components_;
    for (auto* c : comps)
        if (c && !c->destroyed_ && c->awoken_ && c->owner_->activeInHierarchy_) ComponentHooks::Quit(*c);
    DestroyEverything();
}

}  // namespace tb
