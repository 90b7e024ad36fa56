// Connects the in-game windows to the shell: the window tables and
// routines, the game data of world creation, the frame window's modes that
// the window options switch, the controller's zoom and loading screen, and
// the shortcut keys. Called once by the application's start-up.
#pragma once

void ConnectInGameWindows();
