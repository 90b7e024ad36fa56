// The file names of the UI pictures, the staff faces and the loading
// screen: one table read by the loaders and by the data generator.
#pragma once

#include <string>

constexpr int UI_PICTURE_COUNT = 216;
constexpr int STAFF_FACE_COUNT = 32;  // 8 faces x 4 expressions
constexpr int LOADING_TEXTURE_COUNT = 9;

// Row n of the UI picture table ("Graphics\MENU\menu00.tga", ...).
const char* UiPicturePath(int row);
// The base name of a menu row 0..165 ("menu00"); null for the other rows.
const char* UiMenuPictureName(int row);
// Face slot k = face * 4 + expression ("Graphics\Secretary\face01a.tga").
const char* StaffFacePath(int slot);
// The loading screen's pictures in field order: six tiles, the wait
// symbol, the wait band, the logo.
const char* LoadingTexturePath(int index);

// Row ranges of the groups.
constexpr int UI_ROW_WEATHER_FIRST = 166;  // snow1, snow4, snow8, rain1, rain4, rain8
constexpr int UI_ROW_RESULT_FIRST = 172;   // logo_b01..03
constexpr int UI_ROW_TITLE_FIRST = 175;    // .. 187
constexpr int UI_ROW_TITLE_LAST = 187;
constexpr int UI_ROW_EVENT_FIRST = 188;    // Congratulations, then 17 cards
constexpr int UI_ROW_EVENT_LAST = 205;
constexpr int UI_ROW_STAFF_FIRST = 206;
constexpr int UI_ROW_STAFF_LAST = 215;
