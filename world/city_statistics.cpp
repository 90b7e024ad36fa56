#include "world/city_statistics.h"

CityStatistics g_CityStatistics;
