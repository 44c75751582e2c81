// The game's globals, the map accessors and the game loop: games, levels, lives and frames.
#include "coopwell.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define COOPWELL_DEFINE(type, name, dims) type name dims;
COOPWELL_STATE(COOPWELL_DEFINE)
#undef COOPWELL_DEFINE

void internal_error(const char *what) {
    std::fprintf(stderr, "coopwell: internal error: %s\n", what);
    std::abort();
}

int Do_ReadMap(int x, int y) {
    unsigned ux = static_cast<uint8_t>(x);
    unsigned uy = static_cast<uint8_t>(y);
    if (uy >= MAP_HEIGHT || ux >= MAP_WIDTH) return 0;
    return levelmap[ux + MAP_WIDTH * uy];
}

void Do_InitTile(int x, int y, int value) {
    // Callers only pass tiles on the map; catch a stray one in debug builds before it writes
    // past the map.
    assert(x >= 0 && x < MAP_WIDTH && y >= 0 && y < MAP_HEIGHT);
    uint8_t &tile = levelmap[x + MAP_WIDTH * y];
    int old = tile;
    tile = static_cast<uint8_t>(value);
    if (raster) {
        if (old) raster->DrawTile(x, y, old);
        if (value) raster->DrawTile(x, y, value);
    }
}

// ---------------------------------------------------------------------------------------------
// Players.

void SavePlayerState() {
    level[current_player] = static_cast<uint8_t>(current_level);
    std::memcpy(all_player_data[current_player].saved_bonus, bonus, 4);
}

void RestorePlayerState() {
    current_level = level[current_player];
    std::memcpy(bonus, all_player_data[current_player].saved_bonus, 4);
}

void ResetPlayer() {
    PlayerData &p = all_player_data[current_player];
    int thousands = current_level + 1;
    p.saved_bonus[0] = static_cast<uint8_t>(thousands > 9 ? 9 : thousands);
    p.saved_bonus[1] = p.saved_bonus[2] = p.saved_bonus[3] = 0;
    std::memset(p.egg_taken, 0, sizeof p.egg_taken);
    std::memset(p.grain_taken, 0, sizeof p.grain_taken);
}

void start_game(int players) {
    // The turn order is built for four; anything outside 1..4 is a caller's fault.
    if (players < 1 || players > MAX_PLAYERS) internal_error("start_game: players outside 1..4");
    active_players = players;
    num_players = players;
    current_level = 0;
    zero_bonus = 0;
    for (int i = 3; i >= 0; i--) {
        current_player = i;
        all_player_data[i].lives = 5;
        level[i] = 0;
        std::memset(all_player_data[i].score, 0, sizeof all_player_data[i].score);
        ResetPlayer();
    }
    RestorePlayerState();
}

void SetupLevel() {
    have_big_duck = current_level > 7 ? 1 : 0;
    duck_timer = 0;
    current_duck = 0;
    duck_speed = current_level > 31 ? 5 : 8;
    extra_life = 0;
    is_dead = 0;
    bonus_hold = 0;
    // The ducks' random sequence starts afresh at every level start and every life.
    rand_high = 0x767676;
    rand_low = 0x76;
}

void StartLevel() {
    if (have_lift) {
        lift_y[0] = 8;
        lift_y[1] = 90;
        current_lift = 0;
        if (raster) {
            raster->DrawLift(lift_x, lift_y[0]);
            raster->DrawLift(lift_x, lift_y[1]);
        }
    }

    big_duck_x = 4;
    big_duck_y = 204;
    big_duck_dx = 0;
    big_duck_dy = 0;
    big_duck_frame = 0;
    big_duck_dir = 0;
    if (raster) raster->DrawBigDuck();

    int band = current_level >> 3;
    if (band == 1) num_ducks = 0;
    if (current_level > 23) num_ducks = 5;

    for (int i = 0; i < num_ducks && i < 5; i++) {
        DuckState &d = duck[i];
        d.x = static_cast<uint8_t>(8 * d.tilex);
        d.y = static_cast<uint8_t>(8 * d.tiley + 20);
        d.mode = 0;
        d.dir = 2;
        if (raster) raster->DrawDuck(i);
    }

    // Foot point (63, 16): on the wall of row 1, which every layout has under him there.
    player_x = 60;
    player_y = 32;
    if (raster) raster->DrawPlayer();
    player_tilex = 7;
    player_tiley = 2;
    player_partial_x = 7;
    player_partial_y = 0;
    player_mode = MODE_WALK;
    player_face = 1;

    // A latching input layer releases every button at the start of a life.
    button_ack = 0x1F;
    DrawLastLife();
}

void PlayTune() {}

void DrawLastLife() {
    if (raster) raster->DrawLife(all_player_data[current_player].lives);
}

void MaybeAddExtraLife() {
    if (!extra_life) return;
    extra_life = 0;
    DrawLastLife();  // before the count grows, so the marks keep showing the spare lives
    all_player_data[current_player].lives++;
}

// ---------------------------------------------------------------------------------------------
// The loop.

// Returns 1 when the game is over.
static int LoseLife() {
    SavePlayerState();
    PlayTune();
    if (--all_player_data[current_player].lives == 0) {
        if (--active_players == 0) return 1;
    }
    int p = current_player;
    do {
        p = (p + 1) & 3;
    } while (p >= num_players || all_player_data[p].lives == 0);
    current_player = p;
    RestorePlayerState();
    return 0;
}

static void FinishLevel() {
    // The remaining bonus becomes score, 10 points at a time; no frame passes meanwhile.
    while (!zero_bonus) {
        AddScore(6, 1);
        ReduceBonus();
        MaybeAddExtraLife();
    }
    cheat = 0;
    zero_bonus = 0;
    current_level++;
    SavePlayerState();
    ResetPlayer();
    RestorePlayerState();
}

// Step 2 of the loop: a level start, also the restart of a level after a lost life.
static void BeginLevel() {
    SetupLevel();
    if (raster) raster->ClearScreen();
    LoadLevel();
    StartLevel();
}

void NewGame(int players) {
    // Every game starts from the state a fresh process starts from, whatever the last game left
    // behind (unused duck slots, the lift, the farmer's fall): a game is the same game whether it
    // is the first or the tenth, and a recording of it verifies on its own.
    static const GameSnapshot fresh{};
    RestoreGameState(&fresh);
    start_game(players);
    BeginLevel();
}

// The one place that says what a frame is and in which order its parts run.
FrameInput frame_input;
bool quiet_frame;

FrameEnd PlayFrame() {
    if (!quiet_frame) PollKeys();
    frame_input = FrameInput{buttons, button_ack, cheat};
    MovePlayer();
    MakeSound();
    MoveLift();
    MoveDucks();
    MaybeAddExtraLife();
    CollisionDetect();
    if (!quiet_frame) RenderFrame();

    // The first of these that holds decides.
    if (buttons & BTN_RESTART) return FRAME_RESTART;
    if (is_dead || player_y <= 16) return FRAME_LIFE_LOST;
    if (eggs_left == 0 || cheat) return FRAME_LEVEL_DONE;
    return FRAME_ON;
}

FrameEnd EndFrame(FrameEnd end) {
    switch (end) {
        case FRAME_ON:
            break;
        case FRAME_RESTART:
            // An abandoned game starts again with the same players.
            NewGame(num_players);
            break;
        case FRAME_GAME_OVER:
            // The finished game stays as it ended, for whoever runs the games to look at.
            break;
        case FRAME_LIFE_LOST:
            if (LoseLife()) return FRAME_GAME_OVER;
            BeginLevel();
            break;
        case FRAME_LEVEL_DONE:
            FinishLevel();
            BeginLevel();
            break;
    }
    return end;
}

FrameEnd GameFrame() {
    return EndFrame(PlayFrame());
}

FrameEnd QuietFrame(const FrameInput &input) {
    const RasterOps *drawing = raster;
    raster = nullptr;
    quiet_frame = true;
    buttons = input.buttons;
    button_ack = input.button_ack;
    cheat = input.cheat;
    const FrameEnd end = GameFrame();
    quiet_frame = false;
    raster = drawing;
    return end;
}

// ---------------------------------------------------------------------------------------------
// The game state as a whole.

void SaveGameState(GameSnapshot *s) {
    uint8_t *at = s->bytes;
#define COOPWELL_SAVE(type, name, dims)        \
    std::memcpy(at, &name, sizeof(type dims)); \
    at += sizeof(type dims);
    COOPWELL_STATE(COOPWELL_SAVE)
#undef COOPWELL_SAVE
}

void RestoreGameState(const GameSnapshot *s) {
    const uint8_t *at = s->bytes;
#define COOPWELL_RESTORE(type, name, dims)     \
    std::memcpy(&name, at, sizeof(type dims)); \
    at += sizeof(type dims);
    COOPWELL_STATE(COOPWELL_RESTORE)
#undef COOPWELL_RESTORE
}

namespace {

using Visit = void (*)(void *, const char *, int, int64_t);

// Every field of a record.
template <size_t N>
void VisitField(Visit v, void *c, const char *name, int index, const uint8_t (&values)[N]) {
    for (size_t i = 0; i < N; i++) v(c, name, static_cast<int>(N * index + i), values[i]);
}

void VisitValue(Visit v, void *c, const char *, int index, const PlayerData &p) {
    VisitField(v, c, "all_player_data.score", index, p.score);
    VisitField(v, c, "all_player_data.saved_bonus", index, p.saved_bonus);
    VisitField(v, c, "all_player_data.egg_taken", index, p.egg_taken);
    VisitField(v, c, "all_player_data.grain_taken", index, p.grain_taken);
    v(c, "all_player_data.lives", index, p.lives);
    static_assert(sizeof(PlayerData) == 8 + 4 + 16 + 16 + 4, "a PlayerData field is not visited");
}

void VisitValue(Visit v, void *c, const char *, int index, const DuckState &d) {
    v(c, "duck.x", index, d.x);
    v(c, "duck.y", index, d.y);
    v(c, "duck.tilex", index, d.tilex);
    v(c, "duck.tiley", index, d.tiley);
    v(c, "duck.mode", index, d.mode);
    v(c, "duck.dir", index, d.dir);
    static_assert(sizeof(DuckState) == 4 + 4 + 4, "a DuckState field is not visited");
}

// One value, or every element of an array (records above).
template <typename T>
void VisitValue(Visit v, void *c, const char *name, int index, const T &value) {
    v(c, name, index, static_cast<int64_t>(value));
}

template <typename T, size_t N>
void VisitValue(Visit v, void *c, const char *name, int, const T (&values)[N]) {
    for (size_t i = 0; i < N; i++) VisitValue(v, c, name, static_cast<int>(i), values[i]);
}

}  // namespace

void VisitGameState(Visit visit, void *context) {
#define COOPWELL_VISIT(type, name, dims) VisitValue(visit, context, #name, -1, name);
    COOPWELL_STATE(COOPWELL_VISIT)
#undef COOPWELL_VISIT
}

uint64_t StateDigest() {
    uint64_t h = 0xcbf29ce484222325ull;
    VisitGameState(
        [](void *c, const char *, int, int64_t value) {
            uint64_t &hash = *static_cast<uint64_t *>(c);
            const uint32_t v = static_cast<uint32_t>(value);
            for (int b = 0; b < 4; b++) {
                hash ^= (v >> (8 * b)) & 0xFF;
                hash *= 0x100000001b3ull;
            }
        },
        &h);
    return h;
}

// ---------------------------------------------------------------------------------------------
// The rules' fingerprint and the scores, for what keeps games outside the core.

namespace {

struct Fnv {
    uint64_t h = 0xcbf29ce484222325ull;
    void bytes(const void *p, size_t n) {
        for (size_t i = 0; i < n; i++) {
            h ^= static_cast<const uint8_t *>(p)[i];
            h *= 0x100000001b3ull;
        }
    }
    void number(uint64_t v) {
        uint8_t b[8];
        for (int i = 0; i < 8; i++) b[i] = uint8_t(v >> (8 * i));
        bytes(b, 8);
    }
};

// The length of a layout record: five counts, then the runs, ladders, lift column, eggs, grain
// and duck starts they announce.
size_t LayoutSize(const uint8_t *p) {
    return 5 + 3 * size_t(p[0]) + 3 * size_t(p[1]) + (p[2] ? 1 : 0) + 24 + 2 * size_t(p[3]) + 10;
}

}  // namespace

uint64_t RulesFingerprint() {
    Fnv f;
    f.number(RULES_REVISION);
    f.number(GAME_STATE_SIZE);
    VisitGameState(
        [](void *context, const char *name, int index, int64_t) {
            Fnv *g = static_cast<Fnv *>(context);
            g->bytes(name, std::strlen(name) + 1);
            g->number(uint64_t(int64_t(index)));
        },
        &f);
    for (const uint8_t *layout : levels) f.bytes(layout, LayoutSize(layout));
    return f.h;
}

long PlayerScore(int p) {
    long v = 0;
    for (uint8_t d : all_player_data[p & 3].score) v = v * 10 + d;
    return v;
}
