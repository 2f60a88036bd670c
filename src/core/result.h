#pragma once

namespace lumivera {

// Result codes shared by every load, save and chunk operation. Errors of the reader and the
// writer are sticky: once set, every later operation answers the same code.
enum Result : int {
    kOk = 0,
    kEnd = 1,          // no more chunks at this level, or the end of the file was reached
    kEndOfFile = 2,    // looking for a header after a read had already met the end of the file
    kNotOpen = 3,      // no file or chunk open, the file cannot be opened, or not possible
    kWriteFailed = 4,  // a write failed, or no chunk to end
    kReadError = 5,    // short read, malformed header or string, or a missing class
    kWrongMagic = 6,   // the file does not start with the document magic
};

// Loaders treat the end of their chunk level as success.
constexpr bool is_success(int result)
{
    return result == kOk || result == kEnd;
}

}  // namespace lumivera
