/*
 * RAII wrappers over the SQLite C API: Database owns a connection opened without SQLite's own
 * mutex, so its users must not share it between threads at once, and Statement owns one prepared
 * statement on it. Every failing call ends in Database::Fail, which throws Error with the most
 * precise result code known.
 */
#include "frames/Sqlite.h"

#include <sqlite3.h>

namespace tavrel::frames::sqlite {

Database::Database(const std::string& path) {
    const int code = sqlite3_open_v2(path.c_str(), &db_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                         SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                                     nullptr);
    if (code != SQLITE_OK) {
        // A handle comes back even when the open fails, for its message.
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        // sqlite3_close_v2 accepts a null handle; closing here keeps the failed handle from
        // leaking.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw Error(code, message);
    }
}

Database::~Database() {
    sqlite3_close_v2(db_);
}

void Database::Execute(const char* sql) {
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        Fail(code);
}

void Database::Fail(int code) const {
    // The connection's extended code is used only when its low byte matches the primary code
    // given, so a code left from an earlier call is not reported for this failure.
    const int extended = sqlite3_extended_errcode(db_);
    throw Error((extended & 0xFF) == (code & 0xFF) ? extended : code, sqlite3_errmsg(db_));
}

Statement::Statement(Database& database, const char* sql) : database_(database) {
    const int code = sqlite3_prepare_v3(database.Handle(), sql, -1, SQLITE_PREPARE_PERSISTENT,
                                        &statement_, nullptr);
    if (code != SQLITE_OK)
        database.Fail(code);
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Statement& Statement::Bind(int index, std::int64_t value) {
    if (const int code = sqlite3_bind_int64(statement_, index, value); code != SQLITE_OK)
        database_.Fail(code);
    return *this;
}

Statement& Statement::Bind(int index, std::optional<std::int64_t> value) {
    if (value)
        return Bind(index, *value);
    if (const int code = sqlite3_bind_null(statement_, index); code != SQLITE_OK)
        database_.Fail(code);
    return *this;
}

Statement& Statement::Bind(int index, std::span<const std::uint8_t> bytes) {
    // A zero-length blob, not NULL, for no bytes.
    const int code = bytes.empty() ? sqlite3_bind_zeroblob(statement_, index, 0)
                                   : sqlite3_bind_blob64(statement_, index, bytes.data(),
                                                         bytes.size(), SQLITE_TRANSIENT);
    if (code != SQLITE_OK)
        database_.Fail(code);
    return *this;
}

bool Statement::Step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // Reset before throwing so the failed statement can be bound and run again.
    sqlite3_reset(statement_);
    database_.Fail(code);
}

void Statement::Run() {
    while (Step()) {
    }
}

void Statement::Reset() {
    sqlite3_reset(statement_);
    // Clearing sets every parameter back to NULL, so a value bound for the last run cannot carry
    // into the next.
    sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::optional<std::int64_t> Statement::OptionalInteger(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL)
        return std::nullopt;
    return Integer(column);
}

std::span<const std::uint8_t> Statement::Bytes(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    // A NULL column and a zero-length blob both give an empty span; the span points into SQLite's
    // row and holds only until the statement steps or resets.
    if (data == nullptr || size <= 0)
        return {};
    return {data, static_cast<std::size_t>(size)};
}

} // namespace tavrel::frames::sqlite
