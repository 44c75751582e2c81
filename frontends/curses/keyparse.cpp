#include "keyparse.h"

#include <cstring>

namespace keyparse {

namespace {

// Reads "a:b:c;d:e..." parameter fields: field f, sub-field s, or `otherwise`.
int csi_number(const char *params, size_t length, int field, int sub, int otherwise) {
    int f = 0, s = 0;
    size_t i = 0;
    while (i < length && (f != field || s != sub)) {
        if (params[i] == ';') {
            f++;
            s = 0;
        } else if (params[i] == ':') {
            s++;
        }
        i++;
    }
    if (f != field || s != sub || i >= length || params[i] < '0' || params[i] > '9')
        return otherwise;
    int value = 0;
    while (i < length && params[i] >= '0' && params[i] <= '9' && value < 1'000'000)
        value = value * 10 + (params[i++] - '0');
    return value;
}

void csi_sequence(const char *params, size_t length, char final, std::vector<KeyEvent> &out) {
    if (final == '~') {
        // Of the function keys only F5, F9 and F12 are the game's.
        const int number = csi_number(params, length, 0, 0, -1);
        const int key = number == 15 ? KEY_F5 : number == 20 ? KEY_F9 : number == 24 ? KEY_F12 : 0;
        if (key)
            out.push_back({KeyEvent::KEY, key, csi_number(params, length, 1, 0, 1) - 1,
                           csi_number(params, length, 1, 1, PRESS)});
        return;
    }
    if (final != 'u') return;  // cursor keys, answers to other queries: not ours
    if (length > 0 && params[0] == '?') {
        out.push_back({KeyEvent::KITTY_FLAGS, csi_number(params + 1, length - 1, 0, 0, 0), 0, 0});
        return;
    }
    int key = csi_number(params, length, 0, 0, -1);
    int mods = csi_number(params, length, 1, 0, 1) - 1;
    int type = csi_number(params, length, 1, 1, PRESS);
    if (key >= 0) out.push_back({KeyEvent::KEY, key, mods, type});
}

}  // namespace

void KeyParser::feed(const char *bytes, size_t length, int64_t now_ns, std::vector<KeyEvent> &out) {
    while (length > 0) {
        if (length_ == 0) pending_since_ = now_ns;
        size_t n = length < CAPACITY - length_ ? length : CAPACITY - length_;
        std::memcpy(input_ + length_, bytes, n);
        length_ += n;
        bytes += n;
        length -= n;
        parse(now_ns, out);
        if (length_ == CAPACITY) {
            length_ = 0;
            dropping_sequence_ = true;
        }
    }
}

void KeyParser::parse(int64_t now_ns, std::vector<KeyEvent> &out) {
    size_t i = 0;
    if (dropping_sequence_) {
        while (i < length_ && input_[i] >= 0x20 && input_[i] <= 0x3f) i++;
        if (i < length_) {
            dropping_sequence_ = false;
            if (input_[i] >= 0x40 && input_[i] <= 0x7e) i++;
        }
    }
    while (i < length_) {
        unsigned char c = static_cast<unsigned char>(input_[i]);
        if (c != KEY_ESC) {
            if (c < 0x80) out.push_back({KeyEvent::KEY, c, 0, PRESS});
            i++;
            continue;
        }
        if (i + 1 == length_) break;  // what follows decides
        char next = input_[i + 1];
        if (next == 'O') {
            // SS3: a cursor or function key in application mode; none is a game key.
            if (i + 2 == length_) break;
            i += 3;
            continue;
        }
        // Esc and then another key, not a sequence: the Esc was pressed on its own.
        if (next != '[') {
            out.push_back({KeyEvent::KEY, KEY_ESC, 0, PRESS});
            i++;
            continue;
        }
        size_t j = i + 2;
        while (j < length_ && input_[j] >= 0x20 && input_[j] <= 0x3f) j++;
        if (j == length_) break;  // not all here yet
        if (input_[j] >= 0x40 && input_[j] <= 0x7e) {
            csi_sequence(input_ + i + 2, j - i - 2, input_[j], out);
            i = j + 1;
        } else {
            i = j;  // broken off by a control character: drop what came
        }
    }
    std::memmove(input_, input_ + i, length_ - i);
    length_ -= i;
    // What is left began arriving now, or is still waiting from before.
    if (i > 0) pending_since_ = now_ns;
}

int64_t KeyParser::settle(int64_t now_ns, std::vector<KeyEvent> &out) {
    if (length_ == 0) return -1;
    int64_t waited = now_ns - pending_since_;
    if (length_ == 1) {
        if (waited >= ESC_WAIT_NS) {
            length_ = 0;
            out.push_back({KeyEvent::KEY, KEY_ESC, 0, PRESS});
            return -1;
        }
        return ESC_WAIT_NS - waited;
    }
    if (waited >= SEQUENCE_WAIT_NS || length_ == CAPACITY) {
        length_ = 0;
        return -1;
    }
    return SEQUENCE_WAIT_NS - waited;
}

}  // namespace keyparse
