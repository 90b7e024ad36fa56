// Piece groups of the construction menu: the structure pieces of the track
// layer (slopes, piers, bridges, level crossings, tunnels) by group number.
#pragma once

// The group of a structure piece code (the first group of a pair for 4, 6,
// 52, 53, 54 and 121, the second for 5, 7, 55, 56, 57 and 122); 0 for any
// other code.
int GetPieceGroup(int piece);
// The first piece code of a group 0..15; 0 for other values.
int GetPieceGroupCode(int group);
// The piece codes a group stands for: its own and, for a group of a pair
// (4/5, 6/7, 8/11, 9/12, 10/13, 14/15), the pair's other one; the count
// (0 for a group outside 0..15).
int GetPieceGroupCodes(int group, int codes[2]);
