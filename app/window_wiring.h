// Connects the in-game windows to the shell: the window tables and
// routines, the game data of world creation, the frame window's modes that
// the window options switch, the controller's zoom and loading screen, and
// the shortcut keys. Called once by the application's start-up.
#pragma once

void ConnectInGameWindows();

// Everything the running program connects before its first frame: the
// in-game windows above, the per-frame UI step, the new-game list, the
// working file, the world refresh after a load and the windows' save
// fields. The application's start-up calls it, and so do tests that run
// the whole cycle.
void ConnectShellServices();
