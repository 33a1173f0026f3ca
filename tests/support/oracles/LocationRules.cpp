/*
 * Reads and writes the stored form of the two folders: Data on the first line and Combined on the
 * second. Writing ends each value with CR LF. Reading splits only at CR and drops an LF that
 * follows it, keeps a lone LF inside a value, and stops at a SUB byte or at a third line's CR.
 */
#include "tests/support/oracles/LocationRules.h"

namespace tavrel::oracle {

StoredFolders ReadByRules(std::string_view bytes) {
    StoredFolders folders;
    std::string* value = &folders.Data; // the value being read, null after line 2
    bool justAfterCr = false;
    for (const char byte : bytes) {
        if (byte == '\x1A')
            break;
        if (justAfterCr) {
            justAfterCr = false;
            if (byte == '\n')
                continue;
        }
        if (byte == '\r') {
            justAfterCr = true;
            value = value == &folders.Data ? &folders.Combined : nullptr;
            if (value == nullptr)
                break;
            continue;
        }
        value->push_back(byte); // a lone LF too is part of the value
    }
    return folders;
}

std::string WrittenByRules(const StoredFolders& folders) {
    std::string bytes;
    for (const std::string* value : {&folders.Data, &folders.Combined}) {
        bytes += *value;
        bytes.push_back('\r');
        bytes.push_back('\n');
    }
    return bytes;
}

} // namespace tavrel::oracle
