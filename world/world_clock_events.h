// The world's work on the game clock's events: the stations' hourly upkeep
// and daily counters, the finance history and the monthly close, the
// economy index, the market, the loans, the structure revenue and land
// values, the statistics roll-up and the stop timers. Installed into the
// clock's handler table when the world is made, removed when it is
// released.
#pragma once

void InstallWorldClockHandlers();
void RemoveWorldClockHandlers();
// The hourly station work: each station in use pays its upkeep; at
// midnight its two daily counters move into their three-day histories.
void BookStationUpkeep(bool midnight);
