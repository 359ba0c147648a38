#pragma once
// Script commands that look into the game's own state:
//   dump items              every hotbar position and grid slot that holds an item: "hotbar 1 Wood 20"
//   dump feed               the texts on screen, oldest first ("feed TEXT"), then those still waiting ("queued TEXT")
//   expect text OBJECT TEXT the first text element in OBJECT (or below it) reads TEXT
//   language CODE           switch the language ("EN", "DE", ... "TH"), as the flag button does
//   ads available on|off    whether a rewarded video is available
//   ads show                show a rewarded video (the panel's close button is "RewardedClose")
//   vitals H U T            set the player's health, hunger and thirst
//   dump vitals             "vitals health 80.0 hunger 95.5 thirst 94.6" (+ " game over")
//   dump ads                "ads state hidden|playing|watched available yes|no rewards N"

namespace tb {
void RegisterScriptExtensions();
}
