/*
 * Reads the location file's values through a 4096-byte buffer refilled from a caller-given source.
 * HasByte refills when the buffer is used up and reports the end at a zero-byte read or at an
 * end-of-text byte, and stays ended after that. ReadValue gathers bytes up to a carriage return,
 * across refills, and leaves that return for SkipLine. ReadLocations alternates the two, so an
 * empty file gives two empty folders.
 */
#include "settings/LocationReader.h"

#include <algorithm>
#include <utility>

namespace tavrel {

namespace {
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char EndOfText = '\x1A';
constexpr std::size_t ChunkSize = 4096;
} // namespace

LocationReader::LocationReader(Source source) : source_(std::move(source)), buffer_(ChunkSize) {}

bool LocationReader::HasByte() {
    if (ended_)
        return false;
    if (position_ == filled_) {
        position_ = 0;
        filled_ = source_(buffer_.data(), buffer_.size());
        if (filled_ == 0) {
            ended_ = true;
            return false;
        }
    }
    // Checked before each byte is taken, so nothing after the mark is read, even in the same
    // chunk.
    if (buffer_[position_] == EndOfText) {
        ended_ = true;
        return false;
    }
    return true;
}

std::string LocationReader::ReadValue() {
    std::string value;
    while (HasByte()) {
        const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(position_);
        const auto end = buffer_.begin() + static_cast<std::ptrdiff_t>(filled_);
        const auto stop =
            std::find_if(begin, end, [](char c) { return c == CarriageReturn || c == EndOfText; });
        value.append(begin, stop);
        position_ = static_cast<std::size_t>(stop - buffer_.begin());
        // A lone line feed ends nothing and stays in the value; only a carriage return stops it.
        if (stop != end && *stop == CarriageReturn)
            break;
    }
    return value;
}

void LocationReader::SkipLine() {
    while (HasByte()) {
        if (buffer_[position_++] == CarriageReturn) {
            // One line feed after the return is taken with it, so both "\r\n" and a bare "\r" end
            // a line.
            if (HasByte() && buffer_[position_] == LineFeed)
                ++position_;
            return;
        }
    }
}

void ReadLocations(LocationReader& reader, FolderState& folders) {
    folders.DataFolder = reader.ReadValue();
    reader.SkipLine();
    folders.CombinedFolder = reader.ReadValue();
    reader.SkipLine();
}

} // namespace tavrel
