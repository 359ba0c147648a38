// The rower's view over the bow, as a script command: which way and how far a point lies from the boat.

#include "core/game_module.h"
#include "ocean/boat_course.h"

TB_GAME_MODULE(boat_course) {
    tb::GameModule m{"boat_course"};
    m.after = {"boat"};
    m.commands = [](tb::ScriptCommands& cmds) { tb::AddBoatCourseCommands(cmds); };
    return m;
}
