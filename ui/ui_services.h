// Joins the in-game windows to the rest of the program: the built-in
// tables, the window routines, the queues the UI pictures empty, the
// clock's advisor posts and card-timer reset, and the train markers of the
// overview map. The shell calls it once at start, before any window draws.
#pragma once

void RegisterUiServices();
