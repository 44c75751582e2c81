// The table of the best games as a program keeps it.
#include "board.h"

#include <cstdio>
#include <ctime>

// Holds the score table in memory and turns a finished game into one entry per player for
// scores::offer, which does the disk work. Loading and offering refresh the held table and add to
// the waiting messages, which take_messages hands over and empties. Marks last only until the next
// load or offer.
ScoreBoard::ScoreBoard(const char *program)
    : program_(program), folder_(scores::default_folder()) {}

void ScoreBoard::load() {
    table_.entries.clear();
    marked_.clear();
    if (folder_.empty()) {
        messages_.push_back("no folder for the score table (neither XDG_DATA_HOME nor HOME set)");
        return;
    }
    scores::load(folder_, &table_, &messages_);
}

bool ScoreBoard::offer(const FinishedGame &game) {
    // Cleared before the early return, so the marks of an earlier game do not linger.
    marked_.clear();
    if (folder_.empty()) return false;
    std::vector<scores::Entry> entries;
    for (int p = 0; p < game.players && p < MAX_PLAYERS; p++) {
        scores::Entry e;
        e.score = game.score[p];
        // The table's reader refuses a level outside 1 to MAX_LEVEL, so it is clamped here: level
        // 0 is entered as 1.
        e.level = game.level[p] < 1                   ? 1
                  : game.level[p] > scores::MAX_LEVEL ? scores::MAX_LEVEL
                                                      : game.level[p];
        e.player = p + 1;
        e.players = game.players;
        e.program = program_;
        e.assisted = game.assisted;
        entries.push_back(e);
    }
    scores::Offer out;
    const bool ok = scores::offer(folder_, entries, game.recording, int64_t(std::time(nullptr)),
                                  &out, &messages_);
    // What was read stands even when the writing failed: the table shown is the one on disk.
    if (ok || !out.table.entries.empty()) table_ = out.table;
    marked_ = out.marked;
    return !marked_.empty();
}

bool ScoreBoard::is_marked(size_t place) const {
    for (size_t m : marked_)
        if (m == place) return true;
    return false;
}

std::vector<std::string> ScoreBoard::take_messages() {
    std::vector<std::string> out;
    out.swap(messages_);
    return out;
}

std::string score_line(size_t place, const scores::Entry &e) {
    const std::string date = scores::format_date(e.date);
    char line[200];
    // From 2026-12-16T21:13:05Z, substr(0, 10) takes 2026-12-16 and substr(11, 5) takes 21:13.
    std::snprintf(line, sizeof line, "%3zu  %08ld  level %3d  player %d/%d  %s %s  %s%s", place,
                  e.score, e.level, e.player, e.players, date.substr(0, 10).c_str(),
                  date.substr(11, 5).c_str(), e.program.c_str(), e.assisted ? "  assisted" : "");
    return line;
}
