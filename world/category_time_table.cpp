// Demand of the 21 building categories over the day and the year: 24
// hourly factors (hour 0..23) then 12 monthly factors (January first), in
// percent. Residential demand peaks in the morning and evening, offices in
// working hours, shops and restaurants in the afternoon and evening,
// leisure and resorts in the summer months, the year-end categories (10
// Christmas, 11 New Year) in December and January.
#include "world/city_statistics.h"

namespace {

// Day profiles, shared by several categories.
#define TB_DAY_HOMES 40, 30, 25, 25, 30, 50, 90, 120, 110, 80, 70, 70, 75, 70, 70, 75, 85, 110, 120, 115, 100, 85, 65, 50
#define TB_DAY_OFFICE 5, 5, 5, 5, 5, 10, 30, 80, 120, 125, 120, 115, 100, 115, 120, 120, 115, 100, 70, 40, 25, 15, 10, 5
#define TB_DAY_SHOPS 5, 5, 5, 5, 5, 5, 10, 20, 40, 70, 100, 115, 120, 115, 110, 110, 115, 120, 120, 110, 90, 60, 30, 10
#define TB_DAY_EVENING 20, 15, 10, 5, 5, 5, 5, 10, 20, 30, 40, 60, 80, 70, 60, 60, 70, 90, 115, 125, 125, 110, 80, 45
#define TB_DAY_LEISURE 5, 5, 5, 5, 5, 5, 10, 20, 50, 90, 115, 120, 120, 125, 125, 120, 110, 90, 60, 40, 25, 15, 10, 5
#define TB_DAY_INDUSTRY 60, 60, 60, 60, 60, 65, 80, 100, 115, 115, 115, 110, 100, 110, 115, 115, 110, 100, 90, 80, 70, 65, 60, 60
#define TB_DAY_FLAT 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100

// Year profiles.
#define TB_YEAR_FLAT 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100
#define TB_YEAR_SUMMER 70, 70, 80, 95, 105, 110, 125, 125, 105, 90, 75, 75
#define TB_YEAR_WINTER 120, 115, 100, 90, 85, 85, 80, 80, 85, 95, 105, 120
#define TB_YEAR_SPRING_AUTUMN 80, 80, 105, 120, 115, 90, 90, 90, 105, 120, 110, 90
#define TB_YEAR_BUSINESS 95, 100, 115, 110, 100, 100, 95, 85, 100, 105, 105, 100
#define TB_YEAR_YEAR_END 110, 60, 60, 60, 60, 60, 60, 60, 60, 60, 80, 125

}  // namespace

const int8_t g_CategoryTimeTable[CITY_CATEGORIES][36] = {
    {TB_DAY_INDUSTRY, TB_YEAR_BUSINESS},     // 0 factories and concourses
    {TB_DAY_SHOPS, TB_YEAR_FLAT},            // 1 shops
    {TB_DAY_EVENING, TB_YEAR_SPRING_AUTUMN}, // 2 inns and hotels
    {TB_DAY_HOMES, TB_YEAR_FLAT},            // 3 condominiums
    {TB_DAY_OFFICE, TB_YEAR_BUSINESS},       // 4 office buildings
    {TB_DAY_OFFICE, TB_YEAR_BUSINESS},       // 5 high buildings and skyscrapers
    {TB_DAY_LEISURE, TB_YEAR_SPRING_AUTUMN}, // 6 sights and worship
    {TB_DAY_LEISURE, TB_YEAR_SUMMER},        // 7 sports and marinas
    {TB_DAY_EVENING, TB_YEAR_FLAT},          // 8 towers
    {TB_DAY_INDUSTRY, TB_YEAR_FLAT},         // 9 ports and airports
    {TB_DAY_EVENING, TB_YEAR_YEAR_END},      // 10 Christmas shopping
    {TB_DAY_EVENING, TB_YEAR_YEAR_END},      // 11 New Year
    {TB_DAY_SHOPS, TB_YEAR_WINTER},          // 12 department stores
    {TB_DAY_EVENING, TB_YEAR_FLAT},          // 13 restaurants
    {TB_DAY_HOMES, TB_YEAR_FLAT},            // 14 houses and apartments
    {TB_DAY_LEISURE, TB_YEAR_SUMMER},        // 15 resorts and beaches
    {TB_DAY_LEISURE, TB_YEAR_WINTER},        // 16 hot springs
    {TB_DAY_LEISURE, TB_YEAR_SPRING_AUTUMN}, // 17 parks
    {TB_DAY_OFFICE, TB_YEAR_BUSINESS},       // 18 schools
    {TB_DAY_FLAT, TB_YEAR_FLAT},             // 19 public buildings
    {TB_DAY_FLAT, TB_YEAR_FLAT},             // 20 other
};
