/*
 * Adds speed times frame time as an angle: at 90 degrees a second, 0.02 s gives 1.8 degrees.
 */
#include "stations/spinner.h"

#include "core/time.h"

namespace tb {

void Spinner::Update() {
    if (!on) return;
    // The axis may have any length but zero, which cannot be normalized.
    Quat step = glm::angleAxis(glm::radians(speed * Time::deltaTime), glm::normalize(axis));
    transform().SetLocalRotation(transform().localRotation() * step);
}

}  // namespace tb
