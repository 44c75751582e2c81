// The eight layouts as pictures, the way a person reads them off the screen, for every test that
// checks what the loader lays out or what a front-end draws of it.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace layouts {

// Row 24 first. '=' wall, 'H' ladder (also through a wall), 'o' egg, '.' grain, '|' the lift
// shaft where empty, a digit the start tile of that duck (drawn where the tile is empty).
using Picture = std::array<const char *, 25>;
// Each picture needs all 25 strings, "" for a blank row: a missing one would be a null pointer,
// and At and MapOf both build a std::string from each entry they read. Entry i is row 24 - i and
// the index in the string is the column, so leading spaces matter while trailing ones can be left
// off. In layout 1, entry 22 is row 2, "  . o  H   H4.  H": grain in column 2, an egg in column 4,
// ladders in columns 7, 11 and 16, duck 4 starting in column 12 and grain in column 13.
inline constexpr Picture kPictures[8] = {
    // layout 1
    {{
        "",
        "       H",
        "      oH1.   o.    o",
        "     ==H== ====== ==",
        "       H",
        "       H",
        "       H  o.",
        "    o0 H ===",
        "   ====H        .",
        "       H       ==",
        "       H     ==",
        "   H   H  o==",
        "  oH2. H ==    . o",
        "  =H===H=     =====",
        "   H   H",
        "   H   H",
        "   H   H   H    H",
        " o H .3H   H o. H o",
        " ======H===H====H==",
        "       H   H    H",
        "       H   H    H",
        "       H   H    H",
        "  . o  H   H4.  H",
        "====================",
        "",
    }},
    // layout 2
    {{
        "",
        "    H    H       H",
        "    H 0o H  .4 o H o",
        "    H====H= =====H==",
        "    H    H       H",
        "    H    H       H",
        "  H H H  H   H   H",
        ". H H Ho H.  H   H",
        "==H===H==H= =H======",
        "  H   H  H   H",
        "  H   H  H   H",
        "  H   H  H   H   H",
        "o H   Ho H 3 H   H2o",
        "==H= =H======== =H==",
        "  H   H          H",
        "  H   H          H",
        "  H   H  H       H",
        "o H o H  H   o  .H",
        "==H==== =H= === =H==",
        "  H      H       H",
        "  H      H       H",
        "  H      H       H",
        ".1H. o   H  o  . H",
        "==== ===============",
        "",
    }},
    // layout 3
    {{
        "     ||",
        "     ||      H",
        "     ||      H",
        "   H || H H  H==  .o",
        "   Ho||.H1H  H  = ==",
        "   H=||=H=H=.H",
        "   H || H H == .   o",
        "   H || H H    = o H",
        ".o0H || H H      = H",
        "===H || H H       =H",
        "   H || H H        H",
        "   H || H H  . o   H",
        " H H || H H == =   H",
        " H.Ho|| H H        H",
        "=H===|| H H       ==",
        " H   || H H    o =",
        " H   || H H    =",
        " H   ||.HoH   =   H",
        " H   ||==== =   o2H",
        " H   ||        ===H",
        " H   ||           H",
        " H  o||           H",
        "3H.==||      . o  H",
        "===  ||=== =========",
        "     ||",
    }},
    // layout 4
    {{
        "           ||   o",    "        H  || H    H", "        H.0||.H  1 H",
        "     = =H==||=H=o==H", "    =   H  || H    H", "   =    H  || H    H",
        "o =     H  || H    H", "=       Ho || H    H", "        H==||=H =o=H",
        "     . =H  || H",      "     =  H  || H",      "o  =    H  || H",
        "==      H  ||oH",      "       =H  ||====  o", "        H  ||     ==",
        "        H  ||",        "   H    H  ||  H",     ".  H   oH 4||  Ho",
        "===H=  =H==||==H==",   "   H    H  ||  H   =", "   H    H  ||  H",
        "   H    H  ||  H",     "o  H3   H .||o H 2.",  "===== =====||=======",
        "           ||",
    }},
    // layout 5
    {{
        "            H   ||",   "    H       Ho .||",   "   .Ho..    H===||.o",
        "   =H===    H   ||==", "    H    = oH   ||",   "    H      ===  ||",
        "  H H         = ||",   "o2H H  H        ||",   "==H=H= H        ||",
        "  H H  H        ||",   "  H H  H        ||",   "  H H  H    H   ||",
        "o H1H  H  . H 3.|| o", "====== H o==H===|| =", "       H    H   ||",
        "            H   ||",   "   H      H H H ||",   "o0 H o H  H H H4||",
        "===H== H =H==oH=||",   "   H   H  H   H ||",   "   H   H  H   H ||",
        "   H   H  H   H ||",   "o  H...H  H  .H.||.",  "== ========= ===||==",
        "                ||",
    }},
    // layout 6
    {{
        "         ||      H", "         ||   H  H o", "      o  ||   H  H==",
        "   o  = =|| o H  H", "         || ==H==H",   "         ||   H  H",
        "    H    ||      H", ".0..H  o ||      H2o", "====H=   ||     =H==",
        "    H    ||",        "    H    ||",          "    H    ||   H  H",
        "    H  . || o H oH", "  ==H=== || ==H==H4.", "    H    ||   H  H==",
        "    H    ||   H  H", "H   H    ||   H  H",   "H   Ho   || o3H  H",
        "H= =H=   || ===  H", "H   H    ||      H",   "H   H    ||      H",
        "H        ||      H", "H1o      ||.... oH",   "===   ===||====",
        "         ||",
    }},
    // layout 7
    {{
        "     H H H        ||", "     HoHoHo  H    ||", "     H H H  .H o  ||",
        "     H H H ==H=== ||", "     H H H   H    ||", "             H    ||",
        " H           H    ||", " H .   o     H H  ||", "=H=== ==     H H  ||",
        " H          ===Ho ||", " H             H  ||", " H             H  ||",
        " H4  =  =  o   H  ||", "=H=  =  = ==   H  ||", " H   =        2Ho ||",
        " H   = o.     === ||", " H H ====         ||", " H.H              ||",
        " H=H              ||", "3H H              ||", "=H H        o     ||",
        " HoH     =  =     ||", " H H ==  =     ==o||", "   ==  ==         ||",
        "                  ||",
    }},
    // layout 8
    {{
        "   o             o",
        "          H",
        "          H",
        "   = o=o==H==o=o =",
        "          H",
        "          H",
        "    H     H     H",
        "   3H     H     H4",
        "   =H== o===o ==H=",
        "    H           H",
        "    H           H",
        "    H     H     H",
        "    H     H     H",
        "  ====o ==H== o====",
        "          H",
        "          H",
        "   H      H      H",
        "   H      H      H",
        "  =H=o ======= o=H=",
        "   H             H",
        "   H             H",
        "   H             H",
        " ..H... .........H..",
        "====================",
        "",
    }},
};

// What the picture shows at column c of row r (row 0 at the bottom); ' ' past the end of a row.
inline char At(const Picture &pic, int c, int r) {
    // The strings run from the top down while r counts from the bottom up, so 24 - r flips it: r =
    // 2 reads entry 22 and r = 24 reads entry 0. r has to be 0 to 24, as the array index is not
    // checked.
    const std::string row = pic[24 - r];
    // Rows have different lengths, so a column past the end is an empty tile, not an error: row 2
    // of layout 1 has 17 characters, and column 18 gives ' '. The cast keeps the comparison
    // signed. Only the right end is tested, so c must be 0 or more.
    return c < int(row.size()) ? row[c] : ' ';
}

// The picture with the duck digits and the shaft taken out: what the map itself holds.
inline std::vector<std::string> MapOf(const Picture &pic) {
    // Keeps the order of the picture, top row first: element i is row 24 - i, not the r that At
    // takes.
    std::vector<std::string> rows;
    // Each line gives exactly one element, blank or not, so the result has 25 rows like the
    // picture.
    for (const char *line : pic) {
        // A copy to edit, since the picture holds pointers to constant literals.
        std::string row = line;
        // Characters are overwritten with a space, not erased, so what stands to the right keeps
        // its column: "  . o  H   H4.  H" becomes "  . o  H   H .  H". Trimming has to come after
        // this, because a row that ends in the shaft or a digit only gets its trailing spaces
        // here.
        for (char &ch : row)
            if (ch == '|' || (ch >= '0' && ch <= '9')) ch = ' ';
        while (!row.empty() && row.back() == ' ') row.pop_back();
        // A row that held only the shaft is empty by now, as the top row of layout 3, "     ||",
        // is. It is still added, or the rows below it would move up by one.
        rows.push_back(row);
    }
    // No row ends in a space, so a map compared with this as strings must have its rows trimmed
    // the same way and listed from the top.
    return rows;
}

}  // namespace layouts
