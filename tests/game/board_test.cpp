// The game's side of the world score board, driven by the game's own updates against loopback
// servers that answer as a board would, or as no board should: joining and leaving from the
// command line, the outbox sent oldest first and each round once through garbage, silence and
// outages, refusals dropped with their reason, and the verdict's rank on the menu.
#include "game_harness.h"
#include "host/options.h"
#include "tests/net/scripted_server.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gametest::Printed;
using gametest::UpdateUntil;
using gametest::Utf8;
using net_test::ScriptedServer;

std::string Loopback(int port) { return "http://127.0.0.1:" + std::to_string(port); }

std::string Golden(int n) {
    return readFile(std::string(SPINDRIFT_SOURCE_DIR) + "/tests/game/replays/golden-" + std::to_string(n) +
                    ".replay");
}

// The command line the program was started with, as the game reads it at its start.
void StartWith(std::vector<std::string> words) {
    words.insert(words.begin(), "spindrift");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    ASSERT_TRUE(vxCommandLine.Read(vxOptions, int(argv.size()), argv.data()));
}

std::vector<std::string> Outbox() {
    std::vector<std::string> names;
    if (fs::exists(OutboxFolder))
        for (const auto& entry : fs::directory_iterator(OutboxFolder))
            names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A request's form field, as sent (still escaped).
std::string FieldOf(const std::string& request, const std::string& field) {
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    std::smatch match;
    if (!std::regex_search(body, match, std::regex("(^|&)" + field + "=([^&]*)"))) return "";
    return match[2];
}

std::string FirstLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

class Board : public gametest::GameTest {
  protected:
    void TearDown() override {
        StartWith({});
        GameTest::TearDown();
    }

    // A new session of the game in this folder, started with `words`.
    void Restart(const std::vector<std::string>& words) {
        StartWith(words);
        app = gametest::FreshApp();
    }
};

TEST_F(Board, JoiningKeepsTheChoiceForThePlayerAloneAndLeavingStopsSendingButKeepsThePlayer) {
    Restart({"--board", "http://127.0.0.1:9/", "--name", "Zoë the 2nd"});
    ASSERT_TRUE(app->m_Board.On());
    struct stat file {};
    ASSERT_EQ(stat(BoardFile, &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    std::optional<BoardSettings> kept = ReadBoardSettings();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->url, "http://127.0.0.1:9");
    EXPECT_EQ(kept->name, "Zoë the 2nd");
    EXPECT_TRUE(std::regex_match(kept->key, std::regex("[0-9A-Za-z_-]{43}")));

    // Later starts keep it; a new name keeps the key; another player's key differs.
    Restart({});
    EXPECT_TRUE(app->m_Board.On());
    Restart({"--name", "Ada"});
    EXPECT_EQ(ReadBoardSettings()->name, "Ada");
    EXPECT_EQ(ReadBoardSettings()->key, kept->key);
    EXPECT_NE(MakeBoardKey(), kept->key);

    writeFile(std::string(OutboxFolder) + "/0-1-1.replay", Golden(1));
    Restart({"--board", "off"});
    EXPECT_FALSE(app->m_Board.On());
    EXPECT_FALSE(fs::exists(OutboxFolder));
    ASSERT_EQ(stat(BoardFile, &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadBoardSettings(), (BoardSettings{"", "Ada", kept->key}));
    Restart({});
    EXPECT_FALSE(app->m_Board.On());
    EXPECT_EXIT(Restart({"--name", "Bob"}), testing::ExitedWithCode(2), "join it with --board URL");

    // Joining again plays on as the same player.
    Restart({"--board", "http://127.0.0.1:9"});
    EXPECT_TRUE(app->m_Board.On());
    EXPECT_EQ(ReadBoardSettings(), (BoardSettings{"http://127.0.0.1:9", "Ada", kept->key}));
    std::remove(BoardFile);

    // Joining without a name takes the login name, cut to what the board takes.
    Restart({"--board", "http://127.0.0.1:9"});
    EXPECT_EQ(ReadBoardSettings()->name, DefaultBoardName());
    EXPECT_TRUE(BoardNameProblem(DefaultBoardName()).empty());
}

TEST_F(Board, OnlyPlainHttpAddressesAndBoardNamesAreTaken) {
    for (const char* url : {"http://board.example", "http://127.0.0.1:8080/scores"})
        EXPECT_EQ(BoardUrlProblem(url), "") << url;
    for (const char* url : {"https://board.example", "board.example", "http://", "http:///x", "http://a b"})
        EXPECT_NE(BoardUrlProblem(url), "") << url;
    for (const char* name : {"a", "sixteen chars ok", "Zoë"}) EXPECT_EQ(BoardNameProblem(name), "") << name;
    for (const char* name : {"", "seventeen chars!!", "tab\there", "\xff"})
        EXPECT_NE(BoardNameProblem(name), "") << name;
}

// Two rounds wait in the outbox. The first meets a garbage answer, a server that takes the request
// and closes without a word, and a busy board before it is taken; the second is taken at once.
// Each goes whole, oldest first, and neither again once taken; then the first's verdict comes.
TEST_F(Board, TheOutboxGoesOldestFirstThroughAnAwayBoardAndEachRoundOnce) {
    const std::vector<std::string> toPosts = {
        "nonsense\r\n\r\n",
        "",
        "HTTP/1.0 503 Service Unavailable\r\n\r\n{\"error\":\"the database is away\"}",
        "HTTP/1.0 202 Accepted\r\n\r\n{\"id\":41,\"status\":\"pending\"}",
        "HTTP/1.0 202 Accepted\r\n\r\n{\"id\":42,\"status\":\"pending\"}",
    };
    const std::vector<std::string> toFirst = {
        "HTTP/1.0 200 OK\r\n\r\n{\"id\":41,\"status\":\"pending\",\"rank\":null}",
        "HTTP/1.0 200 OK\r\n\r\n{\"difficulty\":\"easy\",\"id\":41,\"status\":\"verified\",\"rank\":3}",
    };
    const std::string toSecond =
        "HTTP/1.0 200 OK\r\n\r\n{\"id\":42,\"status\":\"rejected\",\"reason\":\"desync\",\"rank\":null}";
    std::vector<std::string> posts, gets;
    std::atomic<std::size_t> served{0};
    ScriptedServer server(
        [&](ScriptedServer& s) {
            const std::string line = FirstLine(s.request());
            if (line.starts_with("POST")) {
                posts.push_back(s.request());
                s.send(toPosts[posts.size() - 1]);
            } else {
                gets.push_back(line);
                s.send(line.find("/41 ") != std::string::npos
                           ? toFirst[std::count(gets.begin(), gets.end(), line) - 1]
                           : toSecond);
            }
            ++served;
        },
        int(toPosts.size() + toFirst.size() + 1));
    fs::create_directories(OutboxFolder);
    writeFile(std::string(OutboxFolder) + "/000000000000001-1-1.replay", Golden(1));
    writeFile(std::string(OutboxFolder) + "/000000000000002-1-1.replay", Golden(3));

    std::string printed = Printed([&] {
        Restart({"--board", Loopback(server.port()), "--name", "tester"});
        // The first leaves the outbox once the board took it at the fourth try, and not before.
        EXPECT_TRUE(UpdateUntil([&] { return Outbox().size() == 1; }));
        EXPECT_EQ(served, 4u);
        EXPECT_EQ(Outbox(), std::vector<std::string>{"000000000000002-1-1.replay"});
        EXPECT_TRUE(UpdateUntil([&] { return Outbox().empty() && served >= 5; }));
        EXPECT_TRUE(UpdateUntil([&] { return app->m_Board.Place(3) == BoardPlace{}; }));
        EXPECT_TRUE(UpdateUntil([&] { return app->m_Board.Place(1).rank == 3; }));
    });
    server.wait();
    ASSERT_EQ(posts.size(), toPosts.size());
    const BoardSettings settings = *ReadBoardSettings();
    for (std::size_t i = 0; i < posts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FirstLine(posts[i]), "POST /api/replays HTTP/1.0");
        EXPECT_EQ(FieldOf(posts[i], "key"), settings.key);
        EXPECT_EQ(FieldOf(posts[i], "name"), "tester");
        EXPECT_EQ(posts[i].substr(posts[i].find("\r\n\r\n") + 4),
                  BoardSubmission(settings, Golden(i < 4 ? 1 : 3)));
    }
    // The two are asked after in turns, each at its own pace.
    std::sort(gets.begin(), gets.end());
    EXPECT_EQ(gets, (std::vector<std::string>{"GET /api/replays/41 HTTP/1.0", "GET /api/replays/41 HTTP/1.0",
                                              "GET /api/replays/42 HTTP/1.0"}));
    EXPECT_NE(printed.find("Board: rejected a round: desync"), std::string::npos) << printed;
    EXPECT_EQ(Utf8(app->p_WorldText(1)), "World #3");
    EXPECT_EQ(Utf8(app->p_WorldText(3)), "");
}

TEST_F(Board, ARefusedRoundLeavesTheOutboxWithItsReasonPrinted) {
    for (int status : {400, 409, 413}) {
        SCOPED_TRACE(status);
        ScriptedServer server([&](ScriptedServer& s) {
            s.send("HTTP/1.0 " + std::to_string(status) + " No\r\n\r\n{\"error\":\"not this one\"}");
        });
        fs::create_directories(OutboxFolder);
        writeFile(std::string(OutboxFolder) + "/000000000000001-1-1.replay", Golden(2));
        const std::string printed = Printed([&] {
            Restart({"--board", Loopback(server.port())});
            EXPECT_TRUE(UpdateUntil([&] { return Outbox().empty(); }));
        });
        EXPECT_NE(printed.find("Board: refused a round (" + std::to_string(status) + "): not this one"),
                  std::string::npos)
            << printed;
        EXPECT_EQ(app->m_Board.Place(2), BoardPlace{});
        EXPECT_EQ(Utf8(app->p_WorldText(2)), "");
    }
}

} // namespace
