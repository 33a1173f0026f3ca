#pragma once

#include <set>
#include <string>
#include <vector>

namespace tavrel::test {

// The calls that make a file durable and give it its name, as a test program linked with
// the wrappers of RecordedCalls.cpp sees the program's own code make them (ld --wrap):
// "fsync file", "fsync folder", "link NAME", "rename NAME NAME", a name shown bare, and a
// hidden one as "hidden". Only the calls made while a record lives are kept.
class CallRecord final {
public:
    CallRecord();
    ~CallRecord();
    CallRecord(const CallRecord&) = delete;
    CallRecord& operator=(const CallRecord&) = delete;

    std::vector<std::string> Calls() const;
};

// The files the program's own code opens and reads while it lives, by the path they were
// opened with: whether a command read a segment or found its report in the cache.
class FileUse final {
public:
    FileUse();
    ~FileUse();
    FileUse(const FileUse&) = delete;
    FileUse& operator=(const FileUse&) = delete;

    std::set<std::string> Opened() const;
    // Opened and then read (read or pread) while this lived.
    std::set<std::string> Read() const;
};

// While it lives, opening an unnamed file (O_TMPFILE) fails with EOPNOTSUPP, as on a file
// system that makes none.
class NoUnnamedFiles final {
public:
    NoUnnamedFiles();
    ~NoUnnamedFiles();
    NoUnnamedFiles(const NoUnnamedFiles&) = delete;
    NoUnnamedFiles& operator=(const NoUnnamedFiles&) = delete;
};

// While it lives, the process gets `signal` at the end of the first call whose record
// starts with `call` ("fsync file", "link", "rename"), as if it came right then; also
// "open unnamed", the opening of an unnamed file (not recorded), which comes before its
// first byte is written.
class SignalInCall final {
public:
    SignalInCall(std::string call, int signal);
    ~SignalInCall();
    SignalInCall(const SignalInCall&) = delete;
    SignalInCall& operator=(const SignalInCall&) = delete;
};

} // namespace tavrel::test
