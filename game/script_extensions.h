#pragma once
// Script commands that look into the game's own state:
//   dump items              every hotbar position and grid slot that holds an item: "hotbar 1 Wood 20"
//   dump feed               the texts on screen, oldest first ("feed TEXT"), then those still waiting ("queued TEXT")
//   expect text OBJECT TEXT the first text element in OBJECT (or below it) reads TEXT
//   language CODE           switch the language ("EN", "DE", ... "TH"), as the flag button does

namespace tb {
void RegisterScriptExtensions();
}
