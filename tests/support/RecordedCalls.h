#pragma once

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
