// The memory policy of a load, one owner for every load the program runs:
// the world built on the loader thread, a scenario the title card loads,
// and the draw warm-up that follows either. While a load runs, fresh memory
// is gathered into huge pages (the world and its textures fill hundreds of
// megabytes); every way out of it (done, failed, cancelled) turns that off
// again, or the system would go on filling the heap's freed ranges into
// whole huge pages through the run.
#pragma once

// Before a load: the records the device kept of the batches of the runs
// before go, the heap's free pages go back to the system (so that the
// load's memory comes on top of the world alone), and gathering is on.
void BeginLoadMemory();
// After a load's own work, before its warm-up: what the world before held
// and the load replaced goes back to the system. Gathering stays on.
void TrimAfterLoad();
// A load's end, whichever way: the heap trimmed and gathering off. Nothing
// more when no load runs.
void EndLoadMemory();
