#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrel::frames::sqlite {

// A failed SQLite call: its extended result code and SQLite's message.
class Error final : public std::runtime_error {
public:
    Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int Code() const noexcept { return code_; }
    // The primary result code (SQLITE_CORRUPT, SQLITE_BUSY, ...).
    int Primary() const noexcept { return code_ & 0xFF; }

private:
    int code_;
};

// An open database connection, closed when its owner goes.
class Database final {
public:
    // Opens for reading and writing, creating the file when it is missing. Throws Error.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* Handle() const { return db_; }
    // Runs statements that take no values. Throws Error.
    void Execute(const char* sql);
    // Throws Error with SQLite's message for `code`.
    [[noreturn]] void Fail(int code) const;

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement; values are always bound, never written into the SQL.
class Statement final {
public:
    Statement(Database& database, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1.
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::optional<std::int64_t> value);
    Statement& Bind(int index, std::span<const std::uint8_t> bytes);
    // True while there is a row to read, false when done. Throws Error.
    bool Step();
    // Steps to the end; the statement is then ready to bind and run again.
    void Run();
    // Ready to bind and run again; called before every run as well.
    void Reset();

    // Columns count from 0.
    std::int64_t Integer(int column) const;
    std::optional<std::int64_t> OptionalInteger(int column) const;
    std::span<const std::uint8_t> Bytes(int column) const;

private:
    Database& database_;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace tavrel::frames::sqlite
