#pragma once
// Icons of the structure pieces, drawn from their models so that a new or reworked model shows in the hotbar
// without anyone drawing it twice: a small software rasteriser paints a mesh from a fixed three-quarter view above,
// flat lit in the game's warm light, with a dark rim round the silhouette for the dark slots; a cache keeps each
// picture in the data folder, keyed by the bytes it was drawn from.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace tb {

class Mesh;

/// Bumped whenever the picture a mesh gives changes (view, light, rim, framing), so that kept icons are redrawn.
inline constexpr int kModelIconVersion = 2;

/// The fixed view and light of every model icon.
struct ModelIconLook {
    /// Degrees: the camera turned from in front (+z) towards +x, and raised above the horizon.
    float yaw = 35.0f, pitch = 30.0f;
    /// Towards the light, in the model's frame: mostly from above, then from the front, a little from -x, so that
    /// tops are brightest, fronts next and the +x sides darkest.
    Vec3 light{-0.2f, 0.85f, 0.5f};
    /// Samples per pixel along each axis.
    int supersample = 3;
    /// Rim width as a share of the picture's side (at least one pixel).
    float rim = 1.0f / 40.0f;
};

/// Paints `mesh` into a size x size picture: RGBA8, rows from the top, straight alpha, transparent around the
/// model, framed so that the model's outline (rim included) fills the picture. An empty mesh gives a clear one.
IconPixels RenderModelIcon(const Mesh& mesh, int size, const ModelIconLook& look = {});

/// A hash of everything the picture of models/<model>.json at `size` depends on: that file's bytes, every model
/// it includes (however deep), the palette and kModelIconVersion. Nullopt (with `error`) when a file is missing.
std::optional<uint64_t> ModelSourceHash(std::string_view model, int size, std::string* error = nullptr);

/// Model pictures kept in a folder, one file per model and size; a file whose key does not match the model's
/// bytes, or that is damaged in any way, is drawn again and replaced.
class ModelIconCache {
public:
    /// `folder`: where the pictures are kept ("" = nowhere; every picture is drawn).
    explicit ModelIconCache(std::string folder) : folder_(std::move(folder)) {}
    /// The picture of models/<model>.json at `size` seen as `look` says; null (with `error`) when the model is
    /// missing or broken.
    std::shared_ptr<const IconPixels> Get(std::string_view model, int size, const ModelIconLook& look = {},
                                          std::string* error = nullptr);
    /// The file a picture is kept in ("" without a folder).
    std::string FileOf(std::string_view model, int size) const;
    /// Pictures drawn and pictures read back since this cache was made.
    int drawn() const { return drawn_; }
    int reused() const { return reused_; }

private:
    std::string folder_;
    int drawn_ = 0, reused_ = 0;
};

/// The number of building elements; every one has a model "structure_<name>".
inline constexpr int kStructureElementCount = 71;
/// The model of building element `element` ("structure_wall" for 3), or "" out of range.
std::string_view StructureModelName(int element);

/// The view of building element `element`: from the front, except the pieces that rise towards +z (stairs, the
/// sloped roof), which are seen from the low side and across, so that their slope shows.
ModelIconLook StructureLook(int element);

/// The icon image of building element `element` for this run: drawn on demand at the size it is shown and kept in
/// DataPath("icons"). Null when the element has no model file (the item keeps its vector picture).
std::shared_ptr<const IconImageSource> StructureIconSource(int element);

}  // namespace tb
