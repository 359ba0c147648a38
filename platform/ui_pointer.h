#pragma once
// Pointer gestures on interface objects by name, for the script runner and bots. The interface system
// implements it with the same dispatch the mouse and touch use.

#include <string>

namespace tb {

class GameObject;

class UiPointerInjector {
public:
    virtual ~UiPointerInjector() = default;
    /// Pointer down over the object's centre (the events the object under that point would receive).
    virtual bool PointerDown(GameObject& target, std::string& error) = 0;
    virtual bool PointerUp(GameObject& target, std::string& error) = 0;
    /// Down and up over the object: a click.
    virtual bool Tap(GameObject& target, std::string& error) = 0;
    /// Down over `from`, a drag in steps to `to`, and the drop there.
    virtual bool Drag(GameObject& from, GameObject& to, std::string& error) = 0;
};

}  // namespace tb
