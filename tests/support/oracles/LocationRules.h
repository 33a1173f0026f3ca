#pragma once

#include <string>
#include <string_view>

// The location file's format, modelled byte by byte from its rules, so that a test or
// fuzzer can check the program's reader and writer against something that shares none
// of their code.
namespace tavrel::oracle {

struct StoredFolders {
    std::string Data;     // line 1
    std::string Combined; // line 2
};

// What a reader takes from the file's bytes: a value runs up to the first CR; that CR and
// one LF right after it end the line; a 0x1A, like the end of the file, ends the text, and
// every value not yet read is then empty; anything after the second line is ignored.
StoredFolders ReadByRules(std::string_view bytes);

// The file as written: each folder's bytes followed by CR LF, nothing else.
std::string WrittenByRules(const StoredFolders& folders);

} // namespace tavrel::oracle
