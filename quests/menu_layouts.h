#pragma once
// The menus' interface files, read and checked when the game starts: the pause menu (assets/ui/menus.json),
// the settings window (menu_settings.json, built into both scenes) and the main menu (menu_main.json).

#include "platform/ui/layout.h"

namespace tb {

class ContentErrors;

struct MenuLayouts {
    ui::LayoutDocument pause, settings, main;
};

/// Null (with every fault in `errors`) when a file is damaged.
bool LoadMenuLayouts(ContentErrors& errors, MenuLayouts& out);

}  // namespace tb
