/*
 * Wires the board's HTTP interface onto a cpp-httplib server. ServeBoard registers routes that a
 * shared Routes object answers from the Store and from the BoardCache's current snapshot. It also
 * adds 405 answers for wrong methods, optional static files at /play/, size limits, timeouts and
 * JSON error bodies. Each route runs inside AnswerUnlessDatabaseAway, so a DatabaseAway thrown
 * below becomes a 503 with a fixed sentence, and any other exception reaches the exception handler
 * as a 500. A submission passes cheap checks first (form, key, name, size, base64) before format,
 * decoding and version checks and the store's rate limits.
 */
#include "board/server.h"

#include "board/page.h"
#include "board/round.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>

namespace {

using httplib::Request;
using httplib::Response;
using json = nlohmann::ordered_json;

// Threads in the request pool, and so the most requests handled at once.
constexpr int ThreadCount = 32;
// A client silent this long, or slower than this to take an answer, is cut off.
constexpr int ClientSeconds = 5;
// Rows per board on the HTML page.
constexpr int PageEntries = 10;
// Requests one kept-alive connection may make before it is closed (the library's default is 5).
constexpr int KeepAliveRequests = 1000;

const char* const DatabaseAwayText = "the board's database is not reachable; try again later";

// Invalid UTF-8 is replaced rather than thrown, so a bad byte in a stored text cannot make dump
// fail.
void Answer(Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Fail(Response& res, int status, const std::string& why) { Answer(res, status, json{{"error", why}}); }

std::optional<int64_t> Number(const std::string& text) {
    int64_t value = 0;
    // The whole text must be a number: "12" gives 12, while "12a" and "" give nullopt. A leading
    // minus is accepted for this signed type.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The form's fields, once each; a field sent twice is refused as ambiguous.
std::optional<std::map<std::string, std::string>> FormFields(const std::string& body) {
    httplib::Params params;
    httplib::detail::parse_query_text(body, params);
    std::map<std::string, std::string> fields;
    // emplace fails on a second field of one name, so key=a&key=b refuses the whole form rather
    // than picking one value.
    for (auto& [name, value] : params)
        if (!fields.emplace(name, value).second) return std::nullopt;
    return fields;
}

class Routes {
  public:
    // Only references are kept, so options, store and cache must outlive the Routes and every
    // handler sharing it.
    Routes(const BoardOptions& given, Store& data, const BoardCache& boards)
        : options(given), store(data), cache(boards) {}

    void Submit(const Request& req, const std::string& body, Response& res) {
        const auto fields = FormFields(body);
        if (!fields) return Fail(res, 400, "a field is given twice");
        auto field = [&](const char* name) {
            auto at = fields->find(name);
            return at == fields->end() ? std::string() : at->second;
        };
        // A missing field reads as empty and is judged by the content checks below.
        const std::string key = field("key"), name = field("name"), text = field("replay");
        if (!IsPlayerKey(key))
            return Fail(res, 400, "the key must be 32 to 128 characters of 0-9, A-Z, a-z, _ and -");
        if (!IsPlayerName(name)) return Fail(res, 400, "the name must be 1 to 16 printable characters");
        if (text.empty()) return Fail(res, 400, "no replay");
        // Before decoding, the text's length bounds the file's size: four characters give three
        // bytes less padding. A file of exactly 4 MiB gives 4194306 here, hence the two extra.
        // This refuses an oversized replay before its decoded copy is made.
        if (text.size() / 4 * 3 > MaxReplayBytes + 2)
            return Fail(res, 413, "the replay is larger than 4 MiB");
        const auto bytes = DecodeBase64(text);
        if (!bytes) return Fail(res, 400, "the replay is not base64");
        // After decoding, the exact size is known and is checked again.
        if (bytes->size() > MaxReplayBytes) return Fail(res, 413, "the replay is larger than 4 MiB");
        const std::span<const uint8_t> file(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
        // A file of another format than this game's is another game version's.
        const int format = ReplayFileFormat(file);
        // A format of -1 is not taken as another version, and such a file goes on to DecodeReplay,
        // which judges it.
        if (format != -1 && format != ReplayFormat)
            return Fail(res, 409, "the replay is another game version's file format");
        ReplayData data;
        if (const std::string why = DecodeReplay(file, data); !why.empty())
            return Fail(res, 400, "not a replay: " + why);
        if (const std::string why = OtherVersionReason(data); !why.empty()) return Fail(res, 409, why);
        // The key is kept only as its SHA-256, and the replay is kept both whole and hashed. The
        // course hash names the round whatever its bytes.
        const Submission round{Sha256(key),     name,           req.remote_addr,
                               *bytes,          Sha256(*bytes), CourseHash(data),
                               data.difficulty, data.score};
        const SubmitResult result = store.Submit(round, options.keyLimit, options.addressLimit);
        // Accepted answers 202 and AlreadyThere answers 200, both with the round's id and status.
        switch (result.kind) {
        case SubmitResult::KeyLimited:
            return Fail(res, 429, "too many rounds from this key in the last hour");
        case SubmitResult::AddressLimited:
            return Fail(res, 429, "too many rounds from this address in the last hour");
        case SubmitResult::AlreadyThere:
        case SubmitResult::Accepted:
            Answer(res, result.kind == SubmitResult::Accepted ? 202 : 200,
                   json{{"id", result.id}, {"status", result.status}});
        }
    }

    void Status(const Request& req, Response& res) {
        // The route admits only 1 to 18 digits, which always fit an int64_t.
        const auto id = Number(req.matches[1]);
        const auto status = id ? store.Status(*id) : std::nullopt;
        if (!status) return Fail(res, 404, "no such round");
        json body{{"id", status->id},
                  {"status", status->status},
                  {"difficulty", DifficultyName(status->difficulty)}};
        // A missing reason or score is sent as JSON null, so clients always see both keys.
        body["reason"] = status->reason ? json(*status->reason) : json(nullptr);
        body["score"] = status->score ? json(*status->score) : json(nullptr);
        // The board in memory knows the rank; a round ranked a moment ago may not be in it yet.
        std::optional<int64_t> rank;
        // A placed round's rank is looked up first in the cached board, then in the store when the
        // cache has none yet.
        if (status->placed) rank = cache.Current()->AllTimeRank(status->difficulty, status->id);
        if (status->placed && !rank) rank = store.AllTimeRank(status->id);
        body["rank"] = rank ? json(*rank) : json(nullptr);
        Answer(res, 200, body);
    }

    void Board(const Request& req, Response& res) {
        // Absent parameters take the defaults normal, all and 10, and all three are checked after
        // they are read.
        const int difficulty =
            DifficultyNamed(req.has_param("difficulty") ? req.get_param_value("difficulty") : "normal");
        const int period = PeriodNamed(req.has_param("period") ? req.get_param_value("period") : "all");
        const auto limit = Number(req.has_param("limit") ? req.get_param_value("limit") : "10");
        if (difficulty == 0) return Fail(res, 400, "difficulty must be easy, normal or hard");
        if (period == PeriodCount) return Fail(res, 400, "period must be all, week or day");
        // Number accepts negative and large values, so the range is checked here.
        if (!limit || *limit < 1 || *limit > 100) return Fail(res, 400, "limit must be 1 to 100");
        const auto snapshot = cache.Current();
        // Until a snapshot has loaded, the boards are unknown and get the same 503 as an
        // unreachable database.
        if (!snapshot->loaded) return Fail(res, 503, DatabaseAwayText);
        const ::Board& shown = *snapshot->boards[difficulty - 1][period];
        const std::vector<Place>& board = shown.places;
        // A limit equal to TopTen with no around is answered with the JSON prepared with the
        // snapshot, without building it per request.
        if (*limit == TopTen && !req.has_param("around"))
            return res.set_content(shown.topTenJson, "application/json");
        // board.size() means no centre, so BoardJson starts at the top.
        std::size_t around = board.size();
        if (req.has_param("around")) {
            // around carries the player's key itself. It is hashed as Submit hashes keys and
            // compared with each place's key hash, and the first match wins.
            const std::string keyHash = Sha256(req.get_param_value("around"));
            around = std::find_if(board.begin(), board.end(),
                                  [&](const Place& p) { return p.keyHash == keyHash; }) -
                     board.begin();
            // A key with no place on this board gets an empty list rather than an error.
            if (around == board.size()) return Answer(res, 200, json{{"entries", json::array()}});
        }
        res.set_content(BoardJson(board, int(*limit), around), "application/json");
    }

    void ReplayFile(const Request& req, Response& res) {
        const auto id = Number(req.matches[1]);
        // An id for which VerifiedReplay returns nothing answers 404.
        const auto bytes = id ? store.VerifiedReplay(*id) : std::nullopt;
        if (!bytes) return Fail(res, 404, "no such verified round");
        // The attachment header has browsers save the file under a name holding its id.
        res.set_header("Content-Disposition",
                       "attachment; filename=\"spindrift-" + std::to_string(*id) + ".replay\"");
        res.set_content(*bytes, "application/octet-stream");
    }

    void Page(const Request&, Response& res) {
        // Watch links appear only when a browser build folder was given.
        res.set_content(BoardPage(*cache.Current(), PageEntries, !options.play.empty()),
                        "text/html; charset=utf-8");
    }

  private:
    const BoardOptions& options;
    Store& store;
    const BoardCache& cache;
};

// Database trouble is a 503 with a plain sentence; the database's own words go to the log only.
template <class Call> void AnswerUnlessDatabaseAway(Response& res, Call call) {
    try {
        call();
    } catch (const DatabaseAway&) {
        Fail(res, 503, DatabaseAwayText);
    }
}

// Turns a member function of Routes into a library handler, and the shared_ptr copied into each
// lambda keeps the one Routes alive while any handler exists.
template <class Handler> httplib::Server::Handler Guarded(std::shared_ptr<Routes> routes, Handler handler) {
    return [routes, handler](const Request& req, Response& res) {
        AnswerUnlessDatabaseAway(res, [&] { ((*routes).*handler)(req, res); });
    };
}

// Submissions read their body here: the library would refuse a form body over 8 KiB as too large
// before any route saw it, and a round of a minute or more has a replay larger than that.
void ServeSubmissions(httplib::Server& server, std::shared_ptr<Routes> routes) {
    // The body arrives in pieces through read and is gathered into one string, and the payload
    // limit still caps its size.
    server.Post("/api/replays",
                [routes](const Request& req, Response& res, const httplib::ContentReader& read) {
                    // Multipart bodies are refused because Submit parses only URL-encoded fields.
                    if (req.is_multipart_form_data()) return Fail(res, 400, "the form must be URL-encoded");
                    std::string body;
                    // A body over the limit or cut short leaves its status for the error handler to explain.
                    if (!read([&](const char* data, std::size_t size) {
                            body.append(data, size);
                            return true;
                        }))
                        return;
                    AnswerUnlessDatabaseAway(res, [&] { routes->Submit(req, body, res); });
                });
    // A POST without a body comes to the plain handlers.
    server.Post("/api/replays", [routes](const Request& req, Response& res) {
        AnswerUnlessDatabaseAway(res, [&] { routes->Submit(req, req.body, res); });
    });
}

// Registers a 405 answer for each listed method on a path, and a method name other than the four
// written here is ignored.
void Refuse(httplib::Server& server, const char* path, std::initializer_list<const char*> methods) {
    auto wrongMethod = [](const Request&, Response& res) { Fail(res, 405, "method not allowed here"); };
    for (const char* method : methods) {
        const std::string_view m = method;
        if (m == "GET") server.Get(path, wrongMethod);
        if (m == "POST") server.Post(path, wrongMethod);
        if (m == "PUT") server.Put(path, wrongMethod);
        if (m == "DELETE") server.Delete(path, wrongMethod);
    }
}

// The browser build's files at /play/: the library refuses a path that climbs out of the folder and
// answers a folder's path with its index.html. The types it does not know are named here; the
// service worker is served as any script, and its scope is /play/, where it lies.
void ServePlay(httplib::Server& server, const std::string& folder) {
    // Paths under /play/ are files of the folder.
    server.set_mount_point("/play/", folder);
    for (auto [extension, type] : {std::pair{"html", "text/html; charset=utf-8"},
                                   {"js", "text/javascript"},
                                   {"wasm", "application/wasm"},
                                   {"data", "application/octet-stream"},
                                   {"json", "application/json"},
                                   {"png", "image/png"}})
        server.set_file_extension_and_mimetype_mapping(extension, type);
    // The page's relative addresses need the folder's slash.
    server.Get("/play", [](const Request&, Response& res) { res.set_redirect("/play/", 301); });
}

} // namespace

void ServeBoard(httplib::Server& server, const BoardOptions& options, Store& store, const BoardCache& cache) {
    // One Routes object, shared by every handler below.
    auto routes = std::make_shared<Routes>(options, store, cache);
    ServeSubmissions(server, routes);
    server.Get(R"(/api/replays/([0-9]{1,18}))", Guarded(routes, &Routes::Status));
    server.Get("/api/board", Guarded(routes, &Routes::Board));
    server.Get(R"(/replays/([0-9]{1,18})\.replay)", Guarded(routes, &Routes::ReplayFile));
    server.Get("/", Guarded(routes, &Routes::Page));
    if (!options.play.empty()) ServePlay(server, options.play);
    // A fixed plain-text greeting that touches neither store nor cache, so it answers even while
    // the database is away.
    server.Get("/housecall.php", [](const Request&, Response& res) {
        res.set_content("Spindrift world board: hello\n", "text/plain; charset=utf-8");
    });
    // The methods each path does not serve answer 405 with a JSON reason.
    Refuse(server, "/api/replays", {"GET", "PUT", "DELETE"});
    Refuse(server, R"(/api/replays/([0-9]{1,18}))", {"POST", "PUT", "DELETE"});
    Refuse(server, "/api/board", {"POST", "PUT", "DELETE"});
    Refuse(server, "/", {"POST", "PUT", "DELETE"});

    // Small answers go out at once instead of waiting to be combined with later writes.
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(KeepAliveRequests);
    server.set_read_timeout(ClientSeconds);
    server.set_write_timeout(ClientSeconds);
    server.set_keep_alive_timeout(ClientSeconds);
    // The library refuses bodies over 6 MiB with 413 before a route reads them, and the error
    // handler supplies the reason.
    server.set_payload_max_length(MaxBodyBytes);
    // Requests run on a pool of ThreadCount threads.
    server.new_task_queue = [] { return new httplib::ThreadPool(ThreadCount); };
    // Statuses the routes did not answer themselves (no route, a body over the limit) get a JSON
    // reason too.
    server.set_error_handler([](const Request&, Response& res) {
        // A route that answered with its own body, such as a 404 from Fail, keeps that body.
        if (!res.body.empty()) return;
        // Library statuses map to a sentence: 404, 413 and 405 each have their own, and every
        // other status is an unreadable request.
        const char* why = res.status == 404   ? "no such page"
                          : res.status == 413 ? "the request is larger than 6 MiB"
                          : res.status == 405 ? "method not allowed here"
                                              : "the request could not be read";
        Fail(res, res.status, why);
    });
    server.set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
        // Any exception the routes let through becomes a 500, and the exception's own text is left
        // out of the answer.
        Fail(res, 500, "the server failed on this request");
    });
    server.set_logger([](const Request& req, const Response& res) {
        // One line per request, with address, method, path, status and body size, flushed so each
        // line is written at once even when stdout is a pipe or a file.
        std::printf("%s %s %s %d %zu\n", req.remote_addr.c_str(), req.method.c_str(), req.path.c_str(),
                    res.status, res.body.size());
        std::fflush(stdout);
    });
}
