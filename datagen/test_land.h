// A generated landscape for the map view's tests and benchmark programs:
// sea in the west, a wavy coast with beaches near the map centre, rolling
// fields rising to terraced hills and a mountain in the east, a lake in the
// hills, and a few drifting clouds.
#pragma once

class CLandGrid;
class CCloudLayer;

// Corner height (quarter levels, 0..48) of the test land at corner (x, y).
int TestLandHeight(int x, int y);
// Writes every corner height and derives every land cell again; the grid's
// coastline map decides the coast tiles.
void GenerateTestLand(CLandGrid& grid);
// Three clouds over the centre of the map, one of each image, with
// different scales, angles and progress along their paths.
void AddTestClouds(CCloudLayer& clouds);
