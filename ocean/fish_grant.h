#pragma once
// Raw fish for the rod and the trap: the counter "FishCatched" and one stack of item 27, hotbar first.

namespace tb {

class Inventory;

/// Raw fish: item id and counter key.
constexpr int kRawFishId = 27;
constexpr const char* kFishKey = "FishCatched";

/// Gives `n` raw fish. A player who holds none gets a new stack, in the hotbar if it has room, else in the grid;
/// when neither has room the counter is deleted again and false is returned. On success "+n " and the fish's
/// name go to the feed.
bool GrantFish(Inventory& inventory, int n);
/// Whether a grant of fish would land: the player holds some already, or a slot is free for a new stack.
bool RoomForFish(const Inventory& inventory);

}  // namespace tb
