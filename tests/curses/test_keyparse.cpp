// The terminal's bytes to key events, as coopwell-curses reads them: whole and split sequences,
// the kitty protocol's reports, and the waits that decide a lone Esc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyparse.h"

using namespace keyparse;

namespace {

KeyEvent press(int key, int mods = 0) {
    return {KeyEvent::KEY, key, mods, PRESS};
}
KeyEvent event(int key, int mods, int type) {
    return {KeyEvent::KEY, key, mods, type};
}
KeyEvent flags(int f) {
    return {KeyEvent::KITTY_FLAGS, f, 0, 0};
}

constexpr int64_t MS = 1'000'000;

// Feeds each chunk 1 ms after the one before; then `after` ms of quiet.
std::vector<KeyEvent> parse(const std::vector<std::string> &chunks, int64_t after_ms = 0) {
    KeyParser parser;
    std::vector<KeyEvent> out;
    int64_t now = 1000 * MS;
    for (const std::string &c : chunks) {
        parser.feed(c.data(), c.size(), now, out);
        now += MS;
    }
    parser.settle(now - MS + after_ms * MS, out);
    return out;
}

struct Case {
    const char *name;
    std::vector<std::string> chunks;
    std::vector<KeyEvent> want;
};

const Case cases[] = {
    {"plain keys",
     {".,az qQlpm"},
     {press('.'), press(','), press('a'), press('z'), press(' '), press('q'), press('Q'),
      press('l'), press('p'), press('m')}},
    {"control characters pass as keys", {"\x03\r"}, {press(3), press('\r')}},
    {"bytes above ASCII are not keys", {"\xc3\xa9x"}, {press('x')}},
    {"CSI cursor keys are not game keys", {"\033[A\033[1;5Ca"}, {press('a')}},
    {"SS3 keys are not game keys", {"\033OA\033OPz"}, {press('z')}},
    {"F12, pressed and released with the protocol; other function keys are not ours",
     {"\033[24~\033[24;1:3~\033[23~\033[17~\033[21~a"},
     {press(KEY_F12), {KeyEvent::KEY, KEY_F12, 0, RELEASE}, press('a')}},
    {"F5 and F9, plain and with the protocol's release",
     {"\033[15~\033[20~\033[15;1:3~\033[20;5~"},
     {press(KEY_F5), press(KEY_F9), {KeyEvent::KEY, KEY_F5, 0, RELEASE}, press(KEY_F9, MOD_CTRL)}},
    {"kitty press", {"\033[97u"}, {press('a')}},
    {"kitty press, repeat and release",
     {"\033[46;1:1u\033[46;1:2u\033[46;1:3u"},
     {event('.', 0, PRESS), event('.', 0, REPEAT), event('.', 0, RELEASE)}},
    {"kitty modifiers (sent plus one)",
     {"\033[99;5u\033[97;2u"},
     {press('c', MOD_CTRL), press('a', MOD_SHIFT)}},
    {"kitty Esc key", {"\033[27u"}, {press(KEY_ESC)}},
    {"kitty alternate keys are skipped", {"\033[97:65;2u"}, {press('a', MOD_SHIFT)}},
    {"kitty answers to the query", {"\033[?0u\033[?11u"}, {flags(0), flags(11)}},
    {"a CSI u without a key number is dropped", {"\033[;2ua"}, {press('a')}},
    {"a sequence split anywhere",
     {"\033", "[", "4", "6;1:", "3u", "a"},
     {event('.', 0, RELEASE), press('a')}},
    {"SS3 split after O", {"\033O", "Bq"}, {press('q')}},
    {"Esc then a key: Esc pressed on its own", {"\033q"}, {press(KEY_ESC), press('q')}},
    {"Esc Esc [ A: the first Esc alone", {"\033\033[A"}, {press(KEY_ESC)}},
    {"a sequence broken by a control character", {"\033[12\ra"}, {press('\r'), press('a')}},
    {"a lone Esc after its wait", {"\033"}, {}},
};

TEST(KeyParser, BytesToEvents) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.chunks), c.want);
    }
}

// A lone Esc is a key only once it has waited; anything after it that begins a sequence keeps it
// from being one; an unfinished sequence is dropped after its longer wait.
TEST(KeyParser, WaitsDecideALoneEsc) {
    struct Wait {
        const char *name;
        std::vector<std::string> chunks;
        int64_t quiet_ms;
        std::vector<KeyEvent> want;
    };
    const Wait waits[] = {
        {"Esc, not yet", {"\033"}, 299, {}},
        {"Esc, waited", {"\033"}, 300, {press(KEY_ESC)}},
        {"Esc [ is a sequence begun, never an Esc", {"\033["}, 5000, {}},
        {"Esc O is a sequence begun", {"\033O"}, 5000, {}},
        {"a key, then Esc: the Esc waits from its own arrival",
         {"a", "\033"},
         300,
         {press('a'), press(KEY_ESC)}},
    };
    for (const Wait &w : waits) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(parse(w.chunks, w.quiet_ms), w.want);
    }
}

TEST(KeyParser, SettleSaysHowLongToWait) {
    KeyParser parser;
    std::vector<KeyEvent> out;
    EXPECT_LT(parser.settle(0, out), 0) << "nothing waits";
    parser.feed("\033", 1, 0, out);
    EXPECT_EQ(parser.settle(100 * MS, out), ESC_WAIT_NS - 100 * MS);
    // The sequence's wait counts from its first byte, however slowly the rest comes.
    parser.feed("[1", 2, 200 * MS, out);
    EXPECT_EQ(parser.settle(300 * MS, out), SEQUENCE_WAIT_NS - 300 * MS);
    EXPECT_LT(parser.settle(SEQUENCE_WAIT_NS, out), 0) << "dropped";
    EXPECT_EQ(parser.pending(), 0u);
    // What comes after a dropped sequence is read afresh.
    parser.feed("5u.", 3, SEQUENCE_WAIT_NS + MS, out);
    EXPECT_EQ(out, (std::vector<KeyEvent>{press('5'), press('u'), press('.')}));
}

// A paste into a sequence's parameters outgrows the buffer: it is dropped up to its final byte
// and the keys after it count, however the bytes arrive.
TEST(KeyParser, SequenceLongerThanTheBuffer) {
    std::string long_sequence = "\033[" + std::string(3 * KeyParser::CAPACITY, '1') + "u";
    for (size_t chunk : {size_t(1), size_t(7), KeyParser::CAPACITY - 1, KeyParser::CAPACITY,
                         long_sequence.size() + 2}) {
        SCOPED_TRACE(chunk);
        std::string all = long_sequence + "az";
        std::vector<std::string> chunks;
        for (size_t i = 0; i < all.size(); i += chunk) chunks.push_back(all.substr(i, chunk));
        EXPECT_EQ(parse(chunks), (std::vector<KeyEvent>{press('a'), press('z')}));
    }
}

// A number too long for an int stops growing rather than overflowing.
TEST(KeyParser, HugeNumbersStayBounded) {
    std::vector<KeyEvent> out = parse({"\033[99999999999999999999u"});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_GE(out[0].key, 1'000'000);
    EXPECT_LT(out[0].key, 100'000'000);
}

}  // namespace
