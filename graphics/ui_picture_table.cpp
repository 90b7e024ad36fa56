/*
 * Builds the lists of UI picture and staff face paths once, on first use, and hands out pointers
 * into them by row number. The row of a picture is nothing but its position in the building order,
 * so an entry added, removed or moved in the constructor shifts all rows after it and breaks the
 * row ranges and counts in the header. The lookup functions give null for a number outside their
 * list, and the loading screen's paths come from a plain constant array.
 */
#include "graphics/ui_picture_table.h"

#include <vector>

namespace {

struct Tables {
    std::vector<std::string> menuNames;
    std::vector<std::string> pictures;
    std::vector<std::string> faces;
    Tables()
    {
        auto add = [this](const std::string& n) { menuNames.push_back(n); };
        // Both ends are included: "menu02" from 'a' to 'h' with suffix "2" gives the eight names
        // menu02a2 to menu02h2.
        auto letters = [&](const std::string& prefix, char first, char last, const std::string& suffix) {
            for (char c = first; c <= last; ++c)
                add(prefix + c + suffix);
        };
        // Numbers below 10 get a leading zero, so "sci", 1 to 6, "a" gives sci01a to sci06a, while
        // 11 stays as it is. The digits num0 to num9 have no such zero and are added by their own
        // loop.
        auto numbered = [&](const std::string& prefix, int first, int last, const std::string& suffix) {
            for (int i = first; i <= last; ++i) {
                const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
                add(prefix + n + suffix);
            }
        };
        add("menu00");
        add("menu01");
        letters("menu02", 'a', 'h', "");
        letters("menu02", 'a', 'h', "2");
        add("menu04a");
        add("menu04b");
        add("am");
        add("pm");
        numbered("sci", 1, 6, "a");
        numbered("sci", 1, 6, "b");
        numbered("sci", 1, 6, "c");
        numbered("sign", 1, 3, "");
        numbered("tiicon", 1, 2, "");
        add("gra04a");
        add("t_box00");
        for (int i = 0; i <= 9; ++i)
            add("num" + std::to_string(i));
        for (const char* n : {"close01", "help01", "help01b", "skip", "turn", "sort", "gricon01", "gricon02",
                              "compus", "compus02"})
            add(n);
        numbered("weather", 1, 5, "");
        add("vw02");
        numbered("cam_con", 1, 5, "");
        numbered("check", 0, 2, "");
        letters("switch00", 'a', 'd', "");
        for (const char* n : {"st_plus", "st_minus", "st_size", "arrow"})
            add(n);
        letters("secr01", 'a', 'c', "");
        numbered("corner", 0, 11, "");
        // A second row for corner00, at index 104. The plain series fills rows 92 to 103, and this
        // one stands at number 0 of the "b" series, whose 01b to 11b follow in rows 105 to 115.
        add("corner00");
        numbered("corner", 1, 11, "b");
        numbered("win", 0, 11, "a");
        numbered("win", 0, 11, "b");
        numbered("win", 0, 11, "c");
        for (const char* n : {"win01d", "win01e", "win01f", "win01i", "win01g", "win01h", "win01k", "menu06",
                              "win51a", "win50a", "win52a", "win50b", "win52b", "win53a"})
            add(n);

        // The menu names go in first, so rows 0 to 165 have the same index in pictures and in
        // menuNames.
        for (const std::string& n : menuNames)
            pictures.push_back("Graphics\\MENU\\" + n + ".tga");
        for (const char* n : {"snow1", "snow4", "snow8", "rain1", "rain4", "rain8"})
            pictures.push_back(std::string("Graphics\\land\\") + n + ".tga");
        for (int i = 1; i <= 3; ++i)
            pictures.push_back("Graphics\\opening\\logo_b0" + std::to_string(i) + ".tga");
        pictures.push_back("Graphics\\opening\\title_logo_a.tga");
        pictures.push_back("Graphics\\opening\\title_logo_b.tga");
        for (int i = 1; i <= 7; ++i)
            pictures.push_back("Graphics\\opening\\title_logo_c" + std::to_string(i) + ".tga");
        for (const char* n : {"logo_a02", "logo_a03", "cloud01", "cloud02", "Congratulations"})
            pictures.push_back(std::string("Graphics\\opening\\") + n + ".tga");
        for (const char* n : {"FUND_1000", "FUND_2000", "FUND_5000", "FUND_10000", "RAIL_500", "RAIL_1000",
                              "RAIL_2000", "RAIL_3000", "RAIL_4000", "RAIL_5000", "RAIL_10000", "CITY_10", "CITY_20",
                              "CITY_50", "CITY_100", "SHINKANSEN", "LINEAR"})
            pictures.push_back(std::string("Graphics\\opening\\EVENT_") + n + ".tga");
        for (int i = 1; i <= 5; ++i)
            for (char c : {'a', 'b'})
                pictures.push_back("Graphics\\opening\\staff0" + std::to_string(i) + c + ".tga");

        // Four entries a face, so the slot is (face - 1) * 4 + expression. Face 3 with 'd' lands
        // in slot 11 and holds the path of face03c.
        for (int face = 1; face <= 8; ++face)
            for (char e : {'a', 'b', 'c', 'd'}) {
                // Faces 02 to 05 have no picture d and show c in its place.
                const char shown = (e == 'd' && face >= 2 && face <= 5) ? 'c' : e;
                faces.push_back("Graphics\\Secretary\\face0" + std::to_string(face) + shown + ".tga");
            }
    }
};

const Tables& Get()
{
    // Built at the first call, which lets initialisers of other globals use the table whatever
    // their order, and concurrent first calls wait for one construction. Nothing changes the
    // vectors afterwards, so the c_str() pointers handed out stay valid until the program's static
    // objects are destroyed.
    static const Tables tables;
    return tables;
}

// Constant strings, readable without building the tables above.
const char* const kLoading[LOADING_TEXTURE_COUNT] = {
    "Graphics\\nowload\\load01a.tga", "Graphics\\nowload\\load01b.tga", "Graphics\\nowload\\load01c.tga",
    "Graphics\\nowload\\load01d.tga", "Graphics\\nowload\\load01e.tga", "Graphics\\nowload\\load01f.tga",
    "Graphics\\nowload\\load02.tga",  "Graphics\\nowload\\load03.tga",  "Graphics\\nowload\\bmlogo03.tga",
};

}  // namespace

const char* UiPicturePath(int row)
{
    const Tables& t = Get();
    if (row < 0 || row >= static_cast<int>(t.pictures.size()))
        return nullptr;
    return t.pictures[static_cast<size_t>(row)].c_str();
}

const char* UiMenuPictureName(int row)
{
    const Tables& t = Get();
    if (row < 0 || row >= static_cast<int>(t.menuNames.size()))
        return nullptr;
    return t.menuNames[static_cast<size_t>(row)].c_str();
}

const char* StaffFacePath(int slot)
{
    const Tables& t = Get();
    if (slot < 0 || slot >= static_cast<int>(t.faces.size()))
        return nullptr;
    return t.faces[static_cast<size_t>(slot)].c_str();
}

const char* LoadingTexturePath(int index)
{
    if (index < 0 || index >= LOADING_TEXTURE_COUNT)
        return nullptr;
    return kLoading[index];
}
