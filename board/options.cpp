/*
 * Turns the board server's command line into BoardOptions. Defaults come first: the database from
 * the environment, the verifier beside the running program, one worker per core and a host:pid
 * name. Each flag and its value then overwrite them in order, so a flag given twice keeps its last
 * value. Text flags are copied as given, and count flags must be whole, non-negative numbers. The
 * first problem ends parsing with an error sentence, and --help ends it at once. Options come back
 * only from a line that also passes the final range checks.
 */
#include "board/options.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>
#include <unistd.h>

// The defaults this text lists are the ones BoardOptions and ParseBoardOptions set, so changing
// one means changing the text too.
const char* const BoardUsage = R"(Usage: spindrift-board [options]
A world score board for Spindrift: takes rounds over HTTP, re-plays each one with the game's own
verifier before it ranks it, and keeps everything in PostgreSQL.

  --db CONNINFO          PostgreSQL connection string (else $SPINDRIFT_BOARD_DB, else libpq's
                         PGHOST, PGPORT, PGUSER, PGDATABASE, PGPASSWORD)
  --listen ADDRESS       address to serve on (default 127.0.0.1)
  --port N               port to serve on (default 8080; 0 picks a free one)
  --verifier PATH        the game program that re-plays rounds (default: spindrift beside this one)
  --workers N            verification threads (default: the number of cores; 0 verifies nothing)
  --lease SECONDS        how long a claimed verification stays this process's (default 120)
  --verify-cpu SECONDS   CPU time one verification may take (default 30)
  --verify-wall SECONDS  wall-clock time one verification may take (default 60)
  --verify-memory MIB    address space one verification may take (default 1024; 0: no limit)
  --key-limit N          submissions one key may make per hour (default 120)
  --address-limit N      submissions one address may make per hour (default 600)
  --name TEXT            this process's name in leases and logs (default host:pid)
  --play DIR             serve the browser build in DIR (scripts/web.sh makes build/web) at /play/
  --help                 this text
)";

namespace {

std::string ProgramFolder() {
    char path[PATH_MAX];
    // readlink does not terminate its result, so one byte is kept back and n builds the string. A
    // failed read (n of -1) or an empty one gives the current folder.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string self(path, std::size_t(n));
    // Everything before the last slash: /usr/local/bin/board gives /usr/local/bin.
    return self.substr(0, self.rfind('/'));
}

std::string DefaultName() {
    char host[256] = "board";
    // Writing at most 255 bytes leaves the buffer's last byte zero, so even a cut-off host name
    // ends. Host db1 with pid 42 gives "db1:42".
    gethostname(host, sizeof host - 1);
    return std::string(host) + ":" + std::to_string(getpid());
}

bool ReadCount(std::string_view text, int& out) {
    int value = 0;
    // from_chars must consume the whole text: "30" is read, "30s" stops early, and "-1" is refused
    // as negative. out is written only on success.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return false;
    out = value;
    return true;
}

} // namespace

ParsedOptions ParseBoardOptions(int argc, char** argv) {
    BoardOptions o;
    if (const char* db = std::getenv("SPINDRIFT_BOARD_DB")) o.database = db;
    o.verifier = ProgramFolder() + "/spindrift";
    // hardware_concurrency may report 0 when it cannot tell, so the default is at least one
    // worker.
    o.workers = int(std::max(1u, std::thread::hardware_concurrency()));
    o.name = DefaultName();
    struct Text {
        const char* flag;
        std::string* into;
    };
    struct Count {
        const char* flag;
        int* into;
    };
    const Text texts[] = {{"--db", &o.database},
                          {"--listen", &o.listen},
                          {"--verifier", &o.verifier},
                          {"--name", &o.name},
                          {"--play", &o.play}};
    const Count counts[] = {{"--port", &o.port},
                            {"--workers", &o.workers},
                            {"--lease", &o.leaseSeconds},
                            {"--verify-cpu", &o.verifyCpuSeconds},
                            {"--verify-wall", &o.verifyWallSeconds},
                            {"--verify-memory", &o.verifyMemoryMiB},
                            {"--key-limit", &o.keyLimit},
                            {"--address-limit", &o.addressLimit}};
    ParsedOptions parsed;
    // Every option but --help takes a value, so i steps two at a time.
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            parsed.help = true;
            return parsed;
        }
        // A lone last argument fails here before it is looked up, which is why the message cannot
        // tell an unknown flag from one missing its value.
        if (i + 1 >= argc) {
            parsed.error = "unknown option or missing value: " + std::string(flag);
            return parsed;
        }
        const char* value = argv[++i];
        bool known = false;
        // A text flag stores its value as given, even an empty one.
        for (const Text& t : texts)
            if (flag == t.flag) *t.into = value, known = true;
        for (const Count& c : counts) {
            if (flag != c.flag) continue;
            known = true;
            // A count whose value fails ReadCount leaves the default untouched but ends parsing.
            if (!ReadCount(value, *c.into)) {
                parsed.error = std::string(flag) + " needs a whole number, not " + value;
                return parsed;
            }
        }
        if (!known) {
            parsed.error = "unknown option: " + std::string(flag);
            return parsed;
        }
    }
    // These are ranges ReadCount cannot check. Zero stays allowed for port (any free one), workers
    // and memory, but the lease and both verification times need at least a second; --lease 0 is
    // refused here.
    if (o.port > 65535 || o.leaseSeconds < 1 || o.verifyCpuSeconds < 1 || o.verifyWallSeconds < 1) {
        parsed.error = "--port must be at most 65535, and the lease and limits at least 1 second";
        return parsed;
    }
    // The play folder is checked now, so a mistyped path stops start-up with this message.
    if (!o.play.empty() && !std::filesystem::is_directory(o.play)) {
        parsed.error = "--play names no folder: " + o.play;
        return parsed;
    }
    parsed.options = o;
    return parsed;
}
