// Train car sprites on the map: a 64 x 64 square of a car picture placed on
// a draw-list node and drawn in screen space, with an additive night pass
// of the node's lights-on picture. Also a clipper that cuts a sprite down to
// one cell's diamond.
#pragma once

#include <cstdint>

#include "mapview/iso_view.h"

constexpr int TRAIN_SPRITE_SIZE = 64;
constexpr int TRAIN_SPRITE_HALF = TRAIN_SPRITE_SIZE / 2;
constexpr int NODE_POLYGON_MAX = 8;

// Fills the node's four vertices: the 64 x 64 square centred on the node's
// position (screen x) and depth (screen y), unzoomed page pixels. clipX > 0
// moves the left edge right, < 0 the right edge left; clipY > 0 moves the
// top edge down, < 0 the bottom edge up. The texture follows the cut edges
// (the picture is cut, not squeezed), plus the node's u and v offsets.
void BuildTrainSpriteQuad(CIsoDrawNode* node, int clipX, int clipY);

// Draws the node's polygon (3..8 vertices) with the view's zoom and scroll:
// the node's picture, then, while the train lights are on, option 1 is set
// and the node has a night picture, that picture added at the trains' night
// brightness. Nothing without a picture or a view.
void DrawNodePolygon(const CIsoDrawNode* node);
// The same with the night pass's grey level given (-1: no night pass).
void DrawNodePolygonWithNight(const CIsoDrawNode* node, int nightGrey);
// Grey level of the night pass from the trains' light state and level and
// option 1; -1 when no night pass is drawn.
int TrainNightPassGrey(int lightState, int lightLevel, int option1);

// Cuts the node's 64 x 64 square down to the diamond of the cell whose top
// reference is at page position (cellX, cellY); the node gets the result
// (vertex count 0 when nothing is left).
void ClipSpriteToCell(CIsoDrawNode* node, int cellX, int cellY);

// Node upkeep for the sprites' owners: the sprite centre (position and
// depth); the links, vertex count and pictures cleared (1); the node taken
// out of the view's list of the cell it was filed in.
void SetSpriteNodePosition(CIsoDrawNode* node, float x, float y);
int ClearSpriteNode(CIsoDrawNode* node);
void RemoveSpriteNode(CIsoDrawNode* node);

// Strip order (16-bit vertex indices) of a polygon of `count` vertices in
// cyclic order; null for a count outside 3..8.
const uint16_t* GetNodeStripOrder(int count);
