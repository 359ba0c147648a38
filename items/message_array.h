#pragma once
// The message feed: any component appends an already localised text to MessageArray::message; the feed takes
// them out one at a time, at most one every `timeout` seconds, and shows each in a fading block.

#include <string>
#include <vector>

#include "core/class_wide.h"
#include "core/component.h"
#include "core/ref.h"

namespace tb {

class MessageArray : public Component {
    TB_COMPONENT(MessageArray)
public:
    /// The feed. Shown entries are blanked rather than removed.
    static inline ClassWide<std::vector<std::string>> message;
    /// Appends a text to the feed (the usual way to tell the player something).
    static void Post(std::string text) { message.push_back(std::move(text)); }

    /// Template of one shown text (a rectangle with a MessageBlock); hidden when the feed is created.
    Ref<GameObject> messageBlock;
    int blockCount = 3;
    float timeout = 1.5f;
    float shift = 5.0f;
    float lifetime = 5.0f;
    bool moveUp = true;
    float curTimeout = 1.5f;
    /// The texts on screen, oldest first (blockCount > 1), or the single one.
    std::vector<Ref<GameObject>> tmp;
    Ref<GameObject> clone;

    /// Shows a text at once.
    void AddNewMessage(const std::string& text);
    /// Starts a new empty feed (when every entry is blank).
    static void ClearArray() { message.clear(); }

protected:
    void Awake() override;
    void Update() override;
    void RemapReferences(const CloneMap& m) override { m.Remap(messageBlock); }
};

}  // namespace tb
