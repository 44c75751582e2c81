// The session: the one loop that runs a program's games.
#include "session.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "replay.h"
#include "slot_format.h"

int64_t monotonic_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// ---------------------------------------------------------------------------------------------
// Pacing.

Pacer::Slot Pacer::schedule(int64_t now) {
    // The first frame starts the schedule; a stall of more than a few frames (the process
    // stopped, the machine suspended) restarts it, rather than replaying every missed frame
    // with the player unable to act.
    if (next_ == NOT_STARTED || now - next_ > STALL_FRAMES * FRAME_NS) next_ = now;
    const int64_t due = next_;
    next_ = due + FRAME_NS;
    // Waking a little after the due time is not late; a whole frame behind, the next frame is
    // due already, so this one may save its drawing.
    return Slot{due, now - due >= FRAME_NS};
}

int Pacer::due_frames(int64_t now) {
    if (next_ != NOT_STARTED && now < next_) return 0;
    int frames = 0;
    do {
        schedule(now);
        frames++;
    } while (now >= next_);
    return frames;
}

// ---------------------------------------------------------------------------------------------
// The loop.

Session::Session(SessionHost &host) : host_(host), ring_(std::make_unique<RewindRing>()) {}

void Session::show(Showing screen) {
    screen_ = screen;
    host_.show(screen);
}

// Reads the input; false when the player asked to quit.
bool Session::read() {
    host_.read_input(controls_);
    slot_commands();
    if (controls_.step_back_ > 0 && screen_ == Showing::PLAYING) {
        // A step back acts at once, between frames.
        go_back(uint64_t(controls_.step_back_));
        controls_.step_back_ = 0;
    }
    return !controls_.quit_;
}

// The screens a game key ends (a pause ends with the pause key too).
bool Session::held_by_key(Showing screen) const {
    return screen == Showing::GAME_OVER || screen == Showing::HAND_OVER;
}

// A new game (the first, one after a game over, a restart) is where going back stops.
// `last_digest` is the state after the frame before it as a playback finds it: after a game over,
// the finished game, not the new one laid out since.
void Session::new_game_started(uint64_t last_digest) {
    ring_->start(frames_);
    start_digest_ = last_digest;
    assisted_ = false;
    game_start_ = frames_;
    game_.cut_back(0);
    settled();
}

void Session::settled() {
    SaveGameState(&settled_);
}

// The game just ended with its last life: the host is told of it (a table of scores takes it)
// and says whether to hold its last picture. A playback is not the player's game.
bool Session::game_ended() {
    if (replay_playing()) return false;
    FinishedGame game;
    game.players = num_players;
    for (int p = 0; p < num_players && p < MAX_PLAYERS; p++) {
        game.score[p] = PlayerScore(p);
        // Every player's level is put aside when a life is lost, the last one too.
        game.level[p] = ::level[p] + 1;
    }
    game.assisted = assisted_;
    game.recording = game_.file(rules_fingerprint(), StateDigest(), uint8_t(num_players));
    return host_.game_over(game);
}

void Session::next_game() {
    const uint64_t finished = StateDigest();
    NewGame(replay_players());
    new_game_started(finished);
}

// The game as it was `frames` frames ago (or as far back as the ring reaches), shown whole; a
// recording goes on from there. A playback is not the player's game: nothing happens.
void Session::go_back(uint64_t frames) {
    if (replay_playing()) return;
    // The input layer keeps the keys held now in `buttons` (and a skip asked for in `cheat`):
    // they are the player's, not the past frame's, and must survive the restored state, or a
    // key held when the frame was played would walk the farmer on after the rewind.
    const uint8_t held = buttons;
    const int skip = cheat;
    const uint64_t went = ring_->back(frames);
    if (went > 0) settled();
    buttons = held;
    cheat = skip;
    if (went == 0) return;
    frames_ = ring_->now();
    // Back at the start of the game: a playback ends there before any new game is laid out.
    replay_cut_back(uint32_t(frames_),
                    frames_ == ring_->game_start() ? start_digest_ : StateDigest());
    game_.cut_back(uint32_t(frames_ - game_start_));
    assisted_ = true;
    host_.redraw();
}

// The rewind key is down: the frame's time goes back two frames instead of playing one.
bool Session::rewinding() const {
    return controls_.rewind_held_ && !replay_playing();
}

// No frame runs while the game is held, so a paused game is, frame for frame, the same game; only
// the input and the program's chores are attended to. False when the player quit meanwhile.
bool Session::hold(Showing screen) {
    controls_.go_on_ = false;
    show(screen);
    // A player busy playing when the last life went has keys on the way that were not meant for
    // the table of scores: at a game's end, game keys count only after a moment.
    const int64_t keys_from =
        screen == Showing::GAME_OVER && !unpaced() ? monotonic_ns() + GAME_OVER_GRACE_NS : 0;
    for (;;) {
        // What was read is attended to before the wait, which may be long: a key that asked
        // for something (a screenshot) must not wait for the next event.
        if (!read()) return false;
        if (controls_.go_on_ && keys_from && monotonic_ns() < keys_from) controls_.go_on_ = false;
        host_.attend(screen_);
        const bool over = ((held_by_key(screen) ? controls_.go_on_ : !controls_.paused_) ||
                           (screen == Showing::GAME_OVER && !game_over_)) &&
                          !host_.must_hold();
        if (over) break;
        host_.wait(NO_DEADLINE);
    }
    controls_.paused_ = false;
    show(Showing::PLAYING);
    // The time spent held is not owed to the game.
    pacer_.restart();
    return true;
}

// Waits for the next frame's time, taking the input as it comes so that a quit or a pause acts at
// once. False when the player quit.
bool Session::wait_for_frame(bool unpaced) {
    Pacer::Slot slot{0, false};
    if (!unpaced) slot = pacer_.schedule(monotonic_ns());
    for (;;) {
        host_.attend(screen_);
        if (!read()) return false;
        if (controls_.paused_ || host_.must_hold()) {
            if (!hold(Showing::PAUSED)) return false;
            if (!unpaced) slot = pacer_.schedule(monotonic_ns());
            continue;
        }
        if (unpaced || monotonic_ns() >= slot.due) break;
        host_.wait(slot.due);
    }
    host_.frame_late(slot.late);
    return true;
}

bool Session::unpaced() const {
    return replay_unpaced() || !host_.paced();
}

// One frame and what follows it; false once a playback has played its last frame. In a game of
// several players, a frame that passes the turn on asks for the hand-over hold, so the players can
// swap places at the keyboard; a playback has nobody to hand over to and goes on.
bool Session::frame() {
    if (rewinding()) {
        go_back(2);
        return true;
    }
    const int before = current_player;
    const FrameEnd end = GameFrame();
    ring_->frame_done();
    frames_++;
    if (!replay_playing()) {
        // The game in play, kept as it goes for a table of scores; a level skip marks it.
        game_.add(replay::Input{frame_input.buttons, uint8_t(frame_input.cheat ? 1 : 0)});
        if (frame_input.cheat) assisted_ = true;
    }
    if (replay_frame_done(end)) return false;
    if (end == FRAME_GAME_OVER) {
        // Held over its last picture when the host asks; the next game starts after the hold.
        if (game_ended()) {
            game_over_ = true;
        } else {
            next_game();
        }
    } else if (num_players > 1 && current_player != before && !replay_playing()) {
        hand_over_ = true;
    }
    if (end == FRAME_RESTART) {
        new_game_started(StateDigest());
    } else if (end != FRAME_GAME_OVER) {
        settled();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The quicksave slot.

void SessionHost::tell(SlotNews, const std::string &line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

void Session::slot_commands() {
    for (unsigned i = 0; i < controls_.slot_commands_; i++) {
        if (controls_.slot_queue_[i] == Controls::SLOT_SAVE) {
            quicksave();
        } else {
            quickload();
        }
    }
    controls_.slot_commands_ = 0;
}

// The game as the last frame left it, and its timeline up to there, into the slot. Nothing in the
// game changes, whatever comes of it.
void Session::quicksave() {
    SlotStore *store = host_.slots();
    if (replay_playing()) {
        host_.tell(SlotNews::REFUSED, "quicksave: a recording being played back is not saved");
        return;
    }
    if (store == nullptr) {
        host_.tell(SlotNews::REFUSED, "quicksave: this program keeps no quicksave");
        return;
    }
    if (game_over_) {
        host_.tell(SlotNews::REFUSED, "quicksave: the game is over; there is nothing to save");
        return;
    }
    std::vector<uint8_t> recording;
    if (!replay_timeline(&recording)) {
        host_.tell(SlotNews::REFUSED, "quicksave: not saved: the game is too long to save");
        return;
    }
    const std::vector<uint8_t> bytes = slot::encode(uint8_t(replay_players()), rules_fingerprint(),
                                                    settled_.bytes, GAME_STATE_SIZE, recording);
    std::string error;
    if (!store->write(bytes, &error)) {
        host_.tell(SlotNews::REFUSED, "quicksave: not saved in " + store->where() + ": " + error);
        return;
    }
    host_.tell(SlotNews::SAVED, "quicksave: saved in " + store->where());
}

bool Session::refuse_load(const std::string &line) {
    host_.tell(SlotNews::REFUSED, "quickload: " + line + "; the game goes on");
    return false;
}

// The game in the slot in place of this one, checked whole before anything changes: its bytes,
// its rules, and that its recording, played from a new game, leads to exactly its state. So a
// slot is never loaded in part, nor a state loaded that no game could reach.
void Session::quickload() {
    SlotStore *store = host_.slots();
    if (replay_playing()) {
        refuse_load("a recording being played back takes no quicksave");
        return;
    }
    if (store == nullptr) {
        refuse_load("this program keeps no quicksave");
        return;
    }
    const std::string where = store->where();
    std::vector<uint8_t> bytes;
    bool missing = false;
    std::string error;
    if (!store->read(&bytes, &missing, &error)) {
        refuse_load(missing ? "no quicksave yet (" + where + ")"
                            : "cannot read " + where + ": " + error);
        return;
    }
    slot::Slot loaded;
    if (!slot::parse(bytes.data(), bytes.size(), &loaded, &error)) {
        refuse_load(where + " refused: " + error);
        return;
    }
    const std::string rules = replay_check_rules(loaded.parsed);
    if (loaded.fingerprint != rules_fingerprint() || !rules.empty()) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "saved with other game rules (fingerprint %016llx, these rules %016llx)",
                      static_cast<unsigned long long>(loaded.fingerprint),
                      static_cast<unsigned long long>(rules_fingerprint()));
        refuse_load(where + " refused: " + line);
        return;
    }
    if (loaded.state.size() != GAME_STATE_SIZE) {
        refuse_load(where + " refused: damaged: its game state is not of these rules' size");
        return;
    }
    // The game as it is, to go back to if the slot is refused; the keys held now are the
    // player's and stay.
    GameSnapshot live;
    SaveGameState(&live);
    const uint8_t held = buttons;
    const int skip = cheat;
    // The slot's timeline, played quietly from a new game as the session plays it.
    const RasterOps *drawing = raster;
    raster = nullptr;
    quiet_frame = true;
    const int players = loaded.parsed.header.players;
    NewGame(players);
    quiet_frame = false;
    raster = drawing;
    // The state after the last frame, as a playback of the recording finds it (before the new
    // game a game over is followed by).
    uint64_t last_digest = StateDigest();
    replay::Decoder d(loaded.parsed.inputs);
    uint32_t game_from = 0;  // where the game in the slot began in its timeline
    for (uint32_t f = 0; f < loaded.parsed.header.frames; f++) {
        const replay::Input in = d.next();
        const FrameEnd end = QuietFrame(FrameInput{in.buttons, 0, in.skip});
        if (f + 1 == loaded.parsed.header.frames) last_digest = StateDigest();
        if (end == FRAME_GAME_OVER) {
            raster = nullptr;
            quiet_frame = true;
            NewGame(players);
            quiet_frame = false;
            raster = drawing;
        }
        if (end == FRAME_GAME_OVER || end == FRAME_RESTART) game_from = f + 1;
    }
    GameSnapshot reached;
    SaveGameState(&reached);
    if (std::memcmp(reached.bytes, loaded.state.data(), GAME_STATE_SIZE) != 0) {
        RestoreGameState(&live);
        refuse_load(where + " refused: damaged: its game state is not where its recording leads");
        return;
    }
    frames_ = loaded.parsed.header.frames;
    // The game in play is the slot's from its start: its own recording is that part of the
    // timeline.
    game_.cut_back(0);
    replay::Decoder again(loaded.parsed.inputs);
    for (uint32_t f = 0; f < loaded.parsed.header.frames; f++) {
        const replay::Input in = again.next();
        if (f >= game_from) game_.add(in);
    }
    game_start_ = game_from;
    // Loaded at a game's end, the loaded game goes on instead of a new one.
    game_over_ = false;
    replay_take_timeline(loaded.parsed, last_digest);
    ring_->start(frames_);
    start_digest_ = last_digest;
    settled();
    assisted_ = true;
    hand_over_ = false;
    buttons = held;
    cheat = skip;
    // The time the load took is not owed to the game.
    pacer_.restart();
    host_.redraw();
    if (screen_ != Showing::PLAYING) show(screen_);
    host_.tell(SlotNews::LOADED, "quickload: loaded " + where);
}

SessionEnd Session::run() {
    NewGame(replay_players());
    frames_ = 0;
    new_game_started(StateDigest());
    if (replay_begin()) return SessionEnd::PLAYBACK_DONE;
    for (;;) {
        if (!wait_for_frame(unpaced())) return SessionEnd::QUIT;
        if (!frame()) return SessionEnd::PLAYBACK_DONE;
        if (game_over_) {
            if (!hold(Showing::GAME_OVER)) return SessionEnd::QUIT;
            // A quickload during the hold has put a game in play already.
            if (game_over_) {
                game_over_ = false;
                next_game();
            }
        }
        if (hand_over_) {
            hand_over_ = false;
            if (!hold(Showing::HAND_OVER)) return SessionEnd::QUIT;
        }
    }
}

void Session::begin() {
    NewGame(replay_players());
    frames_ = 0;
    new_game_started(StateDigest());
    if (replay_begin()) stop(SessionEnd::PLAYBACK_DONE);
}

bool Session::restart(int players) {
    if (replay_playing() || players < 1 || players > MAX_PLAYERS) return false;
    replay_set_players(players);
    NewGame(players);
    frames_ = 0;
    new_game_started(StateDigest());
    hand_over_ = false;
    game_over_ = false;
    replay_record_afresh();
    return true;
}

bool Session::stop(SessionEnd why) {
    over_ = true;
    end_ = why;
    return false;
}

bool Session::tick(int64_t now, int unpaced_frames) {
    if (over_) return false;
    host_.attend(screen_);
    if (!read()) return stop(SessionEnd::QUIT);
    if (game_over_) {
        // Held over the finished game until a game key, as Session::hold does.
        if (!controls_.go_on_ || host_.must_hold()) {
            pacer_.restart();
            return true;
        }
        game_over_ = false;
        controls_.paused_ = false;
        next_game();
    }
    if (hand_over_) {
        // Held for the next player until a game key, as Session::hold does.
        if (!controls_.go_on_ || host_.must_hold()) {
            pacer_.restart();
            return true;
        }
        hand_over_ = false;
        controls_.paused_ = false;
    }
    if (controls_.paused_ || host_.must_hold()) {
        // Held: nothing runs, and the time held is not owed to the game.
        if (screen_ != Showing::PAUSED) show(Showing::PAUSED);
        pacer_.restart();
        return true;
    }
    if (screen_ != Showing::PLAYING) show(Showing::PLAYING);
    const int due = unpaced() ? unpaced_frames : pacer_.due_frames(now);
    for (int ran = 0; ran < due; ran++) {
        // The input is read before every frame; a pause met on the way waits for the next tick.
        if (ran > 0) {
            if (!read()) return stop(SessionEnd::QUIT);
            if (controls_.paused_ || host_.must_hold()) break;
        }
        if (!frame()) return stop(SessionEnd::PLAYBACK_DONE);
        if (game_over_) {
            controls_.go_on_ = false;
            show(Showing::GAME_OVER);
            pacer_.restart();
            break;
        }
        if (hand_over_) {
            controls_.go_on_ = false;
            show(Showing::HAND_OVER);
            pacer_.restart();
            break;
        }
    }
    return true;
}

const char PLAYERS_USAGE[] =
    "  --players N      N players take turns, one life at a time: 1 to 4, 1 by default\n";

bool take_players_option(int &argc, char **argv, const char *program) {
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i], *value = nullptr;
        if (std::strcmp(arg, "--players") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: --players needs a number of players from 1 to %d\n",
                             program, MAX_PLAYERS);
                return false;
            }
            value = argv[++i];
        } else if (std::strncmp(arg, "--players=", 10) == 0) {
            value = arg + 10;
        } else {
            argv[kept++] = argv[i];
            continue;
        }
        // One digit, nothing around it.
        if (value[0] < '1' || value[0] > '0' + MAX_PLAYERS || value[1] != 0) {
            std::fprintf(stderr,
                         "%s: --players takes a number of players from 1 to %d, not \"%s\"\n",
                         program, MAX_PLAYERS, value);
            return false;
        }
        replay_set_players(value[0] - '0');
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

namespace {

// Nothing to read, nothing to wait for, nothing to show.
class HeadlessHost : public SessionHost {
public:
    void read_input(Controls &) override {}
    void wait(int64_t) override {}
    void show(Showing) override {}
    bool paced() const override { return false; }
};

}  // namespace

void play_headless(replay::Recording r) {
    replay_play(std::move(r), REPLAY_HEADLESS);
    HeadlessHost host;
    Session(host).run();
}
