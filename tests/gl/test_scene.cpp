// What the sprite front-end draws, without GL: the static batch of a level (status line, walls,
// ladders, cage), the item list, and the immediate quads of a frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gl.h"
#include "layouts.h"
#include "testfront.h"

namespace {

// Checks the quads the sprite drawing code produces by reading them back as plain data and
// comparing them with lists worked out by hand or from a layout's picture. LayOut brings the
// game's global state to a chosen level and builds the static batch. A test then changes globals
// as it needs and reads either scene_array through BatchQuads or the immediate quads through Hud
// and Frame. Those two pass Record as the drawing callback, which fills the shared list emitted.
// Because the state is global, a test lays out its level before it compares anything, and the
// tests of whole frames call StartLevel after that.
void PackAtlasOnce() {
    // A null gltex_hat means the atlas is not packed yet. Since this entry is made last, a
    // non-null value implies that the others exist too, and later calls do nothing.
    if (!gltex_hat) PackTextures();  // the last entry made
}

// Lays out level L for a fresh one-player game, as the loop does, and builds the batch.
void LayOut(int level) {
    PackAtlasOnce();
    testfront::reset_core();
    start_game();
    // Levels count from 0 here, while the status line shows the number plus one. The level has to
    // be set before SetupLevel and LoadLevel run, and BuildBackground comes last because it draws
    // what they loaded.
    current_level = level;
    SetupLevel();
    LoadLevel();
    BuildBackground();
}

// An atlas entry and the position of its top-left corner. Width and height are left out because
// they follow from the entry.
struct Quad {
    const GlTexture *e;
    float x, y;
    // Compares the entry by address and the coordinates exactly. Exact comparison works because
    // the expected positions are small whole numbers, which a float holds without rounding.
    bool operator==(const Quad &) const = default;
};

// Turns an entry's address into a readable name for failure messages, and for the tests that pick
// quads by name prefix. The table is built on each call, so it holds the atlas pointers as they
// are at that moment. Renaming an entry here can change what Only and the drawing-order test
// select.
std::string Name(const GlTexture *e) {
    struct {
        const GlTexture *e;
        const char *name;
    } named[] = {{gltex_score, "score"},
                 {gltex_blank, "blank"},
                 {gltex_player, "player"},
                 {gltex_level, "level"},
                 {gltex_bonus, "bonus"},
                 {gltex_time, "time"},
                 {gltex_wall, "wall"},
                 {gltex_ladder, "ladder"},
                 {gltex_egg, "egg"},
                 {gltex_grain, "grain"},
                 {gltex_lift, "lift"},
                 {gltex_hat, "hat"},
                 {gltex_cage_open, "cage_open"},
                 {gltex_cage_closed, "cage_closed"},
                 {gltex_big_duck_l1, "big_l1"},
                 {gltex_big_duck_l2, "big_l2"},
                 {gltex_big_duck_r1, "big_r1"},
                 {gltex_big_duck_r2, "big_r2"}};
    for (const auto &n : named)
        if (n.e == e) return n.name;
    for (int i = 0; i < 10; i++) {
        if (gltex_digit[i] == e) return "digit" + std::to_string(i);
        if (gltex_line_digit[i] == e) return "line digit" + std::to_string(i);
        if (gltex_duck[i] == e) return "duck" + std::to_string(i);
    }
    for (int i = 0; i < 4; i++) {
        if (gltex_player_r[i] == e) return "player_r" + std::to_string(i);
        if (gltex_player_l[i] == e) return "player_l" + std::to_string(i);
        if (gltex_player_up[i] == e) return "player_up" + std::to_string(i);
    }
    return "?";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Quad.
void PrintTo(const Quad &q, std::ostream *os) {
    *os << Name(q.e) << "@(" << q.x << "," << q.y << ")";
}

// Reads the batch back as quads, checking each one's corners and texture coordinates: top-left,
// bottom-left, bottom-right, top-right.
std::vector<Quad> BatchQuads() {
    std::vector<Quad> quads;
    // A count that is no multiple of 4 is reported but does not stop the read: the loop needs four
    // whole vertices, so a partial quad at the end is left out.
    EXPECT_EQ(scene_verts % 4, 0);
    for (int i = 0; i + 3 < scene_verts; i += 4) {
        const SceneVert *v = &scene_array[i];
        // The first vertex is the top-left corner, so its u and v must equal the left and top of
        // the entry used. Only entries that belong in the static batch are searched; a hat or a
        // duck in the batch would count as unknown.
        const GlTexture *found = nullptr;
        // Which entry: the one whose texture rectangle the quad uses.
        for (const GlTexture *e :
             {gltex_score, gltex_blank, gltex_player, gltex_level, gltex_bonus, gltex_time,
              gltex_wall, gltex_ladder, gltex_cage_open, gltex_cage_closed, gltex_egg, gltex_grain})
            if (v[0].u == e->left && v[0].v == e->top) found = e;
        for (const GlTexture *e : gltex_digit)
            if (v[0].u == e->left && v[0].v == e->top) found = e;
        if (!found) {
            ADD_FAILURE() << "quad " << i / 4 << " uses no known entry";
            // The unknown quad is dropped from the result, so a comparison of whole lists will
            // usually fail as well, with later quads moved up by one.
            continue;
        }
        const GlTexture *e = found;
        const float x = v[0].x, y = v[0].y;
        // The y axis points up, so the bottom corners are at y minus the height. Position comes
        // from the quad itself, while size and texture rectangle come from the entry; a stretched
        // quad or one with swapped corners fails here.
        const SceneVert want[4] = {{x, y, e->left, e->top},
                                   {x, y - e->height, e->left, e->bottom},
                                   {x + e->width, y - e->height, e->right, e->bottom},
                                   {x + e->width, y, e->right, e->top}};
        for (int k = 0; k < 4; k++) {
            EXPECT_FLOAT_EQ(v[k].x, want[k].x) << "quad " << i / 4 << " corner " << k;
            EXPECT_FLOAT_EQ(v[k].y, want[k].y) << "quad " << i / 4 << " corner " << k;
            EXPECT_FLOAT_EQ(v[k].u, want[k].u) << "quad " << i / 4 << " corner " << k;
            EXPECT_FLOAT_EQ(v[k].v, want[k].v) << "quad " << i / 4 << " corner " << k;
        }
        quads.push_back({e, x, y});
    }
    return quads;
}

// Layout 1 after loading: what its picture shows at column c of row r.
char Layout1(int c, int r) {
    return layouts::At(layouts::kPictures[0], c, r);
}

// Builds the expected start of the batch in drawing order, which matters because the lists are
// compared element by element. The player counts from 0 and is shown plus one. Digits come units
// first, and there may be at most three, the size of level_x.
std::vector<Quad> StatusLine(int player, std::vector<int> level_digits) {
    std::vector<Quad> q = {{gltex_score, 0, 240}};
    // One inked box, whatever the number of players: the player in play's.
    q.push_back({gltex_blank, 27.0f + 34 * player, 240});
    q.push_back({gltex_player, 0, 228});
    q.push_back({gltex_digit[player + 1], 27, 227});
    q.push_back({gltex_level, 36, 228});
    const float level_x[3] = {69, 64, 59};  // units, tens, hundreds
    for (size_t i = 0; i < level_digits.size(); i++)
        q.push_back({gltex_digit[level_digits[i]], level_x[i], 227});
    q.push_back({gltex_bonus, 78, 228});
    // This fixed 0 is the units digit of the bonus. A frame adds the three digits before it at x
    // 102, 107 and 112, so 1, 0, 0 and this one read as 1000.
    q.push_back({gltex_digit[0], 117, 227});
    q.push_back({gltex_time, 126, 228});
    return q;
}

TEST(Background, Layout1BatchAndItems) {
    LayOut(0);
    // The cell at column 7, row 6 carries both bits, but the picture has one character per cell,
    // so at most one quad is expected for it. The assertion makes sure the layout still contains
    // this case.
    ASSERT_EQ(levelmap[7 + 20 * 6], TILE_LADDER | TILE_WALL);  // a ladder through a floor

    std::vector<Quad> want = StatusLine(0, {1, 0});
    std::vector<int> items;
    // Columns form the outer loop and rows run upward inside it; the batch and item_pos must both
    // follow this order. A cell's quad has its top at 8 * r + 7, so row 0 starts at y 7 and row 6
    // at y 55.
    for (int c = 0; c < 20; c++)
        for (int r = 0; r < 25; r++) {
            const char t = Layout1(c, r);
            if (t == 'H') want.push_back({gltex_ladder, 8.0f * c, 8.0f * r + 7});
            if (t == '=') want.push_back({gltex_wall, 8.0f * c, 8.0f * r + 7});
            if (t == 'o' || t == '.') items.push_back(c + 20 * r);
        }
    want.push_back({gltex_cage_closed, 0, 220});

    EXPECT_EQ(BatchQuads(), want);
    // Eggs and grain go into the item list as map indexes, column plus 20 times row, and have no
    // quad in the batch, since they can vanish during play.
    EXPECT_EQ(std::vector<int>(item_pos, item_pos + item_count), items);
    EXPECT_EQ(item_count, 22);  // 12 eggs, 10 heaps of grain
}

TEST(Background, CageOpensWhenTheBigDuckIsFree) {
    LayOut(8);  // layout 1 again, big duck free
    ASSERT_NE(have_big_duck, 0);
    const std::vector<Quad> quads = BatchQuads();
    // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
    // built.
    ASSERT_FALSE(quads.empty());
    EXPECT_EQ(quads.back(), (Quad{gltex_cage_open, 0, 220}));
}

TEST(Background, LevelNumberDigits) {
    // The number shown is level + 1, padded to two digits: 0 gives 01, 9 gives 10, 99 gives 100
    // and 255 gives 256, whose units-first digits are 6, 5, 2.
    struct {
        int level;
        std::vector<int> digits;  // units, tens, hundreds
    } cases[] = {{0, {1, 0}},     {8, {9, 0}},      {9, {0, 1}},
                 {99, {0, 0, 1}}, {109, {0, 1, 1}}, {255, {6, 5, 2}}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.level);
        LayOut(k.level);
        const std::vector<Quad> want = StatusLine(0, k.digits);
        const std::vector<Quad> got = BatchQuads();
        // Only the status line is compared, as the walls and ladders behind it differ by layout.
        // The size check keeps begin() + want.size() inside the vector.
        ASSERT_GE(got.size(), want.size());
        EXPECT_EQ(std::vector<Quad>(got.begin(), got.begin() + want.size()), want);
    }
}

TEST(Background, ThreePlayersGiveThreeScoreBoxes) {
    LayOut(0);
    num_players = 3;
    current_player = 2;
    all_player_data[0].lives = 0;
    all_player_data[1].lives = 12;
    // Rebuilds directly, because LayOut would start a new one-player game. The status line must
    // again be at the front of the batch, with the box at x 95 and the digit 3. The lives of the
    // other two players, 0 and 12, must make no difference.
    BuildBackground();
    const std::vector<Quad> want = StatusLine(2, {1, 0});
    const std::vector<Quad> got = BatchQuads();
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(std::vector<Quad>(got.begin(), got.begin() + want.size()), want);
}

TEST(Background, ItemsPastThirtyTwoAreLeftOut) {
    LayOut(0);
    // Clears the whole map first, so that the layout's own items do not take places in the list.
    std::fill(levelmap, levelmap + MAP_WIDTH * MAP_HEIGHT, 0);
    // 40 eggs in rows 0 and 1: column by column, (0,0), (0,1), (1,0), ...
    for (int c = 0; c < 20; c++) levelmap[c] = levelmap[c + 20] = TILE_EGG;
    BuildBackground();
    EXPECT_EQ(item_count, MAX_ITEMS);
    EXPECT_EQ(item_pos[0], 0);
    EXPECT_EQ(item_pos[1], 20);
    // Two eggs per column means item n lies in column n / 2 and row n % 2. Item 31 is therefore
    // column 15, row 1, index 35, and the eggs of columns 16 to 19 find no room.
    EXPECT_EQ(item_pos[31], 15 + 20);
}

TEST(Batch, GrowsSixteenVerticesAtATimeAndNeverShrinks) {
    // From an empty batch, as at program start.
    std::free(scene_array);
    // The pointer and both counts have to be reset together after the free; a stale pointer or
    // capacity would let the next vertex be written to released memory.
    scene_array = nullptr;
    allocated_scene_verts = scene_verts = 0;
    LayOut(0);
    const int big = allocated_scene_verts;
    // Growth in steps of 16 with less than one step to spare means the capacity is the smallest
    // multiple of 16 that holds the batch.
    EXPECT_EQ(big % 16, 0);
    EXPECT_GE(big, scene_verts);
    EXPECT_LT(big - scene_verts, 16);

    // Full: one more vertex adds exactly 16 places and keeps the contents.
    while (scene_verts < allocated_scene_verts) AddSceneVert(1, 2, 3, 4);
    // Kept as a copy, not a reference, because growing may move the array.
    const SceneVert first = scene_array[0];
    AddSceneVert(5, 6, 7, 8);
    EXPECT_EQ(allocated_scene_verts, big + 16);
    EXPECT_EQ(scene_array[0].x, first.x);
    EXPECT_EQ(scene_array[scene_verts - 1].u, 7);

    // A rebuild empties the batch but keeps its memory.
    const int grown = allocated_scene_verts;
    // The batch now holds big + 1 vertices, which is one more than a multiple of 4. The final
    // check on scene_verts therefore also shows that the extra vertex is gone after the rebuild.
    LayOut(0);
    EXPECT_EQ(allocated_scene_verts, grown);
    EXPECT_EQ(scene_verts % 4, 0);
}

// ---- the immediate quads of a frame ---------------------------------------------------------

std::vector<Quad> emitted;
// Takes the place of a function that would draw the quad, and keeps the calls in the order they
// were made.
void Record(const GlTexture *e, float x, float y) {
    emitted.push_back({e, x, y});
}

std::vector<Quad> Hud(int n) {
    emitted.clear();
    EmitPlayerHUD(n, Record);
    // Returns a copy, so the caller's list survives the next call, which clears emitted.
    return emitted;
}

TEST(Hud, ScoreDigitsAndHatsCappedAtEight) {
    LayOut(0);
    num_players = 2;
    current_player = 1;
    PlayerData &p = all_player_data[1];
    // Places 0 and 1 are skipped, so the six digits shown are 1 to 6. For player 1 they start at
    // 62, one unit inside his box at 61, and go on in steps of 5 up to 87.
    const uint8_t score[8] = {9, 9, 1, 2, 3, 4, 5, 6};  // the two leading digits never show
    std::copy(score, score + 8, p.score);
    struct {
        int lives, hats;
    } cases[] = {{0, 0}, {1, 1}, {5, 5}, {8, 8}, {9, 8}, {12, 8}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.lives);
        p.lives = k.lives;
        std::vector<Quad> want;
        for (int i = 0; i < 6; i++) want.push_back({gltex_digit[1 + i], 61.0f + 1 + 5 * i, 239});
        // One hat per life, 4 units apart, up to eight: 5 lives give 5 hats, while 9 and 12 both
        // give 8.
        for (int h = 0; h < k.hats; h++) want.push_back({gltex_hat, 61.0f + 4 * h, 231});
        EXPECT_EQ(Hud(1), want);
    }
}

// The player in play's score is drawn in black on his inked box; the others' in the score line's
// purple on the black picture, so the box marks whose turn it is.
TEST(Hud, OnlyThePlayerInPlayHasBlackDigits) {
    LayOut(0);
    num_players = 3;
    for (int n = 0; n < 3; n++) {
        // No lives means no hats, so the quads left are score digits and can all be compared with
        // one entry. Filling the score with n + 1 makes each player's digits different from the
        // others'.
        all_player_data[n].lives = 0;
        std::fill(all_player_data[n].score, all_player_data[n].score + 8, uint8_t(n + 1));
    }
    for (int in_play = 0; in_play < 3; in_play++) {
        current_player = in_play;
        for (int n = 0; n < 3; n++) {
            const GlTexture *want = n == in_play ? gltex_digit[n + 1] : gltex_line_digit[n + 1];
            for (const Quad &q : Hud(n)) EXPECT_EQ(q.e, want) << "player " << n;
        }
    }
}

std::vector<Quad> Frame() {
    emitted.clear();
    EmitFrameSprites(Record);
    return emitted;
}

// The quads of a frame that show one kind of thing.
std::vector<Quad> Only(const std::vector<Quad> &quads, const std::string &prefix) {
    std::vector<Quad> out;
    // rfind with position 0 matches only at the start of the name. So "duck" does not pick up
    // "big_r1", and "player_" leaves out the status line's "player".
    for (const Quad &q : quads)
        if (Name(q.e).rfind(prefix, 0) == 0) out.push_back(q);
    return out;
}

TEST(Frame, DrawingOrderOfTheFirstFrame) {
    LayOut(0);
    StartLevel();
    timer_ticks[0] = 9, timer_ticks[1] = 0, timer_ticks[2] = 0;
    // Player 0's digits and hats, bonus and timer digits, eggs and grain, ducks, farmer, big
    // duck: the kinds in the order they come, runs of one kind taken together.
    std::vector<std::string> kinds;
    // Trailing digits are cut off, so "digit7" becomes "digit" and "big_r1" becomes "big_r". Grain
    // is counted as egg because the two are mixed in the item list and would otherwise split into
    // many short runs.
    for (const Quad &q : Frame()) {
        std::string k = Name(q.e);
        while (!k.empty() && isdigit(k.back())) k.pop_back();
        if (k == "grain") k = "egg";
        if (kinds.empty() || kinds.back() != k) kinds.push_back(k);
    }
    // The first "digit" run is the score and the second, after the hats, is the bonus and timer.
    const std::vector<std::string> want = {"digit", "hat",      "digit", "egg",
                                           "duck",  "player_r", "big_r"};
    EXPECT_EQ(kinds, want);

    const std::vector<Quad> quads = Frame();
    // Bonus 1000 (digits 1 0 0) and timer 900.
    const std::vector<Quad> counters(quads.begin() + 6 + 5, quads.begin() + 6 + 5 + 6);
    const std::vector<Quad> want_counters = {
        {gltex_digit[1], 102, 227}, {gltex_digit[0], 107, 227}, {gltex_digit[0], 112, 227},
        {gltex_digit[9], 145, 227}, {gltex_digit[0], 150, 227}, {gltex_digit[0], 155, 227}};
    EXPECT_EQ(counters, want_counters);
    EXPECT_EQ(Only(quads, "duck").size(), 2u);  // layout 1 has two
    // The farmer stands at (60, 32) facing right; the big duck sits in its cage.
    EXPECT_EQ(Only(quads, "player_r"), (std::vector<Quad>{{gltex_player_r[0], 60, 32}}));
    EXPECT_EQ(Only(quads, "big"), (std::vector<Quad>{{gltex_big_duck_r1, 4, 204}}));
    EXPECT_TRUE(Only(quads, "lift").empty());  // layout 1 has no lift
}

TEST(Frame, ItemsVanishOnceTaken) {
    LayOut(0);
    StartLevel();
    std::vector<Quad> want;
    // The same walk as for the batch: items have to be drawn in the order of the item list, column
    // by column.
    for (int c = 0; c < 20; c++)
        for (int r = 0; r < 25; r++) {
            const char t = Layout1(c, r);
            if (t == 'o') want.push_back({gltex_egg, 8.0f * c, 8.0f * r + 7});
            if (t == '.') want.push_back({gltex_grain, 8.0f * c, 8.0f * r + 7});
        }
    const std::vector<Quad> frame = Frame();
    std::vector<Quad> items = Only(frame, "egg");
    EXPECT_EQ(items.size(), 12u);
    // Only matches a single prefix, so eggs and grain are collected again together to keep their
    // order relative to each other.
    items.clear();
    for (const Quad &q : frame)
        if (q.e == gltex_egg || q.e == gltex_grain) items.push_back(q);
    EXPECT_EQ(items, want);

    // Taken during play: gone from the next frame, with no rebuild of the batch.
    Do_InitTile(4, 2, 0);
    RemoveGrain(2, 2);
    // Column 4, row 2 is at x 32 and y 8 * 2 + 7 = 23; the grain in column 2 of the same row is at
    // x 16. Erasing from want keeps the others in order, so the remaining items must not be
    // reshuffled.
    std::erase(want, Quad{gltex_egg, 32, 23});
    std::erase(want, Quad{gltex_grain, 16, 23});
    items.clear();
    for (const Quad &q : Frame())
        if (q.e == gltex_egg || q.e == gltex_grain) items.push_back(q);
    EXPECT_EQ(items, want);
}

TEST(Frame, DucksEatingLeftAreDrawnEightUnitsLeft) {
    LayOut(0);
    StartLevel();
    num_ducks = 1;
    duck[0].x = 40, duck[0].y = 60;
    bool saw[10] = {};
    // The states are chosen so that DuckSprite returns each of its ten pictures at least once; saw
    // checks this at the end.
    struct {
        int mode, dir;
    } states[] = {{0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 4}, {1, 8},
                  {3, 1}, {4, 1}, {5, 1}, {3, 2}, {4, 2}, {5, 2}};
    for (const auto &s : states) {
        duck[0].mode = s.mode;
        duck[0].dir = s.dir;
        const int f = DuckSprite(0);
        saw[f] = true;
        SCOPED_TRACE("frame " + std::to_string(f));
        // Pictures 8 and 9 are drawn at x - 8, here 32 instead of 40. The frame number comes from
        // DuckSprite itself, so this test fixes the drawn entry and its position, not which state
        // gives which picture.
        const float x = f == 8 || f == 9 ? 32 : 40;
        EXPECT_EQ(Only(Frame(), "duck"), (std::vector<Quad>{{gltex_duck[f], x, 60}}));
    }
    for (int f = 0; f < 10; f++) EXPECT_TRUE(saw[f]) << "frame " << f << " never drawn";
}

TEST(Frame, FarmerPicture) {
    LayOut(0);
    StartLevel();
    // Walking and jumping take the step from x, climbing takes it from y. The jump at x 58, y 40
    // tells them apart: (58 >> 1) & 3 is 1, while y would give 0. Without movement the picture is
    // number 0, whatever the position.
    struct {
        int face, mode, x, y, mx, my;
        GlTexture **table;
        int index;
    } cases[] = {
        {1, MODE_WALK, 60, 32, 1, 0, gltex_player_r, 2},  // (60 >> 1) & 3
        {1, MODE_WALK, 62, 32, 1, 0, gltex_player_r, 3},
        {1, MODE_WALK, 62, 32, 0, 0, gltex_player_r, 0},  // not moving: standing
        {-1, MODE_WALK, 58, 32, -1, 0, gltex_player_l, 1},
        {-1, MODE_JUMP, 58, 40, -1, 1, gltex_player_l, 1},
        {0, MODE_LADDER, 60, 34, 0, 1, gltex_player_up, 1},  // (34 >> 1) & 3
        {0, MODE_LADDER, 60, 38, 0, -1, gltex_player_up, 3},
        {0, MODE_LADDER, 60, 38, 0, 0, gltex_player_up, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::to_string(k.face) + " " + std::to_string(k.x) + "," +
                     std::to_string(k.y));
        player_face = k.face, player_mode = k.mode, player_x = k.x, player_y = k.y;
        move_x = k.mx, move_y = k.my;
        const std::vector<Quad> quads = Frame();
        // The prefix covers the right, left and climbing pictures, so an extra or wrongly turned
        // farmer shows up as a mismatch.
        std::vector<Quad> farmer = Only(quads, "player_");
        EXPECT_EQ(farmer, (std::vector<Quad>{{k.table[k.index], float(k.x), float(k.y)}}));
    }
}

TEST(Frame, LiftsAndBigDuck) {
    LayOut(2);  // layout 3 has a lift
    StartLevel();
    ASSERT_NE(have_lift, 0);
    // One lift_x serves both platforms, which differ only in height.
    EXPECT_EQ(Only(Frame(), "lift"),
              (std::vector<Quad>{{gltex_lift, float(lift_x), 8}, {gltex_lift, float(lift_x), 90}}));
    struct {
        int dir, frame;
        const GlTexture *e;
    } cases[] = {{0, 0, gltex_big_duck_r1},
                 {0, 1, gltex_big_duck_r2},
                 {1, 0, gltex_big_duck_l1},
                 {1, 1, gltex_big_duck_l2}};
    // The picture depends on direction and wing frame but not on whether the big duck is free, and
    // in both cases it must be the last quad of the frame.
    for (int free = 0; free < 2; free++)
        for (const auto &k : cases) {
            have_big_duck = free;
            big_duck_dir = k.dir, big_duck_frame = k.frame;
            big_duck_x = 50, big_duck_y = 150;
            const std::vector<Quad> quads = Frame();
            ASSERT_FALSE(quads.empty());
            EXPECT_EQ(quads.back(), (Quad{k.e, 50, 150})) << "free " << free;
        }
}

}  // namespace
