// The game core: every global, type and function the rules share, and the contract between the
// core and a front-end. Every front-end includes this header and nothing else from core/.
//
// The core is plain globals and free functions. It allocates nothing, never waits and is
// deterministic: the same button bytes, frame by frame, give the same game. The front-end is
// chosen at link time: it supplies main, PollKeys, RenderFrame, RenderBackground and `raster`.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// The tile map: 20 columns x 25 rows, tile (x, y) at levelmap[x + 20 * y], row 0 at the bottom.
// Playfield units are 8 per tile, x to the right, y upward.

enum : uint8_t {
    TILE_WALL = 1,
    TILE_LADDER = 2,
    TILE_EGG = 4,
    TILE_GRAIN = 8,
};

constexpr int MAP_WIDTH = 20;
constexpr int MAP_HEIGHT = 25;

extern uint8_t levelmap[MAP_WIDTH * MAP_HEIGHT];

// Reads tile (x, y); both are cut to 8 bits first, so -1 reads as 255 and anything off the map
// reads as empty. No caller needs an edge test of its own.
int Do_ReadMap(int x, int y);
// Stores a tile and, when a drawing table is published, toggles the old picture away and the
// new one in. The only way the core changes a tile once a level is laid.
void Do_InitTile(int x, int y, int value);

// ---------------------------------------------------------------------------------------------
// Players. The records and the turn order are built for four; a game has one.

struct PlayerData {
    uint8_t score[8];        // decimal digits, most significant first
    uint8_t saved_bonus[4];  // bonus digits while not in play / prepared for the next level
    uint8_t egg_taken[16];   // nonzero once taken on the current level (12..15 unused)
    uint8_t grain_taken[16];
    int32_t lives;
};

extern PlayerData all_player_data[4];
extern uint8_t level[4];  // each player's level number while not in play (wraps at 256)
extern int current_player;
extern int num_players;
extern int active_players;
extern int current_level;
extern uint8_t bonus[4];        // tens of points, three digits; bonus[3] is always 0
extern uint8_t timer_ticks[3];  // hundreds first
extern int zero_bonus;
extern int bonus_hold;
extern int extra_life;
extern int eggs_left;
extern int is_dead;
extern int cheat;

// ---------------------------------------------------------------------------------------------
// The farmer. Two position forms, always in step:
//   player_x = 8 * player_tilex + player_partial_x - 3
//   player_y = 8 * player_tiley + player_partial_y + 16

enum {
    MODE_WALK = 0,
    MODE_LADDER = 1,
    MODE_JUMP = 2,
    MODE_FALL = 3,
    MODE_LIFT = 4,
};

extern int player_x, player_y;
extern int player_tilex, player_tiley;
extern int player_partial_x, player_partial_y;
extern int move_x, move_y;
extern int player_mode;
extern int player_face;  // 1 right, -1 left, 0 on a ladder
extern int player_fall;
extern int player_slide;

// The lift shaft and its two platforms.
extern int have_lift;
extern int lift_x;
extern int lift_y[2];
extern int current_lift;

// ---------------------------------------------------------------------------------------------
// The ducks and the big duck.

struct DuckState {
    uint8_t x, y;          // picture corner in units
    uint8_t tilex, tiley;  // the tile it stands in; it walks on row tiley - 1
    int32_t mode;          // 0 on its tile, 1 half-way, 2..5 eating
    int32_t dir;           // 1 left, 2 right, 4 up, 8 down
};

extern DuckState duck[5];
extern int num_ducks;
extern int current_duck;
extern int duck_speed;
extern int duck_timer;
extern uint32_t rand_high;
extern uint8_t rand_low;

extern int have_big_duck;  // nonzero once it is out of its cage
extern int big_duck_x, big_duck_y;
extern int big_duck_dx, big_duck_dy;
extern int big_duck_dir;    // 0 facing right, 1 facing left
extern int big_duck_frame;  // wing position, 0 or 1

// ---------------------------------------------------------------------------------------------
// Input. The input layer owns `buttons` and `cheat`; the core only reads them.

enum : uint8_t {
    BTN_RIGHT = 0x01,
    BTN_LEFT = 0x02,
    BTN_DOWN = 0x04,
    BTN_UP = 0x08,
    BTN_JUMP = 0x10,
    BTN_RESTART = 0x80,
};

extern uint8_t buttons;
// Bits the core has acted on and that a latching input layer must release.
extern uint8_t button_ack;

// ---------------------------------------------------------------------------------------------
// The front-end contract.

// Incremental drawing callbacks. Every one but ClearScreen toggles (exclusive-or), so drawing the
// same picture twice restores what was there; the core brackets every change with a pair.
struct RasterOps {
    void (*ErasePlayer)();
    void (*DrawPlayer)();
    void (*DrawTimer)(int digit);
    void (*DrawBonus)(int digit);
    void (*DrawScore)(int digit, int old_value, int new_value);
    void (*DrawTile)(int x, int y, int value);
    void (*DrawBigDuck)();
    void (*DrawDuck)(int i);
    void (*DrawLife)(int n);
    void (*DrawLift)(int x, int y);
    void (*ClearScreen)();
};

// Supplied by the front-end: null unless it draws through callbacks.
extern const RasterOps *raster;

// Supplied by the front-end.
void PollKeys();          // input and the 30 ms pace; ends the process on a quit key
void RenderFrame();       // last call of every frame
void RenderBackground();  // after a level is laid out, before anything moving is placed

// Offered to the front-end: frame number 0..9 of live duck i (walk right x2, walk left x2,
// climb x2, eat right x2, eat left x2).
int DuckSprite(int i);
// Offered to the front-end: the farmer's walking or climbing step 0..3 (stand, step, stand,
// other step), forced to 0 while he does not move along the axis of his mode.
int PlayerStep();

// ---------------------------------------------------------------------------------------------
// The game loop, players and lives.

[[noreturn]] void run_game();
void start_game();
void SetupLevel();
void StartLevel();
void SavePlayerState();
void ResetPlayer();
void RestorePlayerState();
void PlayTune();
void MaybeAddExtraLife();
void DrawLastLife();

// ---------------------------------------------------------------------------------------------
// Levels.

extern const uint8_t level1[], level2[], level3[], level4[], level5[], level6[], level7[],
    level8[];
extern const uint8_t *const levels[8];

void LoadLevel();
void RemoveGrain(int x, int y);

// ---------------------------------------------------------------------------------------------
// Scoring, bonus and timer.

void AddScore(int digit, int amount);
void ScoreChange(int digit, int old_value, int new_value);
void ReduceBonus();
// One step of the level timer (run by MoveDucks every eighth frame). Reaching 000 costs a life.
void TimerStep();

// ---------------------------------------------------------------------------------------------
// The farmer's movement and the lifts.

void MovePlayer();
int MoveSideways();
void PlayerGrabLadder(int vertical);
void AnimatePlayer();
void StartPlayerJump();
void PlayerJump();
void PlayerHitLift();
void MoveLift();

// ---------------------------------------------------------------------------------------------
// The ducks.

void MoveDucks();
void CollisionDetect();
void FrobRandom();
int popcount(int v);

// ---------------------------------------------------------------------------------------------
// Sound effects and the two-voice synthesiser (channel 0 noise, channel 1 tone).

void MakeSound();
void beep(int pitch);
void squidge(int kind);

constexpr int MIX_SAMPLES = 512;
extern const int period_lookup[256];
extern int16_t next_buffer[MIX_SAMPLES];

// Game thread: hands one start request per channel to the mixer, atomically.
void sound_start(int n, int channel);
// Audio thread: renders the next 512 samples into next_buffer. Lock-free, allocation-free.
void mix_buffer();
int get_noise();

// The mixer's per-channel state, owned by the audio thread; exposed for tests only.
extern int tone_period[2];
extern int tone_cycles[2];
extern int tone_level[2];
extern int tone_pos[2];
extern int tone_len[2];
extern int seed;

// ---------------------------------------------------------------------------------------------
// A value outside its defined set in the core's state: report and abort.
[[noreturn]] void internal_error(const char *what);
