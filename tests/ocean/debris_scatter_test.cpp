/*
 * Checks where scattered debris lands. One test builds the spawner and an island, scatters 120
 * pieces and measures their distance from the raft. The other scatters without a spawner and
 * expects nothing to appear.
 */
#include "ocean/debris_scatter.h"

#include <cmath>
#include <set>
#include <string>

#include "ocean/world.h"
#include "tests/ocean/debris_fixture.h"

namespace tb {
namespace {

using DebrisScatterTest = testing::DebrisScene;

TEST_F(DebrisScatterTest, pieces_of_several_kinds_land_in_the_ring_and_off_the_island) {
    scene->CreateObject("Raft")->transform().SetPosition(kRaftPosition);
    BuildDebris(*scene);
    // Island ground filling the ring's eastern part: nothing may land on it or within 5 m of it.
    GameObject* island = scene->CreateObject("Island");
    island->SetLayer(13);
    island->transform().SetPosition(kRaftPosition + Vec3{50.0f, 0.0f, 0.0f});
    island->AddComponent<BoxCollider>(Vec3{30.0f, 4.0f, 30.0f});
    scene->Frame(1.0f / 30.0f);
    // BuildDebris may have put pieces out already, so the new ones are counted on top of these.
    const size_t before = scene->FindObjectsOfType<Float>().size();

    ASSERT_EQ(ScatterDebris(*scene, kRaftPosition, 120, 30.0f, 75.0f), 120);
    auto pieces = scene->FindObjectsOfType<Float>();
    ASSERT_EQ(pieces.size(), before + 120);
    std::set<std::string> names;
    int inRing = 0;
    for (Float* f : pieces) {
        Vec3 d = f->transform().position() - kRaftPosition;
        float r = std::hypot(d.x, d.z);
        // Passes over earlier pieces lying elsewhere; the centimetre of slack allows for float
        // rounding.
        if (r < 29.99f || r > 75.01f) continue;
        ++inRing;
        names.insert(f->gameObject().name());
        // Half of the 30 m box is 15, and the 5 m margin makes 20.
        EXPECT_FALSE(std::abs(d.x - 50.0f) < 20.0f && std::abs(d.z) < 20.0f)
            << f->gameObject().name() << " on or by the island at " << d.x << ", " << d.z;
    }
    EXPECT_GE(inRing, 120);
    EXPECT_GE(names.size(), 4u) << "the kinds are cycled";
}

TEST_F(DebrisScatterTest, without_a_spawner_nothing_is_placed) {
    EXPECT_EQ(ScatterDebris(*scene, kRaftPosition, 10, 30.0f, 75.0f), 0);
    EXPECT_TRUE(scene->FindObjectsOfType<Float>().empty());
}

}  // namespace
}  // namespace tb
