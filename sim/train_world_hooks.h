// The world hook that answers for the map-edge lines (set with the edge
// lines) and the clock's billing of the trains (set with the manager).
#pragma once

void RegisterEdgeLineWorldHooks();
// The clock's ten-minute billing: each used slot's running cost of the
// whole cells moved since the last bill (the remainder of the steps kept)
// booked and added to its day's cost; at midnight the day's revenue and
// cost start again. TRUE while a train in service stands halted.
bool BillTrainRunningCosts(bool midnight);
