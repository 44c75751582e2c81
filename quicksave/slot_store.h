// Where a program keeps its quicksave slot: a file on the desktop, the browser's storage in the
// page, memory in a test. The session hands it whole slots (slot_format.h) and takes them back;
// the store only keeps the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SlotStore {
public:
    virtual ~SlotStore() = default;
    // Where the slot is, for messages (a path).
    virtual std::string where() const = 0;
    // Keeps `bytes` as the slot, in place of the one before only once they are safely kept.
    // False with the reason in *error.
    virtual bool write(const std::vector<uint8_t> &bytes, std::string *error) = 0;
    // The slot's bytes. False when there is none (*missing true) or it cannot be read (the
    // reason in *error).
    virtual bool read(std::vector<uint8_t> *bytes, bool *missing, std::string *error) = 0;
};

namespace slot {

// The slot's file: $XDG_STATE_HOME/coopwell/quicksave.slot, or ~/.local/state/coopwell/... when
// XDG_STATE_HOME is unset or not an absolute path. "" when neither can be made.
std::string default_path();

// The slot as a file. Written through a temporary file, fsynced, read back and checked as a
// slot, then renamed over the old one; the folders are made (0700) when missing. Read without
// trusting the file: only a regular file, never more than a slot may hold.
class FileStore : public SlotStore {
public:
    explicit FileStore(std::string path) : path_(std::move(path)) {}
    std::string where() const override { return path_; }
    bool write(const std::vector<uint8_t> &bytes, std::string *error) override;
    bool read(std::vector<uint8_t> *bytes, bool *missing, std::string *error) override;

private:
    std::string path_;
};

}  // namespace slot
