// The desktop game on this project's own score board: a real window under Xvfb plays scripted
// rounds with the board on, against spindrift-board on a throwaway PostgreSQL with the game's own
// verifier. A round goes to the board and is listed with its score; rounds played while the board
// is down wait in the outbox, through a restart of the game, and are listed once it is back; the
// player's world rank shows in the menu once the board has verified the round.
#include "tests/board/board_support.h"
#include "tests/game/game_bot.h"

#include "host/options.h"

namespace {

using namespace board_test;

// Pixels of the menu's world line colour in the lower right of the window, where the side panel
// lists the last scores and the world line.
int WorldLinePixels() {
    const int w = gametest::Host()->GetDeviceWidth(), h = gametest::Host()->GetDeviceHeight();
    std::vector<unsigned char> pixels(std::size_t(w * h) * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int count = 0;
    for (int y = 0; y < h / 2; ++y)
        for (int x = w * 3 / 4; x < w; ++x) {
            const unsigned char* p = &pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            if (p[2] > 180 && p[1] > 140 && p[2] > p[0] + 60) ++count;
        }
    return count;
}

class BoardClient : public BoardServer {
  protected:
    void SetUp() override {
        BoardServer::SetUp();
        if (IsSkipped()) return;
        home = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
    }
    void TearDown() override {
        StartWith({});
        if (!home.empty()) std::filesystem::current_path(home);
        BoardServer::TearDown();
    }

    static void StartWith(std::vector<std::string> words) {
        words.insert(words.begin(), "spindrift");
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        ASSERT_TRUE(vxCommandLine.Read(vxOptions, int(argv.size()), argv.data()));
    }

    // A new session of the game in the player's folder, started with `words`, at its menu.
    c_MyApp* Session(const std::vector<std::string>& words) {
        StartWith(words);
        c_MyApp* app = gametest::FreshApp();
        gametest::FinishLoading();
        return app;
    }

    // A round at the difficulty played to its end by the scripted player; its score.
    static int PlayRound(int difficulty, unsigned seed) {
        gametest::Bot bot(seed);
        EXPECT_TRUE(bot.StartRound(difficulty));
        EXPECT_TRUE(bot.PlayRound(30000));
        return gametest::App()->m_Score;
    }

    // Updates (and a render now and then) until `done` holds.
    template <class F> static bool UpdateUntil(F done) {
        return WaitFor([&] {
            gametest::Update();
            gametest::Render();
            return done();
        });
    }

    static bool OutboxEmpty() {
        return !std::filesystem::exists(OutboxFolder) || std::filesystem::is_empty(OutboxFolder);
    }

    // The board's all-time entry with that name and score, as a board reader sees it.
    static bool Listed(int port, int difficulty, int score) {
        for (const Json& entry :
             Entries(port, std::string("difficulty=") + DifficultyName(difficulty) + "&period=all&limit=100"))
            if (entry.value("name", "") == "tester" && entry.value("score", -1) == score) return true;
        return false;
    }

    TempDir folder;
    std::filesystem::path home;
};

TEST_F(BoardClient, RoundsPlayedWhileTheBoardIsDownAreListedWhenItIsBackAndTheWorldRankShows) {
    BoardProcess& first = Start("first", Verifier(SPINDRIFT_EXE));
    ASSERT_TRUE(first.Listening()) << first.Output();
    const int port = first.port;
    const std::string url = "http://127.0.0.1:" + std::to_string(port);

    c_MyApp* app = Session({"--board", url, "--name", "tester"});
    gametest::Updates(10);
    gametest::Render();
    const int nothingShown = WorldLinePixels();
    EXPECT_EQ(app->m_Board.Place(2), BoardPlace{});

    const int score = PlayRound(2, 7);
    ASSERT_TRUE(UpdateUntil([&] { return app->m_Board.Place(2).rank > 0; })) << first.Output();
    EXPECT_TRUE(OutboxEmpty());
    EXPECT_TRUE(WaitFor([&] { return Listed(port, 2, score); }))
        << Get(port, "/api/board?difficulty=normal").body;
    gametest::Updates(2);
    gametest::Render();
    EXPECT_GT(WorldLinePixels(), nothingShown + 40) << "the world rank is drawn";

    // The board goes away; a round waits in the outbox, through the end of the session.
    ASSERT_EQ(first.Stop(), 0);
    const int offline = PlayRound(1, 8);
    gametest::Updates(300);
    EXPECT_FALSE(OutboxEmpty());
    EXPECT_TRUE(app->m_Board.Place(1).checking);

    app = Session({});
    std::vector<std::string> samePort = Verifier(SPINDRIFT_EXE);
    samePort.insert(samePort.end(), {"--port", std::to_string(port)});
    BoardProcess& second = Start("second", samePort);
    ASSERT_TRUE(second.Listening()) << second.Output();
    ASSERT_TRUE(UpdateUntil([&] { return OutboxEmpty() && app->m_Board.Place(1).rank > 0; }))
        << second.Output();
    EXPECT_TRUE(WaitFor([&] { return Listed(port, 1, offline); }));
    EXPECT_TRUE(Listed(port, 2, score));
    EXPECT_EQ(db->Count(), 2) << "each round sent once";
}

} // namespace
