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

// player_face: which way he looks.
enum {
    FACE_LEFT = -1,
    FACE_UP = 0,  // on a ladder, seen from behind
    FACE_RIGHT = 1,
};

// ---------------------------------------------------------------------------------------------
// The ducks and the big duck.

struct DuckState {
    uint8_t x, y;          // picture corner in units
    uint8_t tilex, tiley;  // the tile it stands in; it walks on row tiley - 1
    int32_t mode;          // 0 on its tile, 1 half-way, 2..5 eating
    int32_t dir;           // 1 left, 2 right, 4 up, 8 down
};

// DuckState::dir: one bit per way, so that a set of possible ways is a mask.
enum : int32_t {
    DIR_LEFT = 1,
    DIR_RIGHT = 2,
    DIR_UP = 4,
    DIR_DOWN = 8,
};

// DuckState::mode. An eating duck stands still from DUCK_FOUND_GRAIN to DUCK_EATING_LAST; the
// grain vanishes in the DUCK_EATING step.
enum : int32_t {
    DUCK_ON_TILE = 0,
    DUCK_HALF_WAY = 1,
    DUCK_FOUND_GRAIN = 2,
    DUCK_EATING = 3,
    DUCK_EATING_LAST = 5,
};

// big_duck_dir.
enum {
    BIG_DUCK_RIGHT = 0,
    BIG_DUCK_LEFT = 1,
};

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

// `buttons` and `cheat` (the level-skip request) are all the core reads from outside.

// ---------------------------------------------------------------------------------------------
// The game state: every global the rules read or write, listed once. The declarations below, the
// definitions, the state digest and the snapshots are all made from this list, so a global added
// here cannot be forgotten by any of them, and one that is not here is not game state. The
// synthesiser's mixer state belongs to the audio thread and is not in it.
//
// X(type, name, array dimensions or nothing)
#define COOPWELL_STATE(X)                                                                    \
    X(uint8_t, levelmap, [MAP_WIDTH * MAP_HEIGHT])                                           \
    /* Players. */                                                                           \
    X(PlayerData, all_player_data, [4])                                                      \
    X(uint8_t, level, [4]) /* each player's level number while not in play (wraps at 256) */ \
    X(int, current_player, )                                                                 \
    X(int, num_players, )                                                                    \
    X(int, active_players, )                                                                 \
    X(int, current_level, )                                                                  \
    X(uint8_t, bonus, [4])       /* tens of points, three digits; bonus[3] is always 0 */    \
    X(uint8_t, timer_ticks, [3]) /* hundreds first */                                        \
    X(int, zero_bonus, )                                                                     \
    X(int, bonus_hold, )                                                                     \
    X(int, extra_life, )                                                                     \
    X(int, eggs_left, )                                                                      \
    X(int, is_dead, )                                                                        \
    X(int, cheat, ) /* the level-skip request, set by the input layer */                     \
    /* The farmer. */                                                                        \
    X(int, player_x, )                                                                       \
    X(int, player_y, )                                                                       \
    X(int, player_tilex, )                                                                   \
    X(int, player_tiley, )                                                                   \
    X(int, player_partial_x, )                                                               \
    X(int, player_partial_y, )                                                               \
    X(int, move_x, )                                                                         \
    X(int, move_y, )                                                                         \
    X(int, player_mode, ) /* MODE_ */                                                        \
    X(int, player_face, ) /* FACE_ */                                                        \
    X(int, player_fall, )                                                                    \
    X(int, player_slide, )                                                                   \
    /* The lift shaft and its two platforms. */                                              \
    X(int, have_lift, )                                                                      \
    X(int, lift_x, )                                                                         \
    X(int, lift_y, [2])                                                                      \
    X(int, current_lift, )                                                                   \
    /* The ducks. */                                                                         \
    X(DuckState, duck, [5])                                                                  \
    X(int, num_ducks, )                                                                      \
    X(int, current_duck, )                                                                   \
    X(int, duck_speed, )                                                                     \
    X(int, duck_timer, )                                                                     \
    X(uint32_t, rand_high, )                                                                 \
    X(uint8_t, rand_low, )                                                                   \
    /* The big duck. */                                                                      \
    X(int, have_big_duck, ) /* nonzero once it is out of its cage */                         \
    X(int, big_duck_x, )                                                                     \
    X(int, big_duck_y, )                                                                     \
    X(int, big_duck_dx, )                                                                    \
    X(int, big_duck_dy, )                                                                    \
    X(int, big_duck_dir, )   /* BIG_DUCK_ */                                                 \
    X(int, big_duck_frame, ) /* wing position, 0 or 1 */                                     \
    /* Input: the input layer owns `buttons`; the core only reads it. */                     \
    X(uint8_t, buttons, )                                                                    \
    /* Bits the core has acted on and that a latching input layer must release. */           \
    X(uint8_t, button_ack, )

#define COOPWELL_DECLARE(type, name, dims) extern type name dims;
COOPWELL_STATE(COOPWELL_DECLARE)
#undef COOPWELL_DECLARE

// The whole game state as bytes, for going back to an earlier moment (a search, a rewind, a
// test). The caller owns the storage; the core allocates nothing.
#define COOPWELL_SIZE(type, name, dims) +sizeof(type dims)
constexpr unsigned GAME_STATE_SIZE = 0 COOPWELL_STATE(COOPWELL_SIZE);
#undef COOPWELL_SIZE
struct GameSnapshot {
    uint8_t bytes[GAME_STATE_SIZE];
};
void SaveGameState(GameSnapshot *s);
void RestoreGameState(const GameSnapshot *s);

// Calls visit(name, index, value) for every value of the game state in the list's order:
// arrays element by element (index from 0; -1 for a plain variable), records field by field
// ("all_player_data.lives"), each value widened to int64_t.
void VisitGameState(void (*visit)(void *context, const char *name, int index, int64_t value),
                    void *context);
// A 64-bit FNV-1a digest of the game state: every value in VisitGameState's order as four
// little-endian bytes, so it depends neither on structure padding nor on the build. Two runs
// with the same inputs end with the same digest.
uint64_t StateDigest();

// The rules' revision. Bump it with any change to a rule that changes how a game goes: recordings
// made before are then refused instead of diverging. (The golden digests of the replay tests
// change with any such rule.)
constexpr uint32_t RULES_REVISION = 2;
// A 64-bit fingerprint of the rules: RULES_REVISION, GAME_STATE_SIZE, the state list's names
// and positions (VisitGameState) and the eight layouts. Recordings and saved games carry it, so
// that one made under other rules is refused. Computed afresh at every call.
uint64_t RulesFingerprint();

// Player p's score (0..3), as the number the score line shows.
long PlayerScore(int p);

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
void PollKeys();          // the frame's input into buttons and cheat; never waits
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

// How a frame ended. The core has already dealt with it (the next life or the next level is laid
// out, an abandoned game started again) and the next GameFrame simply runs, except after
// FRAME_GAME_OVER: the finished game is left as it ended (its scores, its last picture) and the
// caller starts the next one with NewGame before the next frame.
enum FrameEnd {
    FRAME_ON = 0,      // nothing happened: the next frame of the same life
    FRAME_RESTART,     // BTN_RESTART: the game was abandoned and a new one started
    FRAME_LIFE_LOST,   // a life was lost; the next one (this or another player's) is laid out
    FRAME_GAME_OVER,   // the last life was lost; the game stays over until NewGame
    FRAME_LEVEL_DONE,  // every egg taken, or a level skip: the bonus is paid, the next level laid
};

// The most players a game can have: the player records and the turn order are built for four.
constexpr int MAX_PLAYERS = 4;

// A new game of `players` players (1..MAX_PLAYERS), laid out up to its first frame: every value
// of the state list is first set back to what it is when the program starts, so every game starts
// from the same state. The players take turns one life at a time, player 1 first; the game is
// over when every one of them is out.
void NewGame(int players = 1);
// Exactly one frame: PollKeys, the moves, RenderFrame, then the transition the frame ends with.
// A host that drives the loop from outside (one call per timer tick) calls NewGame once and then
// this; its PollKeys must then only collect input.
FrameEnd GameFrame();
// GameFrame's two halves, for a caller that looks at the frame's end before it is dealt with
// (a search that stops at a lost life): PlayFrame runs the frame and says how it ends; EndFrame
// carries that out and returns it, FRAME_LIFE_LOST turned into FRAME_GAME_OVER when it was the
// last life.
FrameEnd PlayFrame();
FrameEnd EndFrame(FrameEnd end);
void start_game(int players = 1);

// What a frame read from the input layer: the values PollKeys left in `buttons`, `cheat` and
// `button_ack`. PlayFrame keeps the last frame's in `frame_input`; it is not game state (a
// snapshot taken between frames does not need it), only a note for whoever rebuilds frames.
struct FrameInput {
    uint8_t buttons = 0;
    uint8_t button_ack = 0;
    int cheat = 0;
    bool operator==(const FrameInput &) const = default;
};
extern FrameInput frame_input;
// Runs one GameFrame again with `input` in place of PollKeys, to rebuild a state from an earlier
// snapshot (a rewind): nothing is read, drawn (RenderFrame, RenderBackground and `raster` are
// left out) or sounded. The rules are the same, so the state it leaves is the one the frame
// left when it was played.
FrameEnd QuietFrame(const FrameInput &input);
// True while QuietFrame runs.
extern bool quiet_frame;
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

extern const uint8_t level1[], level2[], level3[], level4[], level5[], level6[], level7[], level8[];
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
// For tests only: the mixer back to its state at program start, with no start pending.
void synth_reset();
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
