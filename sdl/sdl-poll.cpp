// The input layer's program-facing half: the joystick set-up that SDL_main runs, the session's
// host for a window, and the per-frame PollKeys that the game loop calls. Tests link the rest of
// the layer without this file and bring their own PollKeys; every program calls init_input,
// which pulls PollKeys in.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "board.h"
#include "coopwell.h"
#include "replay.h"
#include "sdl_layer.h"
#include "session.h"
#include "slot_store.h"
#include "sprites.h"

void init_input() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) {
        std::printf("SDL_INIT_JOYSTICK failed\n");
        std::fflush(stdout);
        return;
    }
    if (SDL_NumJoysticks() == 0) {
        std::printf("No joystick found\n");
        std::fflush(stdout);
        return;
    }
    SDL_JoystickEventState(SDL_ENABLE);
    joystick = SDL_JoystickOpen(0);
}

namespace {

// The table as the held pictures show it (sprites.h), the last game's entries marked.
void show_table(const ScoreBoard &board, bool marks) {
    const auto &entries = board.table().entries;
    held_score_count = 0;
    for (size_t i = 0; i < entries.size() && i < size_t(HELD_SCORES_MAX); i++) {
        const scores::Entry &e = entries[i];
        held_scores[held_score_count++] = HeldScore{
            e.score, e.level, e.player, e.players, e.assisted, marks && board.is_marked(i)};
    }
}

void say(ScoreBoard &board) {
    for (const std::string &m : board.take_messages())
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, m.c_str());
}

class WindowHost : public SessionHost {
public:
    explicit WindowHost(ScoreBoard &board) : board_(board) {}

    void read_input(Controls &controls) override { collect_input(controls); }

    void wait(int64_t deadline) override {
        if (deadline == NO_DEADLINE) {
            wait_event_until(NO_DEADLINE);
        } else {
            sleep_until(deadline);
        }
    }

    void show(Showing screen) override {
        const int held = screen != Showing::PLAYING;
        paused = held;
        held_banner = screen == Showing::HAND_OVER   ? HELD_TURN
                      : screen == Showing::GAME_OVER ? HELD_OVER
                                                     : HELD_PAUSED;
        // The new entries are marked at the game's end only.
        show_table(board_, screen == Showing::GAME_OVER);
        RepaintWindow(held);
    }

    // The finished game goes into the table, which is then shown over its last picture.
    bool game_over(const FinishedGame &game) override {
        board_.offer(game);
        say(board_);
        return true;
    }

    // Acts on what the keys and the window asked for: a switch to or from full screen, and
    // showing the picture again where the window lost it.
    void attend(Showing screen) override {
        if (fullscreen_requested) {
            fullscreen_requested = 0;
            toggle_fullscreen();
            repaint_requested = 1;
        }
        if (repaint_requested) {
            repaint_requested = 0;
            RepaintWindow(screen != Showing::PLAYING);
        }
        // One picture for each press, however many came together.
        for (; screenshot_requested > 0; screenshot_requested--)
            take_screenshot(screen != Showing::PLAYING);
    }

    void frame_late(bool late) override { skip_frame = late ? 1 : 0; }

    void redraw() override { RedrawGame(); }

    SlotStore *slots() override { return &slot_store_; }

    // On stderr; a save also flashes the window, as a screenshot does (a load shows itself).
    void tell(SlotNews news, const std::string &line) override {
        std::fprintf(stderr, "%s\n", line.c_str());
        if (news != SlotNews::SAVED) return;
        FlashWindow();
        SDL_Delay(80);
        RepaintWindow(paused);
    }

private:
    slot::FileStore slot_store_{slot::default_path()};
    ScoreBoard &board_;
};

}  // namespace

int run_sdl_session() {
    ScoreBoard board(program_invocation_short_name);
    // A playback is not the player's game and leaves the table alone.
    if (!replay_playing()) {
        board.load();
        say(board);
    }
    WindowHost host(board);
    Session session(host);
    session.run();
    const int status = replay_finish();
    save_player_settings();
    return finish_sdl(status, session.controls().quit_signal());
}

// The session has read this frame's input already; the recording keeps it or puts the recorded
// input in its place.
void PollKeys() {
    replay_input();
}
