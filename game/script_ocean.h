#pragma once
// Script commands for the sea:
//   dump debris   "debris count N", then one line per floating piece not caught by a hook, in creation
//                 order: "debris Wood (-12.3, 0.0, -10.1)" (template name and position text)

namespace tb {
void RegisterOceanScriptCommands();
}
