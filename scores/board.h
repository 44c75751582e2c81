// The table of the best games as a program keeps it: read when the program starts, every
// finished game of the player's offered to it (session/session.h's FinishedGame), the entries of
// the last game marked, and the table as lines of text for the terminal and coopwell-replay.
#pragma once

#include <string>
#include <vector>

#include "scores.h"
#include "session.h"

class ScoreBoard {
public:
    // `program` is the name the entries are made under ("coopwell-sdl"); the folder is
    // scores::default_folder().
    explicit ScoreBoard(const char *program);
    // Reads the table (a damaged one is set aside). Messages wait in messages().
    void load();
    // Offers a finished game: its players who scored enter the table if they are among the best
    // ten, each with the game's recording. True when one of them did.
    bool offer(const FinishedGame &game);
    const scores::Table &table() const { return table_; }
    // The places of the last offered game's entries (none when it did not enter).
    const std::vector<size_t> &marked() const { return marked_; }
    bool is_marked(size_t place) const;
    // What the reading and the writing had to say, one line each ("the score table ... is
    // damaged ..."), taken once.
    std::vector<std::string> take_messages();
    const std::string &folder() const { return folder_; }

private:
    std::string program_;
    std::string folder_;
    scores::Table table_;
    std::vector<size_t> marked_;
    std::vector<std::string> messages_;
};

// One line for an entry: place, score, level, player of players, date, program, "assisted", in
// columns ("  1  00003000  level   2  player 1/1  2026-12-16 21:13  coopwell-sdl  assisted").
std::string score_line(size_t place, const scores::Entry &e);
