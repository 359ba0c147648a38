#pragma once
// Script commands for the sky and the clock:
//   hour H       set the clock to hour H (0..24), as if the day had reached it
//   speed S      game hours per real second
//   rain         start a rain spell now (as the midnight roll does)
//   sleep        press the bed's sleep button
//   dump sky     "sky hour 11.00 playtime 3.20 speed 0.050 day 1.000 rain no asleep no sun on 1.000 moon off 0.000"

namespace tb {
void RegisterSkyScript();
}
