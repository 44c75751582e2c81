// The game's globals, the map accessors and the game loop: games, levels, lives and frames.
#include "coopwell.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

uint8_t levelmap[MAP_WIDTH * MAP_HEIGHT];

PlayerData all_player_data[4];
uint8_t level[4];
int current_player;
int num_players;
int active_players;
int current_level;
uint8_t bonus[4];
uint8_t timer_ticks[3];
int zero_bonus;
int bonus_hold;
int extra_life;
int eggs_left;
int is_dead;
int cheat;

int player_x, player_y;
int player_tilex, player_tiley;
int player_partial_x, player_partial_y;
int move_x, move_y;
int player_mode;
int player_face;
int player_fall;
int player_slide;

int have_lift;
int lift_x;
int lift_y[2];
int current_lift;

DuckState duck[5];
int num_ducks;
int current_duck;
int duck_speed;
int duck_timer;
uint32_t rand_high;
uint8_t rand_low;

int have_big_duck;
int big_duck_x, big_duck_y;
int big_duck_dx, big_duck_dy;
int big_duck_dir;
int big_duck_frame;

uint8_t buttons;
uint8_t button_ack;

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

void start_game() {
    active_players = 1;
    num_players = 1;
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

void run_game() {
    for (;;) {
        start_game();
        for (int game_over = 0; !game_over;) {
            SetupLevel();
            if (raster) raster->ClearScreen();
            LoadLevel();
            StartLevel();
            for (;;) {
                PollKeys();
                MovePlayer();
                MakeSound();
                MoveLift();
                MoveDucks();
                MaybeAddExtraLife();
                CollisionDetect();
                RenderFrame();

                if (buttons & BTN_RESTART) {
                    game_over = 1;
                    break;
                }
                if (is_dead || player_y <= 16) {
                    game_over = LoseLife();
                    break;
                }
                if (eggs_left == 0 || cheat) {
                    FinishLevel();
                    break;
                }
            }
        }
    }
}
