// Any bytes as the location file: the reader must follow the reading rules, and what it
// reads must survive a save and a second load unchanged.
#include "fuzz/FuzzCheck.h"
#include "runtime/FileSystem.h"
#include "settings/FolderState.h"
#include "tests/support/oracles/LocationRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using tavrel::fuzz::Check;

// The home folder for the whole run: in memory when /dev/shm exists, removed at exit.
class TempHome final {
public:
    // /dev/shm wins over TMPDIR, which wins over /tmp. mkdtemp fills in the Xs of pattern in
    // place, so pattern then names the created folder.
    TempHome() {
        const char* base = std::getenv("TMPDIR");
        if (tavrel::DirectoryExists("/dev/shm"))
            base = "/dev/shm";
        else if (base == nullptr)
            base = "/tmp";
        std::string pattern = std::string(base) + "/tavrel-fuzz-XXXXXX";
        Check(::mkdtemp(pattern.data()) != nullptr, "temporary home folder created");
        folder_ = pattern;
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    // Removes the location file, then the folder. rmdir removes only an empty folder, so any other
    // file left there keeps the folder in place.
    ~TempHome() {
        ::unlink((folder_ + "/" + tavrel::LocationFileName).c_str());
        ::rmdir(folder_.c_str());
    }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
};

// A function-local static: it is created on the first input, reused by every later one and
// destroyed at exit.
const TempHome& Home() {
    static const TempHome home;
    return home;
}

// Writes in a loop because write may take fewer bytes than asked. O_TRUNC clears the previous
// input, and an empty input leaves an empty file.
void WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0, "location file opened for the input");
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        Check(written > 0, "input written");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    Check(::close(fd) == 0, "input closed");
}

std::string ReadFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "saved location file opened");
    std::string bytes;
    char buffer[4096];
    ssize_t got;
    // Reads until read returns 0 at the end; a negative result fails the check below.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
    Check(got == 0, "saved location file read");
    ::close(fd);
    return bytes;
}

// True when the value holds a CR or the byte 0x1A anywhere.
bool HoldsLineBreakOrEnd(const std::string& value) {
    return value.find_first_of(std::string_view("\r\x1A", 2)) != std::string::npos;
}

} // namespace

// Writes the input as the location file. Then it checks the load against the reading rules, the
// saved bytes against the writing rules, and a second load against the first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string& home = Home().Folder();
    // A fresh state for each input, so folders read for an earlier input cannot carry over.
    tavrel::FolderState folders = tavrel::StartFolders(home);
    const std::string path = tavrel::LocationFilePath(folders);
    WriteFile(path, input);

    tavrel::LoadLocations(folders);
    Check(!HoldsLineBreakOrEnd(folders.DataFolder), "DataFolder holds no CR and no 0x1A");
    Check(!HoldsLineBreakOrEnd(folders.CombinedFolder), "CombinedFolder holds no CR and no 0x1A");
    const tavrel::oracle::StoredFolders expected = tavrel::oracle::ReadByRules(input);
    Check(folders.DataFolder == expected.Data, "DataFolder read by the reading rules");
    Check(folders.CombinedFolder == expected.Combined, "CombinedFolder read by the reading rules");

    tavrel::SaveLocations(folders);
    // The file is read back as raw bytes, so the bytes SaveLocations wrote are compared, not a
    // reading of them.
    Check(ReadFile(path) ==
              tavrel::oracle::WrittenByRules({folders.DataFolder, folders.CombinedFolder}),
          "saved file is Data CR LF Combined CR LF");

    // A second state from the same home reads only the saved file, which proves the round trip.
    tavrel::FolderState reloaded = tavrel::StartFolders(home);
    tavrel::LoadLocations(reloaded);
    Check(reloaded.DataFolder == folders.DataFolder, "DataFolder survives save and load");
    Check(reloaded.CombinedFolder == folders.CombinedFolder,
          "CombinedFolder survives save and load");
    return 0;
}
