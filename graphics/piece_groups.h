// Piece groups of the construction menu: the structure pieces of the track
// layer (slopes, piers, bridges, level crossings, tunnels) by group number.
#pragma once

// The group of a structure piece code (the first group of a pair for 4, 6,
// 52, 53, 54 and 121, the second for 5, 7, 55, 56, 57 and 122); 0 for any
// other code.
int GetPieceGroup(int piece);
// The first piece code of a group 0..15; 0 for other values.
int GetPieceGroupCode(int group);
