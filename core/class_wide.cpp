/*
 * Keeps the registry of living class-wide fields: constructors enter them, destructors remove
 * them, and ResetAll resets them in order of construction.
 */
#include "core/class_wide.h"

#include <algorithm>

namespace tb {

std::vector<ClassWideBase*>& ClassWideBase::All() {
    // Created on first use, so it exists before any static field registers, whatever the
    // initialisation order across files.
    static std::vector<ClassWideBase*> all;
    return all;
}

ClassWideBase::ClassWideBase() { All().push_back(this); }

ClassWideBase::~ClassWideBase() {
    auto& all = All();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void ClassWideBase::ResetAll() {
    for (ClassWideBase* f : All()) f->Reset();
}

}  // namespace tb
