// What runs a program's games: the frame pacing, the held screens (a pause, the end of a game)
// and the recording's hooks around the core's GameFrame. It knows nothing of windows, terminals
// or files: a program hands it a SessionHost that reads its input, waits and shows pictures, and
// the same session runs the SDL programs, the terminal program, the browser page and the
// headless tools.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "coopwell.h"
#include "replay_format.h"
#include "rewind.h"
#include "slot_store.h"

// The monotonic clock the frames are paced on, in nanoseconds.
int64_t monotonic_ns();

// One frame every 30 ms.
constexpr int64_t FRAME_NS = 30'000'000;
// Behind by more than this many frames (a stopped process, a suspended machine, a hidden browser
// tab), the game does not replay what it missed but goes on from now.
constexpr int64_t STALL_FRAMES = 6;
// No deadline, for SessionHost::wait.
constexpr int64_t NO_DEADLINE = INT64_MAX;

// The schedule of frames against absolute deadlines: waking late once does not push the later
// frames back; a game behind by up to STALL_FRAMES catches up with frames back to back; further
// behind it goes on from now. A pure function of the clock readings it is given.
class Pacer {
public:
    struct Slot {
        int64_t due;  // when the frame is due (in the past when the game is behind)
        bool late;    // a whole frame or more behind: the next frame is due already
    };
    // The frame about to run at clock reading `now`. The first frame, and the first after a
    // stall or a restart, is due now.
    Slot schedule(int64_t now);
    // For a host woken by a timer (the browser): how many frames are due by `now`, each of them
    // scheduled; 0 when the next one is not due yet.
    int due_frames(int64_t now);
    // The next frame is due when it comes, with nothing to catch up: after the game was held.
    void restart() { next_ = NOT_STARTED; }
    // When the next frame is due, or NOT_STARTED.
    int64_t next_due() const { return next_; }
    static constexpr int64_t NOT_STARTED = INT64_MIN;

private:
    int64_t next_ = NOT_STARTED;
};

// What a program shows.
enum class Showing {
    PLAYING,    // the game, frame by frame
    PAUSED,     // held by the player (or a lost focus) until a game key or the pause key
    GAME_OVER,  // the finished game's last picture, held until a game key
    HAND_OVER,  // another player's turn (a game of several): "PLAYER N" until a game key
};

// What the input layer reports besides the game's buttons, in the order the player gave it.
class Controls {
public:
    void quit(int signal = 0) {
        quit_ = true;
        if (signal) signal_ = signal;
    }
    void toggle_pause() { paused_ = !paused_; }
    void pause() { paused_ = true; }
    // A game key: it ends a held screen, and counts as the game's input.
    void go_on() {
        paused_ = false;
        go_on_ = true;
    }
    // The rewind key held down (true) or let go: while it is down the game runs backwards, two
    // frames for every frame's time, and plays on from the frame shown once it is let go.
    void hold_rewind(bool held) { rewind_held_ = held; }
    // One step back of `frames` frames at once (a terminal, where keys latch and are not held).
    void step_back(int frames) { step_back_ += frames; }
    // The game as it is now kept in the quicksave slot (F5), or the game kept there loaded in
    // place of this one (F9). Acted on between frames, in the order given.
    void quicksave() { slot_command(SLOT_SAVE); }
    void quickload() { slot_command(SLOT_LOAD); }
    bool quit_requested() const { return quit_; }
    // The signal that asked the program to end (SIGINT, SIGTERM...), or 0.
    int quit_signal() const { return signal_; }
    bool paused() const { return paused_; }

private:
    friend class Session;
    enum SlotCommand : uint8_t { SLOT_SAVE, SLOT_LOAD };
    // A few at most between two reads; more are dropped.
    void slot_command(SlotCommand c) {
        if (slot_commands_ < sizeof slot_queue_) slot_queue_[slot_commands_++] = c;
    }
    SlotCommand slot_queue_[4] = {};
    unsigned slot_commands_ = 0;
    bool quit_ = false;
    int signal_ = 0;
    bool paused_ = false;
    bool go_on_ = false;
    bool rewind_held_ = false;
    int step_back_ = 0;
};

// The end of a game is held this long before a game key goes on (keys pressed while playing are
// not taken as the answer); not in an unpaced session.
constexpr int64_t GAME_OVER_GRACE_NS = 1'000'000'000;

// A terminal's rewind key steps back this far: 5 seconds.
constexpr int REWIND_STEP_FRAMES = 5000 / 30;

// A game played to its end in the program (never a playback): what a table of the best games
// keeps of it.
struct FinishedGame {
    int players = 1;
    long score[MAX_PLAYERS] = {};
    int level[MAX_PLAYERS] = {};  // the level each player reached, from 1
    bool assisted = false;        // a level skipped or a rewind on the way
    // The game's recording, from its first frame to its last, as a recording file: it plays
    // back (--replay) to this game's end.
    std::vector<uint8_t> recording;
};

// What came of a quicksave or a quickload.
enum class SlotNews {
    SAVED,
    LOADED,
    REFUSED,  // nothing changed: not saved, or not loaded (the game goes on)
};

class SessionHost {
public:
    virtual ~SessionHost() = default;
    // Applies every input that has arrived, without waiting: the input layer sets `buttons` and
    // `cheat` as it does, and tells `controls` of quit, pause and game keys.
    virtual void read_input(Controls &controls) = 0;
    // Waits until the clock reaches `deadline` (NO_DEADLINE: until input comes), or less: input
    // or a signal may end the wait early; the session looks again.
    virtual void wait(int64_t deadline) = 0;
    // What the program is to show from now on: the game again, or a held screen over the last
    // picture. Called at every change, and again when the held screen must be drawn anew.
    virtual void show(Showing screen) = 0;
    // Between frames, and while held: the program's own chores (a switch to full screen, a
    // picture the window lost). Never runs a frame.
    virtual void attend(Showing) {}
    // The frame about to run is a whole frame late: it may save its drawing.
    virtual void frame_late(bool) {}
    // True while the program cannot show the game (a terminal too small): the game is held as
    // in a pause until it can.
    virtual bool must_hold() const { return false; }
    // False for a host that wants every frame at once (a test, a headless tool).
    virtual bool paced() const { return true; }
    // The game state was replaced (a rewind): the picture is to be drawn whole from it, as
    // RenderFrame does for a program that draws everything every frame.
    virtual void redraw() { RenderFrame(); }
    // A game ended with its last life (in the player's game, never in a playback). True to hold
    // its last picture (Showing::GAME_OVER) until a game key before the next game starts.
    virtual bool game_over(const FinishedGame &) { return false; }
    // Where the quicksave slot is kept; null where there is none.
    virtual SlotStore *slots() { return nullptr; }
    // What came of a quicksave or a quickload, in one line ("quicksave: saved in PATH"): said on
    // stderr by default; a program may show it too (a flash, a banner).
    virtual void tell(SlotNews news, const std::string &line);
};

// Why Session::run returned.
enum class SessionEnd {
    QUIT,           // the player quit (a key, a closed window, a lost terminal, a signal)
    PLAYBACK_DONE,  // a playback played its last frame; replay_finish has the verdict
};

class Session {
public:
    explicit Session(SessionHost &host);
    // Runs games, one after another, until the player quits or a playback ends. Every frame is
    // the core's GameFrame; nothing else runs the core.
    SessionEnd run();

    // The same for a host that is called back (a browser's animation frames) and has no loop of
    // its own: begin lays out the first game; each tick reads the input and runs the frames due
    // at clock reading `now` (a time demo: `unpaced_frames` of them), or none while the game is
    // held. False once the session has ended; ended() then says why.
    void begin();
    bool tick(int64_t now, int unpaced_frames);
    SessionEnd ended() const { return end_; }
    // A new game of `players` players now, between frames (a page's players choice): the game in
    // play is dropped, and so is its recording; the new game is recorded from its start. Not
    // during a playback, which has its own game: false then.
    bool restart(int players);

    Showing screen() const { return screen_; }
    const Controls &controls() const { return controls_; }
    // Frames the game has gone forward since the session began (less those taken back): the
    // frame count of the recording being made.
    uint64_t frames() const { return frames_; }
    // The game in play was rewound, loaded from the quicksave slot or a level skipped: it was not
    // played straight through, and a table of scores should say so. False again for the next game.
    bool assisted() const { return assisted_; }
    // The game in play so far, frame by frame (rewound frames taken out).
    const replay::Encoder &game_recording() const { return game_; }
    const RewindRing &rewind_ring() const { return *ring_; }

private:
    bool read();
    bool hold(Showing screen);
    bool wait_for_frame(bool unpaced);
    bool frame();
    bool stop(SessionEnd why);
    bool held_by_key(Showing screen) const;
    void show(Showing screen);
    bool unpaced() const;
    void new_game_started(uint64_t last_digest);
    bool game_ended();
    void next_game();
    void go_back(uint64_t frames);
    bool rewinding() const;
    void settled();
    void slot_commands();
    void quicksave();
    void quickload();
    bool refuse_load(const std::string &line);

    SessionHost &host_;
    Controls controls_;
    Pacer pacer_;
    Showing screen_ = Showing::PLAYING;
    bool over_ = false;       // a tick-driven session has ended
    bool hand_over_ = false;  // the last frame passed the turn to another player
    bool game_over_ = false;  // the last frame ended the game, held until a game key
    SessionEnd end_ = SessionEnd::QUIT;
    std::unique_ptr<RewindRing> ring_;  // allocated once, with the session
    uint64_t frames_ = 0;
    // The state a playback finds at the frame the rewind ring starts from (see new_game_started).
    uint64_t start_digest_ = 0;
    uint64_t game_start_ = 0;  // frames_ when the game in play began
    replay::Encoder game_;     // the game in play, for a table of scores
    bool assisted_ = false;
    // The game as the last frame (or a new game, a rewind, a load) left it, before the input
    // layer changed `buttons` for the next: what a quicksave keeps.
    GameSnapshot settled_{};
};

// Takes --players N (or --players=N) out of the arguments, so that no other option parser sees
// its value, and sets the number of players of the program's games (replay_set_players). N is 1
// to MAX_PLAYERS; a bad or missing value is said in one line on stderr, naming `program`, the
// option and the range, and false is returned: the program then ends with its option-error
// status, having started nothing.
bool take_players_option(int &argc, char **argv, const char *program);
// Its line for -h.
extern const char PLAYERS_USAGE[];

// Plays `r` from a new game without a screen and as fast as it goes, through the same session
// loop as the programs: the headless tools' playback. Afterwards the game state is that of the
// recording's last frame, and replay_finish has the verdict.
void play_headless(replay::Recording r);
