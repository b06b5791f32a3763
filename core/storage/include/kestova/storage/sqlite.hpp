// A thin RAII layer of our own over SQLite: a connection, statements with positional binds, typed
// column readers, transactions and savepoints. SQLite itself stays inside sqlite.cpp.
//
// Threads: a connection (and its statements) is used by one thread at a time, under its owner's
// lock; it is opened without SQLite's own mutex. Every failure answers StorageError kind Sqlite
// with SQLite's message and extended result code; a column of a type its reader does not accept
// is a Sqlite error too (code 0, a conversion message). Nothing here throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "kestova/storage/storage_error.hpp"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace kestova::storage {

class Statement;
struct StatementCache;
class MediaWriteTracker;

class Connection {
public:
    // Opens `path` read-write, creating the file when missing (never its folder), with extended
    // result codes and no URI file names: "file:..." names a file of that name.
    static StorageResult<Connection> open(const std::string& path);

    Connection() = default;
    Connection(Connection&& o) noexcept
        : db_(std::exchange(o.db_, nullptr)), cache_(std::move(o.cache_)), media_writes_(std::move(o.media_writes_)) {}
    Connection& operator=(Connection&& o) noexcept;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool is_open() const noexcept { return db_ != nullptr; }
    void close() noexcept;

    // Statements are kept after use and handed out again for the same SQL text (reset, with
    // their bindings cleared), so repeated calls skip SQLite's parsing.
    StorageResult<Statement> prepare(std::string_view sql);
    // Runs every statement of `sql` in order, discarding rows; stops at the first failure, whose
    // message then names the statement that failed.
    StorageStatus execute_batch(std::string_view sql);
    // Prepares, binds `args` to ?1, ?2 … and steps to the end; answers the changed rows.
    template <class... A>
    StorageResult<int64_t> execute(std::string_view sql, const A&... args);

    void set_busy_timeout(int milliseconds) noexcept;
    int64_t last_insert_rowid() const noexcept;
    int64_t changes() const noexcept;
    // Rows inserted, changed or deleted through this connection since it opened, triggers included.
    int64_t total_changes() const noexcept;
    bool in_transaction() const noexcept;
    // State that a storage module keeps for this connection (a cache, say): one slot per `key`,
    // the address of an object of that module; empty until the module fills it, dropped on close.
    std::shared_ptr<void>& module_state(const void* key);
    // The error of the connection's last failing call.
    SqliteError last_error() const;

    // The raw handle, for code that registers SQL functions (tests); everything else goes
    // through this wrapper.
    sqlite3* handle() const noexcept { return db_; }

    // What the connection reports of its writes to media rows (media_appends.hpp).
    MediaWriteTracker* media_writes() const noexcept { return media_writes_.get(); }

private:
    explicit Connection(sqlite3* db);
    sqlite3* db_ = nullptr;
    std::shared_ptr<StatementCache> cache_;
    std::shared_ptr<MediaWriteTracker> media_writes_;
};

// One prepared statement. Parameters are 1-based, columns 0-based.
class Statement {
public:
    Statement() = default;
    Statement(Statement&& o) noexcept
        : st_(std::exchange(o.st_, nullptr)), db_(o.db_), cache_(std::move(o.cache_)), sql_(std::move(o.sql_)) {}
    Statement& operator=(Statement&& o) noexcept;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    StorageStatus bind(int index, std::nullopt_t);
    StorageStatus bind(int index, int64_t value);
    StorageStatus bind(int index, double value);
    StorageStatus bind(int index, std::string_view value);
    StorageStatus bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    StorageStatus bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    // Binds the text without a copy: it must stay unchanged until the statement is done with
    // (destroyed, or bound again).
    StorageStatus bind_unowned(int index, std::string_view value);
    // Binds a copy of a value as SQLite holds it (a pre-update hook's old column value).
    StorageStatus bind_value(int index, const sqlite3_value* value);
    StorageStatus bind(int index, bool value) { return bind(index, int64_t{value ? 1 : 0}); }
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                             !std::is_same_v<I, int64_t>, int> = 0>
    StorageStatus bind(int index, I value) { return bind(index, static_cast<int64_t>(value)); }
    template <class T>
    StorageStatus bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, std::nullopt);
    }
    // Binds `args` to ?1, ?2 … in order.
    template <class... A>
    StorageStatus bind_all(const A&... args) {
        int i = 0;
        StorageStatus s;
        ((s = s ? bind(++i, args) : s), ...);
        return s;
    }

    int parameter_count() const noexcept;
    // true: a row is current; false: the statement is done.
    StorageResult<bool> step();
    // Steps to the end; a row is an error ("statement returned rows"). Answers the changed rows.
    StorageResult<int64_t> execute();
    void reset() noexcept;  // keeps the bindings

    int column_count() const noexcept;

    // Typed readers of the current row (rules of the row records: a NULL, a wrong storage
    // class, invalid UTF-8 or an index beyond the columns is a conversion error).
    StorageResult<std::string> text(int col) const;
    StorageResult<std::optional<std::string>> opt_text(int col) const;
    // The TEXT of a column without a copy, valid until the next step or reset; NULL, another
    // storage class or an index beyond the columns is a conversion error. The bytes are not
    // checked for UTF-8 (for scans whose rows are read in full later).
    StorageResult<std::string_view> text_view(int col) const;
    // The same with NULL read as absent.
    StorageResult<std::optional<std::string_view>> opt_text_view(int col) const;
    StorageResult<int64_t> integer(int col) const;
    StorageResult<std::optional<int64_t>> opt_integer(int col) const;
    StorageResult<uint64_t> count(int col) const;  // negative reads as 0
    StorageResult<std::optional<uint64_t>> opt_count(int col) const;
    StorageResult<std::optional<uint32_t>> small_count(int col) const;  // NULL absent, negative 0
    StorageResult<std::optional<int32_t>> year(int col) const;  // outside int32 is an error
    StorageResult<bool> flag(int col) const;
    StorageResult<std::optional<bool>> opt_flag(int col) const;
    StorageResult<double> real(int col) const;  // INTEGER converted
    StorageResult<std::optional<double>> opt_real(int col) const;

private:
    friend class Connection;
    Statement(sqlite3_stmt* st, sqlite3* db, std::shared_ptr<StatementCache> cache, std::string sql)
        : st_(st), db_(db), cache_(std::move(cache)), sql_(std::move(sql)) {}
    void release() noexcept;
    StorageError error() const;
    tl::unexpected<StorageError> conversion(int col, const char* wanted) const;
    StorageStatus check(int col, bool null_ok, bool& is_null) const;
    sqlite3_stmt* st_ = nullptr;
    sqlite3* db_ = nullptr;
    std::shared_ptr<StatementCache> cache_;  // where it goes back after use
    std::string sql_;
};

template <class... A>
StorageResult<int64_t> Connection::execute(std::string_view sql, const A&... args) {
    auto st = prepare(sql);
    if (!st) return storage_fail(std::move(st.error()));
    if (auto b = st->bind_all(args...); !b) return storage_fail(std::move(b.error()));
    return st->execute();
}

// A transaction that rolls back unless committed.
class Transaction {
public:
    enum class Mode { Deferred, Immediate };
    static StorageResult<Transaction> begin(Connection& c, Mode mode = Mode::Deferred);
    Transaction(Transaction&& o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();
    StorageStatus commit();
    void rollback() noexcept;

private:
    explicit Transaction(Connection* c) : c_(c) {}
    Connection* c_ = nullptr;
};

// A named savepoint (nests inside a caller's transaction); rolls back to itself and releases
// unless released. `name` must be a constant of the calling code, never outside text.
class Savepoint {
public:
    static StorageResult<Savepoint> begin(Connection& c, const char* name);
    Savepoint(Savepoint&& o) noexcept : c_(std::exchange(o.c_, nullptr)), name_(o.name_) {}
    Savepoint& operator=(Savepoint&&) = delete;
    ~Savepoint();
    StorageStatus release();

private:
    Savepoint(Connection* c, const char* name) : c_(c), name_(name) {}
    Connection* c_ = nullptr;
    const char* name_ = nullptr;
};

}  // namespace kestova::storage
