// gen_large_db: writes an SQLite question bank of the size asked for, with the
// same two tables as the users' databases (and no index beyond the primary keys),
// every page enciphered for real with the stored-content recipe, then reads a
// sample of rows back and deciphers them.
//
// The content key prefix is read from a file (created with a new random prefix,
// readable by its owner only, when it does not exist); it is never printed.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_pages.h"
#include "crypto/QELblowfish.h"
#include "pages/PageCipher.h"

using namespace bench;

namespace {

// The defaults give the same bank as the ratio preset: 1000 tasks with 10 answers each.
struct Options {
    std::string Output;
    std::string PrefixFile;
    int32_t Tasks = 1000;
    int32_t AnswersPerTask = 10;
    size_t TaskMin = 400, TaskMax = 8000;
    size_t AnswerMin = 40, AnswerMax = 1200;
    uint64_t Seed = 1;
    int VerifyTasks = 100;
    bool Force = false;
};

const char kUsage[] =
    "usage: gen_large_db [options] --prefix-file PATH OUTPUT.sqlite\n"
    "  --preset large|ratio|display  100000 tasks x 10 answers | 1000 x 10 | 1 task x 1000 answers of 4096 B\n"
    "  --tasks N  --answers-per-task K\n"
    "  --task-bytes MIN:MAX  --answer-bytes MIN:MAX   page lengths (defaults 400:8000 and 40:1200)\n"
    "  --seed S         content and lengths follow from it (default 1)\n"
    "  --verify N       tasks read back and deciphered with their answers (default 100)\n"
    "  --force          replace OUTPUT if it exists\n"
    "  --prefix-file    settings file with the line ContentKeyPrefix=<32 characters>; made when missing\n";

// Errors travel as exceptions to main, which prints them with the usage text and returns 2.
[[noreturn]] void Fail(const std::string& message) {
    throw std::runtime_error(message);
}

// Equal ends are allowed and fix the length: 4096:4096 makes each page 4096 bytes. Text without a
// leading number makes stoul throw, which main reports like a Fail.
void ParseRange(const std::string& text, size_t& lo, size_t& hi) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) Fail("expected MIN:MAX, got " + text);
    lo = std::stoul(text.substr(0, colon));
    hi = std::stoul(text.substr(colon + 1));
    if (hi < lo) Fail("MAX below MIN in " + text);
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i past the value, so the loop does not take it for an argument of its own.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail(a + " needs a value");
            return argv[++i];
        };
        // Arguments apply from left to right, so a later one wins: "--preset display --tasks 5"
        // gives 5 tasks of 1000 answers, the reverse order gives 1 task.
        if (a == "--preset") {
            const std::string p = value();
            if (p == "large")
                o.Tasks = 100000, o.AnswersPerTask = 10;
            else if (p == "ratio")
                o.Tasks = 1000, o.AnswersPerTask = 10;
            else if (p == "display")
                o.Tasks = 1, o.AnswersPerTask = 1000, o.AnswerMin = o.AnswerMax = 4096;
            else
                Fail("unknown preset " + p);
        } else if (a == "--tasks")
            o.Tasks = std::stoi(value());
        else if (a == "--answers-per-task")
            o.AnswersPerTask = std::stoi(value());
        else if (a == "--task-bytes")
            ParseRange(value(), o.TaskMin, o.TaskMax);
        else if (a == "--answer-bytes")
            ParseRange(value(), o.AnswerMin, o.AnswerMax);
        else if (a == "--seed")
            o.Seed = std::stoull(value());
        else if (a == "--verify")
            o.VerifyTasks = std::stoi(value());
        else if (a == "--force")
            o.Force = true;
        else if (a == "--prefix-file")
            o.PrefixFile = value();
        else if (!a.empty() && a[0] != '-' && o.Output.empty())
            o.Output = a;
        else
            Fail("unexpected argument " + a);
    }
    if (o.Output.empty() || o.PrefixFile.empty()) Fail("OUTPUT and --prefix-file are required");
    if (o.Tasks < 1 || o.AnswersPerTask < 0) Fail("--tasks must be at least 1, --answers-per-task at least 0");
    // The highest answer Id is Tasks times AnswersPerTask, so this bound keeps AnswerId within
    // int32_t. The product is taken in 64 bits, since 300000 x 10000 = 3000000000 would already
    // overflow in 32.
    if (int64_t{o.Tasks} * o.AnswersPerTask > INT32_MAX) Fail("too many answers for 32-bit Ids");
    return o;
}

// Bytes from 0x80 up are refused whether char is signed (they are below 0x20) or unsigned (they
// are above 0x7E).
bool IsPrefix(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// The prefix file is a settings file in the viewer's form, one line
// "ContentKeyPrefix=<32 characters>"; a file holding only the 32 characters is
// accepted too.
std::string ReadOrMakePrefix(const std::string& path) {
    static const std::string key = "ContentKeyPrefix=";
    std::ifstream in(path, std::ios::binary);
    if (in) {
        // The whole file is taken as one line. Line ends at its end are dropped, but one further
        // in stays and fails IsPrefix, so a file with other settings beside the prefix is refused.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (text.compare(0, key.size(), key) == 0) text.erase(0, key.size());
        if (!IsPrefix(text)) Fail(path + " does not hold a prefix of 32 printable ASCII characters");
        return text;
    }
    // No quote, "#" or ";", which the settings file would take for quoting or comments.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!%+-.";
    std::random_device rd;
    std::string prefix;
    // sizeof counts the closing NUL, which must not be drawn; hence the minus 1.
    for (int i = 0; i < 32; ++i) prefix += alphabet[rd() % (sizeof alphabet - 1)];
    // O_EXCL refuses a path that exists, so a prefix file that is there but could not be opened
    // above is not overwritten; banks made with it would otherwise lose their key.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) Fail("cannot create " + path);
    const std::string line = key + prefix + "\n";
    // A short write counts as a failure too, since a cut prefix would be of no use.
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!ok) Fail("cannot write " + path);
    return prefix;
}

// Owns the connection and turns SQLite errors into exceptions. Statements from Prepare belong to
// the caller, who finalizes them before the Db goes away: sqlite3_close does not close a
// connection that still has statements.
class Db {
public:
    Db(const std::string& path, int flags) {
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) Fail("cannot open " + path);
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db_));
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db_));
        return st;
    }
    // For statements that return no rows. The reset makes the statement ready to be bound and run
    // again but keeps its bound values.
    void Step(sqlite3_stmt* st) {
        if (sqlite3_step(st) != SQLITE_DONE) Fail(sqlite3_errmsg(db_));
        sqlite3_reset(st);
    }

private:
    sqlite3* db_ = nullptr;
};

// The users' schema, exactly: primary keys on Id and nothing else.
const char kSchema[] =
    "CREATE TABLE t_Tasks(Id INTEGER PRIMARY KEY, Caption TEXT, HtmlContCmpr BLOB, HtmlImgCont BLOB, Score INTEGER);"
    "CREATE TABLE t_Answers(Id INTEGER PRIMARY KEY, TaskID INTEGER, Caption TEXT, HtmlContCmpr BLOB, IsRight "
    "INTEGER);";

// Enciphers into one buffer that the next call overwrites, so a returned reference must be used up
// before then. The row's Id goes into the cipher along with the prefix; the output is as long as
// the page.
class Encipherer {
public:
    explicit Encipherer(const std::string& prefix) : pages_(prefix) {}
    const std::vector<uint8_t>& operator()(int32_t id, const std::string& page) {
        out_.resize(page.size());
        pages_.encipher(id, page.data(), out_.data(), page.size());
        return out_;
    }

private:
    qel::PageDecipherer pages_;
    std::vector<uint8_t> out_;
};

// Numbers answers without gaps across tasks. With 10 answers per task, task 3 has Ids 21 to 30 and
// task 4 starts at 31. Generate and Verify must share this numbering, as the Id decides both the
// page's content and its enciphering.
int32_t AnswerId(const Options& o, int32_t task, int32_t slot) {
    return (task - 1) * o.AnswersPerTask + slot + 1;
}

// Fills a new database with pages that follow from the seed, table and Id alone, which lets Verify
// make the expected pages again instead of keeping them.
void Generate(const Options& o, const std::string& prefix, const std::string& path) {
    Db db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // With no journal and no syncing, a broken run cannot be rolled back; main therefore has this
    // written to a partial file first. The negative cache size is in KiB: 65536 KiB is 64 MiB.
    db.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;");
    db.Exec(kSchema);
    // One transaction around the inserts; otherwise each row would be a commit of its own.
    db.Exec("BEGIN");
    sqlite3_stmt* task = db.Prepare("INSERT INTO t_Tasks VALUES(?1, ?2, ?3, ?4, ?5)");
    sqlite3_stmt* answer = db.Prepare("INSERT INTO t_Answers VALUES(?1, ?2, ?3, ?4, ?5)");
    Encipherer encipher(prefix);
    std::vector<uint8_t> image;
    // A bank is built task by task: each task is followed by its answers.
    for (int32_t t = 1; t <= o.Tasks; ++t) {
        const std::string page =
            PageText(o.Seed, PageTable::Tasks, t, PageLength(o.Seed, PageTable::Tasks, t, o.TaskMin, o.TaskMax));
        // One hash decides the picture, the score and the right answer. For h = 1005 the task gets
        // a picture of 200 + 1005 = 1205 bytes, each 237 (1005 mod 256), and a score of 15. With
        // 10 answers, 1005 >> 8 = 3 makes the fourth one right.
        const uint64_t h = RowHash(o.Seed, PageTable::Tasks, t, 3);
        const std::string caption = "Task " + std::to_string(t);
        sqlite3_bind_int(task, 1, t);
        sqlite3_bind_text(task, 2, caption.c_str(), -1, SQLITE_TRANSIENT);
        const auto& blob = encipher(t, page);
        // SQLITE_STATIC means SQLite makes no copy, so the buffer has to stay unchanged until the
        // Step below. That holds because the first answer is enciphered into it only after that
        // Step.
        sqlite3_bind_blob(task, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
        if (h % 5 == 0) {  // one task in five has a picture
            image.assign(200 + h % 1800, static_cast<uint8_t>(h));
            sqlite3_bind_blob(task, 4, image.data(), static_cast<int>(image.size()), SQLITE_STATIC);
        } else {
            // Needed because a reset keeps bindings: without it a task with no picture would be
            // stored with the last one bound.
            sqlite3_bind_null(task, 4);
        }
        sqlite3_bind_int(task, 5, static_cast<int>(h % 30));
        db.Step(task);
        // The test avoids a remainder by zero when tasks have no answers.
        const int32_t right = o.AnswersPerTask ? static_cast<int32_t>((h >> 8) % o.AnswersPerTask) : 0;
        for (int32_t j = 0; j < o.AnswersPerTask; ++j) {
            const int32_t id = AnswerId(o, t, j);
            const std::string text = PageText(o.Seed, PageTable::Answers, id,
                                              PageLength(o.Seed, PageTable::Answers, id, o.AnswerMin, o.AnswerMax));
            const std::string label = "Answer " + std::to_string(j + 1);
            sqlite3_bind_int(answer, 1, id);
            sqlite3_bind_int(answer, 2, t);
            sqlite3_bind_text(answer, 3, label.c_str(), -1, SQLITE_TRANSIENT);
            const auto& ablob = encipher(id, text);
            sqlite3_bind_blob(answer, 4, ablob.data(), static_cast<int>(ablob.size()), SQLITE_STATIC);
            sqlite3_bind_int(answer, 5, j == right ? 1 : 0);
            db.Step(answer);
        }
        if (t % 10000 == 0) std::fprintf(stderr, "  %d tasks\n", t);
    }
    sqlite3_finalize(task);
    sqlite3_finalize(answer);
    db.Exec("COMMIT");
}

// Deciphers one stored row and compares it with the page it was made from.
bool RowMatches(sqlite3_stmt* st, const std::string& prefix, const std::string& expected, int32_t id) {
    // The blob pointer lasts only until the statement is stepped or reset, so the caller resets
    // after this comparison.
    const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
    const size_t n = static_cast<size_t>(sqlite3_column_bytes(st, 0));
    // Must come before memcmp, which reads n bytes from both sides.
    if (n != expected.size()) return false;
    std::vector<uint8_t> page(n);
    qel::PageDecipherer(prefix).decipher(id, blob, page.data(), n);
    return std::memcmp(page.data(), expected.data(), n) == 0;
}

// Tasks spread over the whole table, each with all of its answers.
int Verify(const Options& o, const std::string& prefix) {
    Db db(o.Output, SQLITE_OPEN_READONLY);
    sqlite3_stmt* task = db.Prepare("SELECT HtmlContCmpr FROM t_Tasks WHERE Id = ?1");
    // Id alone would find the row; the TaskID condition makes an answer filed under the wrong task
    // count as missing.
    sqlite3_stmt* answer = db.Prepare("SELECT HtmlContCmpr FROM t_Answers WHERE Id = ?1 AND TaskID = ?2");
    int checked = 0;
    // Steps the bound statement and deciphers its row against the page made for that Id.
    auto check = [&](sqlite3_stmt* row, PageTable table, int32_t id, size_t minBytes, size_t maxBytes,
                     const char* what) {
        const size_t len = PageLength(o.Seed, table, id, minBytes, maxBytes);
        // The step has to come first: the columns can be read only once a row is there.
        if (sqlite3_step(row) != SQLITE_ROW || !RowMatches(row, prefix, PageText(o.Seed, table, id, len), id))
            Fail(std::string(what) + " " + std::to_string(id) + " does not decipher to its page");
        // A stepped statement refuses new bindings until it is reset.
        sqlite3_reset(row);
        ++checked;
    };
    const int count = std::min(o.VerifyTasks, o.Tasks);
    for (int k = 0; k < count; ++k) {
        // Spreads the picks evenly from the first task to the last. For 100 of 1000 tasks, k = 0
        // gives 1, k = 1 gives 1 + 999 / 99 = 11 and k = 99 gives 1000. As count is at most Tasks,
        // no task comes up twice. With a count of 1 the max avoids a division by zero and task 1
        // is picked.
        const int32_t t = static_cast<int32_t>(1 + int64_t{k} * (o.Tasks - 1) / std::max(1, count - 1));
        sqlite3_bind_int(task, 1, t);
        check(task, PageTable::Tasks, t, o.TaskMin, o.TaskMax, "task");
        for (int32_t j = 0; j < o.AnswersPerTask; ++j) {
            const int32_t id = AnswerId(o, t, j);
            sqlite3_bind_int(answer, 1, id);
            sqlite3_bind_int(answer, 2, t);
            check(answer, PageTable::Answers, id, o.AnswerMin, o.AnswerMax, "answer");
        }
    }
    sqlite3_finalize(task);
    sqlite3_finalize(answer);
    return checked;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options o = ParseOptions(argc, argv);
        struct stat st;
        // Checked before the prefix is read or made, so a refused run leaves no new prefix file
        // behind.
        if (::stat(o.Output.c_str(), &st) == 0 && !o.Force) Fail(o.Output + " exists (use --force to replace it)");
        const std::string prefix = ReadOrMakePrefix(o.PrefixFile);
        const std::string partial = o.Output + ".partial";
        // A leftover from a broken run would already hold the tables, and CREATE TABLE would fail
        // on it.
        std::remove(partial.c_str());
        const auto start = std::chrono::steady_clock::now();
        Generate(o, prefix, partial);
        // The rename replaces an existing output only once the new bank is complete; if Generate
        // throws, the old file is untouched.
        if (std::rename(partial.c_str(), o.Output.c_str()) != 0) Fail("cannot rename " + partial);
        // The time covers writing and renaming, not the reading back.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int checked = Verify(o, prefix);
        ::stat(o.Output.c_str(), &st);
        std::printf("%s: tasks %d, answers %lld, %.1f MB, written in %.1f s; %d rows read back and deciphered\n",
                    o.Output.c_str(), o.Tasks, static_cast<long long>(o.Tasks) * o.AnswersPerTask,
                    static_cast<double>(st.st_size) / 1e6, seconds, checked);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_large_db: %s\n%s", e.what(), kUsage);
        return 2;
    }
}
