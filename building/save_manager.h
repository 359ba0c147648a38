#pragma once
// The record of placed structures: kept in memory, rebuilt when the game starts, written after every change.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "building/structure_codec.h"
#include "core/component.h"
#include "core/math.h"

namespace tb {

class ContentErrors;
class GameObject;
class Scene;

/// The secret settings of the structure save file (assets/config.json "structures"); never logged.
struct StructureSaveConfig {
    std::string connectUrl, passPhrase, salt;
    int keyLength = 128;                          // bits
    std::string path = "/services_version.txt";   // relative to the data folder
};

/// Reads "structures" from assets/config.json; a missing or short field is an error naming the file.
std::optional<StructureSaveConfig> LoadStructureSaveConfig(ContentErrors& errors);
/// The same from a config text; throws std::runtime_error naming config.json and the field.
StructureSaveConfig StructureSaveConfigFromJson(std::string_view text);
/// Adds a DatabaseManager and a SaveManager to the object tagged "GameController".
void BuildStructureSave(Scene& scene, const StructureSaveConfig& config);
/// The structure list for scripts: "structures count N", then "structure NAME pos x y z rot x y z" per entry
/// in list order, numbers in shortest round-trip form. False (with `error`) when the scene keeps no list.
bool DumpStructures(const Scene& scene, std::ostream& out, std::string& error);

class SaveManager : public Component {
    TB_COMPONENT(SaveManager)
public:
    /// The structure list; the file is rewritten from it after every change.
    Save sv;

    /// Loads the file and rebuilds every entry. A damaged file is kept aside and the list starts empty.
    void Start() override;

    /// Records a new placement and saves.
    void CreateNew(const std::string& name, Vec3 pos, Vec3 rot);
    /// Records a placement whose cost the inventory has just paid. The settings store is written first, with a
    /// note of the change, then the structure file: a crash between the two writes is completed at the next
    /// start, so a piece never stands while its cost is back in the inventory.
    void CreateNewPaid(const std::string& name, Vec3 pos, Vec3 rot);
    /// Forgets a torn-down structure whose refund the inventory has just received, in the same order, so the
    /// refund is neither lost nor had twice.
    void RemoveElementRefunded(const std::string& nameBlock, Vec3 pos);
    /// Forgets every entry of this element at this position, saving after each removal. `nameBlock` may carry
    /// "(Clone)" or a released structure's "|x|y|z" (then that recorded position is the one forgotten).
    void RemoveElement(const std::string& nameBlock, Vec3 pos);
    /// A copy of "Prefabs/<objectName>" at the position, rotated by the Euler angles (degrees); null (with one
    /// log line) when there is no such template.
    GameObject* InstantiateBuilds(const std::string& objectName, Vec3 objectPosition, Vec3 objectRotation);

    /// The delete button: tears down the raft structure within 3 units of the view (its refund runs next
    /// frame) and forgets its entry. False when nothing was in reach.
    bool DeleteBlockButton();
    /// Called after a structure was torn down (building mode picks its element again).
    std::function<void()> onDeleted;

    /// Writes `sv`; on failure the old file stays, "SaveFailed" is posted to the feed and false returned.
    bool SaveNow();

    /// The SaveManager on the object named "GameController", or null.
    static SaveManager* OfScene(const Scene& scene);

    /// A structure's name split into its element name and, for a released structure ("Wall|4|1.5|-2") or a
    /// position suffix ("Wall(4.0, 1.5, -2.0)"), the position it carries. "(Clone)" carries none.
    struct NameParts {
        std::string element;
        std::optional<Vec3> position;
    };
    static NameParts SplitName(std::string_view nameBlock);

private:
    void KeepDamagedFileAside(const std::string& why);
    // Saves the settings store holding the note of a change `sv` has just taken, then the structure file.
    void SaveWithStore(char op, const Info& entry);
    // A noted change the structure file missed (the game ended between the two writes) is made now.
    void FinishNotedChange();
    // Drops the note of the last paid change, on the device too, before a change of no cost is written.
    void RetireNote();
    // Set when the file could be neither read nor moved aside: writing would destroy what it holds.
    bool writesRefused_ = false;
    bool lastSaveFailed_ = false;
};

}  // namespace tb
