#pragma once
// The baked tiles of a navigation mesh and their cache file in the data folder.
//
// A cache file is: magic, format version, geometry hash, the Detour mesh parameters, the tile count, then per
// tile its grid position, byte length and Detour tile data, and last an FNV-1a 64 checksum of every byte before
// it. Detour trusts tile data blindly (a wrong count in a tile header sends addTile through memory it does not
// own), so a file is only handed over after its checksum matches and every tile's counts, sizes and indices have
// been checked against its bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <DetourNavMesh.h>

#include "core/math.h"

namespace tb::nav_detail {

class MeshData;

/// Also part of the geometry hash, so a new format never reads an old file. 2: trailing checksum.
constexpr uint32_t kCacheVersion = 2;

struct Tile {
    int x = 0, y = 0;
    std::vector<unsigned char> data;
};

struct Bake {
    dtNavMeshParams params{};
    std::vector<Tile> tiles;
};

/// FNV-1a 64 of `n` bytes, continuing from `h`.
uint64_t Fnv1a(uint64_t h, const void* p, size_t n);
constexpr uint64_t kFnvOffset = 1469598103934665603ull;

/// The whole file for a bake of the geometry with hash `hash`.
std::string WriteCache(const Bake& b, uint64_t hash);
/// Reads a file written by WriteCache for geometry `hash`. False, with the reason in `why`, when the file is
/// damaged or belongs to other geometry; `out` is then unspecified.
bool ReadCache(std::string_view bytes, uint64_t hash, Bake& out, std::string& why);
/// Whether `data` is one Detour tile at grid (x, y) that Detour can add and query without leaving its bytes.
bool CheckTile(const std::vector<unsigned char>& data, int x, int y, std::string& why);

/// The Detour mesh and query for a bake; null when Detour refuses it.
std::unique_ptr<MeshData> MakeMesh(const Bake& b, const Vec3& extents);

}  // namespace tb::nav_detail
