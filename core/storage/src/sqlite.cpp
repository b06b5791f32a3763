/*
 * Wraps SQLite's C interface in connections, statements, transactions and savepoints, and turns
 * its result codes into StorageError values. A prepared statement is taken out of the connection's
 * cache, or compiled, and goes back reset and unbound when its Statement ends. The column readers
 * check the stored type first, so SQLite's silent conversions don't apply. Transactions and
 * savepoints run their SQL through the same connection and undo their work on destruction unless
 * they were committed or released.
 */
#include "kestova/storage/sqlite.hpp"

#include <sqlite3.h>

#include <cctype>
#include <limits>
#include <list>
#include <utility>

#include "kestova/common/text.hpp"
#include "media_writes.hpp"
#include "try.hpp"

namespace kestova::storage {
namespace {

SqliteError error_of(sqlite3* db, int code) {
    SqliteError e;
    // The extended code and message belong to the handle's latest call, so this has to run before
    // another SQLite call on it. With no handle, only the generic text for the code is available.
    e.code = db ? sqlite3_extended_errcode(db) : code;
    // The handle may hold a success code at this point; the caller's code is kept then.
    if (e.code == 0 || e.code == SQLITE_ROW || e.code == SQLITE_DONE) e.code = code;
    e.message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return e;
}

tl::unexpected<StorageError> fail_sqlite(sqlite3* db, int code) {
    return storage_fail(StorageError::sqlite(error_of(db, code)));
}

// The first statement of `sql`, for naming it in an error.
std::string head_of(std::string_view sql) {
    std::size_t b = 0;
    while (b < sql.size() && std::isspace(static_cast<unsigned char>(sql[b]))) ++b;
    std::string_view s = sql.substr(b);
    // Only text of at most 200 bytes gets its trailing white space removed; longer text is cut and
    // marked.
    if (s.size() > 200) return std::string(s.substr(0, 200)) + "…";
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

// Finished statements by SQL text, newest first; closing the connection finalizes them, and a
// statement that comes back after that is finalized at once.
struct StatementCache {
    static constexpr std::size_t kCapacity = 64;
    // Holds idle statements only, and owns them. One in use is absent, so two live statements with
    // the same text can both come back and leave two entries.
    std::list<std::pair<std::string, sqlite3_stmt*>> entries;
    // Turns false for good in clear(), after which put() finalizes instead of storing.
    bool open = true;
    std::list<std::pair<const void*, std::shared_ptr<void>>> module_states;  // slots stay in place

    // Moves the entry (its text too) out to the caller; a null statement when there is none.
    std::pair<std::string, sqlite3_stmt*> take(std::string_view sql) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->first == sql) {
                // Moved out first, because erase destroys the list node.
                auto entry = std::move(*it);
                entries.erase(it);
                return entry;
            }
        }
        return {std::string(), nullptr};
    }
    void put(std::string sql, sqlite3_stmt* st) {
        if (!open) {
            sqlite3_finalize(st);
            return;
        }
        entries.emplace_front(std::move(sql), st);
        // The 65th entry pushes out the one at the back, which has gone unused the longest.
        if (entries.size() > kCapacity) {
            sqlite3_finalize(entries.back().second);
            entries.pop_back();
        }
    }
    // Finalizes the idle statements only. Those still in use share this object and are finalized
    // when they reach put().
    void clear() {
        for (auto& e : entries) sqlite3_finalize(e.second);
        entries.clear();
        module_states.clear();
        open = false;
    }
};

// ------------------------------------------------------------------------------------------------
// Connection

Connection::Connection(sqlite3* db)
    : db_(db), cache_(std::make_shared<StatementCache>()), media_writes_(track_media_writes(db)) {}

StorageResult<Connection> Connection::open(const std::string& path) {
    // c_str() would end at the NUL and open a different, shorter name.
    if (path.find('\0') != std::string::npos) {
        return storage_fail(StorageError::sqlite({SQLITE_CANTOPEN, "path contains a NUL character"}));
    }
    // Without SQLITE_OPEN_URI a "file:" name is an ordinary file name, unless this SQLite was
    // built to read URIs everywhere; a "./" in front keeps it an ordinary relative name then.
    std::string name = path;
    if (name.rfind("file:", 0) == 0) name = "./" + name;
    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use
    // one connection at the same time. Extended codes keep the primary code in their low byte:
    // 2067 & 0xff is 19, SQLITE_CONSTRAINT.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle; its message must be copied before the
        // close, and the close is needed to free it.
        SqliteError e = error_of(db, rc);
        sqlite3_close_v2(db);
        return storage_fail(StorageError::sqlite(std::move(e)));
    }
    sqlite3_extended_result_codes(db, 1);
    return Connection(db);
}

Connection& Connection::operator=(Connection&& o) noexcept {
    // Closing on self-assignment would destroy the very handle to be kept. Statements hold the raw
    // handle and survive a move, but Transaction and Savepoint hold the Connection's address, so
    // it must stay in place while one is open.
    if (this != &o) {
        close();
        db_ = std::exchange(o.db_, nullptr);
        cache_ = std::move(o.cache_);
        media_writes_ = std::move(o.media_writes_);
    }
    return *this;
}

Connection::~Connection() { close(); }

// The order matters: idle statements are finalized and write tracking stops while the handle is
// still open. sqlite3_close_v2 then puts off the real close until the last live statement is
// finalized. A second call finds everything empty and does nothing.
void Connection::close() noexcept {
    if (cache_) {
        cache_->clear();
        cache_.reset();
    }
    if (db_ && media_writes_) stop_media_writes(db_, *media_writes_);
    media_writes_.reset();
    if (db_) sqlite3_close_v2(std::exchange(db_, nullptr));
}

// A cached statement leaves the cache while in use, so it has one owner at a time, and its text
// travels along to serve as the key on return.
StorageResult<Statement> Connection::prepare(std::string_view sql) {
    if (cache_) {
        auto [text, cached] = cache_->take(sql);
        if (cached) return Statement(cached, db_, cache_, std::move(text));
    }
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, &tail);
    if (rc != SQLITE_OK) return fail_sqlite(db_, rc);
    // SQLite reports success with a null statement for blank or comment-only text; here that
    // becomes an error, since the caller expects something to step.
    if (!st) return storage_fail(StorageError::sqlite({SQLITE_MISUSE, "empty statement"}));
    // Only a statement that is the whole text can be handed out again for that text.
    const bool whole = std::string_view(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail))
                           .find_first_not_of(" \t\r\n;") == std::string_view::npos;
    // "SELECT 1; " may be cached, but "SELECT 1; SELECT 2" may not: just its first statement was
    // compiled, and the Statement without a cache finalizes it at the end.
    return Statement(st, db_, whole ? cache_ : nullptr, whole ? std::string(sql) : std::string());
}

// Runs the statements one after another, dropping any rows. It opens no transaction, so statements
// before a failing one keep their effect unless the caller has opened one.
StorageStatus Connection::execute_batch(std::string_view sql) {
    const char* p = sql.data();
    const char* end = p + sql.size();
    while (p < end) {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db_, p, static_cast<int>(end - p), &st, &tail);
        std::string_view one(p, static_cast<std::size_t>(tail - p));
        if (rc != SQLITE_OK) {
            SqliteError e = error_of(db_, rc);
            e.message = e.message + " in: " + head_of(one);
            return storage_fail(StorageError::sqlite(std::move(e)));
        }
        // Must advance before the null check, or a trailing comment would be compiled again
        // without end.
        p = tail;
        if (!st) continue;  // white space or a comment
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            // The error is read before sqlite3_finalize, which can change what the handle reports.
            SqliteError e = error_of(db_, rc);
            e.message = e.message + " in: " + head_of(one);
            sqlite3_finalize(st);
            return storage_fail(StorageError::sqlite(std::move(e)));
        }
        sqlite3_finalize(st);
    }
    return {};
}

void Connection::set_busy_timeout(int ms) noexcept { sqlite3_busy_timeout(db_, ms); }
int64_t Connection::last_insert_rowid() const noexcept { return sqlite3_last_insert_rowid(db_); }
// SQLite counts the latest INSERT, UPDATE or DELETE here; other statements leave the number as it
// was.
int64_t Connection::changes() const noexcept { return sqlite3_changes64(db_); }
int64_t Connection::total_changes() const noexcept { return sqlite3_total_changes64(db_); }
// Returns the slot for this key, adding an empty one on first use. Keys are compared by address,
// not by content. The reference holds until the connection closes, as later slots don't move
// earlier ones.
std::shared_ptr<void>& Connection::module_state(const void* key) {
    if (!cache_) cache_ = std::make_shared<StatementCache>();
    for (auto& [k, state] : cache_->module_states)
        if (k == key) return state;
    return cache_->module_states.emplace_back(key, nullptr).second;
}
// SQLite leaves autocommit mode for an outermost savepoint too, so this is true inside one without
// any BEGIN.
bool Connection::in_transaction() const noexcept { return db_ && !sqlite3_get_autocommit(db_); }
SqliteError Connection::last_error() const { return error_of(db_, sqlite3_errcode(db_)); }

// ------------------------------------------------------------------------------------------------
// Statement

Statement& Statement::operator=(Statement&& o) noexcept {
    // The statement held so far goes back to its cache or is finalized before the other one is
    // taken over.
    if (this != &o) {
        release();
        st_ = std::exchange(o.st_, nullptr);
        db_ = o.db_;
        cache_ = std::move(o.cache_);
        sql_ = std::move(o.sql_);
    }
    return *this;
}

Statement::~Statement() { release(); }

void Statement::release() noexcept {
    if (!st_) return;
    sqlite3_stmt* st = std::exchange(st_, nullptr);
    if (cache_) {
        // The reset ends a read that is still open. Bindings survive a reset, so they are cleared
        // as well; otherwise the next user of this text could run with an old value.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        cache_->put(std::move(sql_), st);
        cache_.reset();
    } else {
        sqlite3_finalize(st);
    }
}

// Reports the handle's latest error, not one kept for this statement, so it has to be asked for
// right after the failure.
StorageError Statement::error() const { return StorageError::sqlite(error_of(db_, sqlite3_errcode(db_))); }

// Returns from the enclosing method on both paths, so it has to be the last thing in a body.
#define KV_BIND(call)                                   \
    do {                                                \
        int rc = (call);                                \
        if (rc != SQLITE_OK) return fail_sqlite(db_, rc); \
        return {};                                      \
    } while (0)

StorageStatus Statement::bind(int i, std::nullopt_t) { KV_BIND(sqlite3_bind_null(st_, i)); }
StorageStatus Statement::bind(int i, int64_t v) { KV_BIND(sqlite3_bind_int64(st_, i, v)); }
StorageStatus Statement::bind(int i, double v) { KV_BIND(sqlite3_bind_double(st_, i, v)); }
StorageStatus Statement::bind(int i, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end right after the call.
    KV_BIND(sqlite3_bind_text64(st_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}
// SQLite keeps the pointer without copying. The bytes must stay alive and unchanged until the
// parameter is bound again or the statement is released.
StorageStatus Statement::bind_unowned(int i, std::string_view v) {
    KV_BIND(sqlite3_bind_text64(st_, i, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8));
}
StorageStatus Statement::bind_value(int i, const sqlite3_value* v) { KV_BIND(sqlite3_bind_value(st_, i, v)); }
#undef KV_BIND

int Statement::parameter_count() const noexcept { return sqlite3_bind_parameter_count(st_); }

// True means that a row is ready to read, false that the statement has finished.
StorageResult<bool> Statement::step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return fail_sqlite(db_, rc);
}

// Meant for statements that give no rows; a row is reported as misuse. After success the statement
// is not reset, so a loop has to call reset() before it binds again. The returned count has
// meaning only after an INSERT, UPDATE or DELETE.
StorageResult<int64_t> Statement::execute() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) {
        sqlite3_reset(st_);
        return storage_fail(StorageError::sqlite({SQLITE_MISUSE, "statement returned rows"}));
    }
    if (rc != SQLITE_DONE) return fail_sqlite(db_, rc);
    return static_cast<int64_t>(sqlite3_changes64(db_));
}

// The result is ignored because sqlite3_reset only repeats the error of the last step. Bindings
// stay in place.
void Statement::reset() noexcept { sqlite3_reset(st_); }
int Statement::column_count() const noexcept { return sqlite3_column_count(st_); }

namespace {
const char* type_name(int t) {
    switch (t) {
        case SQLITE_INTEGER: return "Integer";
        case SQLITE_FLOAT: return "Real";
        case SQLITE_TEXT: return "Text";
        case SQLITE_BLOB: return "Blob";
        default: return "Null";
    }
}
}  // namespace

tl::unexpected<StorageError> Statement::conversion(int col, const char* wanted) const {
    std::string msg;
    // The index is checked first, since the name and type lookups below need a real column. A NULL
    // title might read "invalid column type Null at index 3, name title (wanted text)".
    if (col < 0 || col >= sqlite3_column_count(st_)) {
        msg = "invalid column index: " + std::to_string(col);
    } else {
        const char* name = sqlite3_column_name(st_, col);
        msg = std::string("invalid column type ") + type_name(sqlite3_column_type(st_, col)) + " at index " +
              std::to_string(col) + ", name " + (name ? name : "?") + " (wanted " + wanted + ")";
    }
    return storage_fail(StorageError::sqlite({0, std::move(msg)}));
}

StorageResult<std::optional<std::string>> Statement::opt_text(int col) const {
    if (col < 0 || col >= sqlite3_column_count(st_)) return conversion(col, "text");
    // The type has to be read before sqlite3_column_text, which may convert the value and leave
    // the type undefined.
    int t = sqlite3_column_type(st_, col);
    if (t == SQLITE_NULL) return std::optional<std::string>{};
    if (t != SQLITE_TEXT) return conversion(col, "text");
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    // Asking for the length after the text gives the size of the UTF-8 form, and passing it keeps
    // any NUL inside the text.
    std::string s(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st_, col)));
    // SQLite stores text bytes without checking their encoding, so it is checked here.
    if (!text::valid_utf8(s)) {
        return storage_fail(StorageError::sqlite({0, "invalid UTF-8 at index " + std::to_string(col)}));
    }
    return std::optional<std::string>(std::move(s));
}

// The view points into SQLite's own memory and ends with the next step, reset or release. Unlike
// opt_text, this doesn't check the encoding.
StorageResult<std::string_view> Statement::text_view(int col) const {
    if (col < 0 || col >= sqlite3_column_count(st_) || sqlite3_column_type(st_, col) != SQLITE_TEXT) {
        return conversion(col, "text");
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    return std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st_, col)));
}

StorageResult<std::optional<std::string_view>> Statement::opt_text_view(int col) const {
    // Only NULL in a valid column is settled here; a bad index falls through to text_view, which
    // reports it.
    if (col >= 0 && col < sqlite3_column_count(st_) && sqlite3_column_type(st_, col) == SQLITE_NULL) {
        return std::optional<std::string_view>();
    }
    KV_TRY_ASSIGN(auto view, text_view(col));
    return std::optional<std::string_view>(view);
}

StorageResult<std::string> Statement::text(int col) const {
    auto r = opt_text(col);
    if (!r) return storage_fail(std::move(r.error()));
    if (!*r) return conversion(col, "text");
    return std::move(**r);
}

StorageResult<std::optional<int64_t>> Statement::opt_integer(int col) const {
    if (col < 0 || col >= sqlite3_column_count(st_)) return conversion(col, "integer");
    int t = sqlite3_column_type(st_, col);
    if (t == SQLITE_NULL) return std::optional<int64_t>{};
    // No conversion takes place: the real 3.0 and the text "3" are both refused.
    if (t != SQLITE_INTEGER) return conversion(col, "integer");
    return std::optional<int64_t>(sqlite3_column_int64(st_, col));
}

StorageResult<int64_t> Statement::integer(int col) const {
    auto r = opt_integer(col);
    if (!r) return storage_fail(std::move(r.error()));
    if (!*r) return conversion(col, "integer");
    return **r;
}

StorageResult<std::optional<uint64_t>> Statement::opt_count(int col) const {
    auto r = opt_integer(col);
    if (!r) return storage_fail(std::move(r.error()));
    if (!*r) return std::optional<uint64_t>{};
    // A negative number becomes 0, so -5 reads as 0, and NULL stays empty.
    return std::optional<uint64_t>(**r < 0 ? 0 : static_cast<uint64_t>(**r));
}

StorageResult<uint64_t> Statement::count(int col) const {
    auto r = integer(col);
    if (!r) return storage_fail(std::move(r.error()));
    return *r < 0 ? uint64_t{0} : static_cast<uint64_t>(*r);
}

StorageResult<std::optional<uint32_t>> Statement::small_count(int col) const {
    auto r = opt_integer(col);
    if (!r) return storage_fail(std::move(r.error()));
    if (!*r) return std::optional<uint32_t>{};
    int64_t v = **r;
    if (v < 0) v = 0;
    // Too large is an error rather than a clamp: 4294967295 passes and 4294967296 fails.
    if (v > std::numeric_limits<uint32_t>::max()) return conversion(col, "32-bit count");
    return std::optional<uint32_t>(static_cast<uint32_t>(v));
}

StorageResult<std::optional<int32_t>> Statement::year(int col) const {
    auto r = opt_integer(col);
    if (!r) return storage_fail(std::move(r.error()));
    if (!*r) return std::optional<int32_t>{};
    int64_t v = **r;
    // Negative values are allowed; only what doesn't fit 32 signed bits is refused.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        return storage_fail(StorageError::sqlite({0, "integer " + std::to_string(v) + " out of range at index " +
                                                         std::to_string(col)}));
    }
    return std::optional<int32_t>(static_cast<int32_t>(v));
}

StorageResult<bool> Statement::flag(int col) const {
    auto r = integer(col);
    if (!r) return storage_fail(std::move(r.error()));
    return *r != 0;
}

// Keeps NULL apart from false, where flag() refuses NULL.
StorageResult<std::optional<bool>> Statement::opt_flag(int col) const {
    auto r = opt_integer(col);
    if (!r) return storage_fail(std::move(r.error()));
    if (!*r) return std::optional<bool>{};
    return std::optional<bool>(**r != 0);
}

StorageResult<std::optional<double>> Statement::opt_real(int col) const {
    if (col < 0 || col >= sqlite3_column_count(st_)) return conversion(col, "real");
    int t = sqlite3_column_type(st_, col);
    if (t == SQLITE_NULL) return std::optional<double>{};
    // Integers pass too, since an SQL expression can give a whole number where a real is expected.
    if (t != SQLITE_INTEGER && t != SQLITE_FLOAT) return conversion(col, "real");
    return std::optional<double>(sqlite3_column_double(st_, col));
}

StorageResult<double> Statement::real(int col) const {
    auto r = opt_real(col);
    if (!r) return storage_fail(std::move(r.error()));
    if (!*r) return conversion(col, "real");
    return **r;
}

// ------------------------------------------------------------------------------------------------
// Transactions

namespace {
// Runs one constant statement through the connection's statement cache.
StorageStatus run(Connection& c, std::string_view sql) {
    auto r = c.execute(sql);
    if (!r) return storage_fail(std::move(r.error()));
    return {};
}
}  // namespace

// Immediate takes the write lock at once, while deferred waits until a statement needs a lock.
// SQLite refuses BEGIN inside an open transaction; nested work needs a Savepoint.
StorageResult<Transaction> Transaction::begin(Connection& c, Mode mode) {
    auto r = run(c, mode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
    if (!r) return storage_fail(std::move(r.error()));
    return Transaction(&c);
}

Transaction::~Transaction() { rollback(); }

StorageStatus Transaction::commit() {
    if (!c_) return {};
    auto r = run(*c_, "COMMIT");
    // A failed COMMIT, for instance on a busy database, can leave the transaction open, so it is
    // rolled back and the commit's error is returned.
    if (!r) {
        rollback();
        return r;
    }
    c_ = nullptr;
    return {};
}

void Transaction::rollback() noexcept {
    if (!c_) return;
    Connection* c = std::exchange(c_, nullptr);
    // SQLite ends the transaction by itself after some errors, such as a full disk, and a ROLLBACK
    // would then fail.
    if (c->in_transaction()) (void)run(*c, "ROLLBACK");
}

StorageResult<Savepoint> Savepoint::begin(Connection& c, const char* name) {
    // The name goes into the SQL unquoted, so it must be a plain identifier.
    auto r = run(c, std::string("SAVEPOINT ") + name);
    if (!r) return storage_fail(std::move(r.error()));
    return Savepoint(&c, name);
}

// ROLLBACK TO undoes the changes but leaves the savepoint on the stack, so RELEASE has to follow
// to remove it.
Savepoint::~Savepoint() {
    if (!c_) return;
    Connection* c = std::exchange(c_, nullptr);
    (void)run(*c, std::string("ROLLBACK TO ") + name_);
    (void)run(*c, std::string("RELEASE ") + name_);
}

// Releasing the outermost savepoint commits, so it can fail as a commit can. c_ then stays set and
// the destructor rolls back.
StorageStatus Savepoint::release() {
    if (!c_) return {};
    auto r = run(*c_, std::string("RELEASE ") + name_);
    if (!r) return r;
    c_ = nullptr;
    return {};
}

}  // namespace kestova::storage
