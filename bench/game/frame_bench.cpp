// The cost of a frame as the host runs it. A round's draw list, recorded by the game itself after
// scripted updates of play, is replayed through p_OnRender (the render submission, as CPU time of
// the main thread and as a share of the 16.7 ms frame, with its draw calls); and whole frames,
// update and render, of the menu and of a round are timed (median and 95th percentile) and count
// the heap blocks they take and the requests they send to the display server, also while a round
// is on its way to the world score board.
// Needs a display: the game runs on the host's real window.
#include "bench/game/game_bench.h"
#include "devices/graphics/drawcalls.h"
#include "host/game.h"

#include <GL/gl.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using gamebench::Game;
using gamebench::Host;
using gamebench::kFrameSeconds;

constexpr int KeySpace = 32, KeyRight = 39, KeyLeft = 37;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void Frame() {
    Host()->UpdateGame();
    Host()->RenderGame();
    glFinish();
}

// A round two seconds in: the player has run right and left and jumped through gaps; every frame
// rendered, as the host does.
c_MyApp* RoundInPlay() {
    c_MyApp* app = Game();
    app->m_Screen = ScreenStartRound;
    Frame();
    for (int i = 0; i < 120; ++i) {
        const int run = i < 60 ? KeyRight : KeyLeft;
        if (i == 0 || i == 60) Host()->KeyEvent(KeyDown, run);
        if (i == 59) Host()->KeyEvent(KeyUp, KeyRight);
        if (i % 20 == 0) Host()->KeyEvent(KeyDown, KeySpace);
        if (i % 20 == 5) Host()->KeyEvent(KeyUp, KeySpace);
        Frame();
    }
    Host()->KeyEvent(KeyUp, KeyLeft);
    return app;
}

// The recorded round replayed: what the render costs the main thread; the driver draws after.
void BM_RoundRender(benchmark::State& state) {
    c_MyApp* app = RoundInPlay();
    double cpu = 0;
    long draws = 0;
    for (auto _ : state) {
        const long before = gxtkDrawCalls::Count();
        const double start = ThreadSeconds();
        Host()->RenderGame();
        cpu += ThreadSeconds() - start;
        draws += gxtkDrawCalls::Count() - before;
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    const auto n = double(state.iterations());
    state.counters["commands"] = double(app->m_DrawN / DrawStride);
    state.counters["draws_per_frame"] = double(draws) / n;
    state.counters["render_us"] = 1e6 * cpu / n;
    state.counters["render_pct"] = 100 * cpu / n / kFrameSeconds;
}
BENCHMARK(BM_RoundRender)->Unit(benchmark::kMicrosecond);

// One update of the round in play, the whole of it (input, dispatch, play step, texts), as a share
// of the frame. A few dozen updates, so that the scene stays the scripted one.
void BM_RoundUpdate(benchmark::State& state) {
    RoundInPlay();
    double cpu = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        Host()->UpdateGame();
        cpu += ThreadSeconds() - start;
    }
    state.counters["update_pct"] = 100 * cpu / double(state.iterations()) / kFrameSeconds;
}
BENCHMARK(BM_RoundUpdate)->Iterations(30)->Unit(benchmark::kMicrosecond);

// The frame at `share` of the way from the quickest to the slowest, in microseconds.
double Percentile(std::vector<double> seconds, double share) {
    std::sort(seconds.begin(), seconds.end());
    return 1e6 * seconds[std::min(seconds.size() - 1, std::size_t(share * double(seconds.size())))];
}

// Whole frames, update and render: their median and 95th percentile (as the page's browser test
// reports its frames), heap blocks taken by the program (not the driver's), requests to the
// display server and draw calls, per frame.
void FrameCosts(benchmark::State& state) {
    long blocks = 0, driverBlocks = 0, draws = 0;
    unsigned long requests = 0;
    std::vector<double> frames;
    frames.reserve(std::size_t(state.max_iterations));
    for (auto _ : state) {
        const unsigned long before = gamebench::DisplayRequests();
        const long drawsBefore = gxtkDrawCalls::Count();
        gamebench::StartCounting();
        const auto start = std::chrono::steady_clock::now();
        Host()->UpdateGame();
        Host()->RenderGame();
        frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        blocks += gamebench::StopCounting();
        driverBlocks += gamebench::DriverAllocations();
        requests += gamebench::DisplayRequests() - before;
        draws += gxtkDrawCalls::Count() - drawsBefore;
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    const auto n = double(state.iterations());
    state.counters["median_us"] = Percentile(frames, 0.5);
    state.counters["p95_us"] = Percentile(frames, 0.95);
    state.counters["allocs_per_frame"] = double(blocks) / n;
    state.counters["driver_allocs_per_frame"] = double(driverBlocks) / n;
    state.counters["display_requests_per_frame"] = double(requests) / n;
    state.counters["draws_per_frame"] = double(draws) / n;
}

void BM_MenuFrame(benchmark::State& state) {
    c_MyApp* app = Game();
    app->m_Screen = ScreenMenu;
    for (int i = 0; i < 60; ++i) Frame();
    FrameCosts(state);
}
// Two seconds of frames, as the page's browser test times them.
BENCHMARK(BM_MenuFrame)->Iterations(120)->Unit(benchmark::kMicrosecond);

void BM_RoundFrame(benchmark::State& state) {
    RoundInPlay();
    FrameCosts(state);
}
BENCHMARK(BM_RoundFrame)->Iterations(120)->Unit(benchmark::kMicrosecond);

// A board on loopback that takes the game's request and never answers, so that its send stays in
// flight for as long as the process runs.
class SilentBoard {
  public:
    SilentBoard() {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            std::abort();
        port = ntohs(address.sin_port);
        std::thread([this, listener] {
            const int client = accept(listener, nullptr, nullptr);
            char byte = 0;
            if (client >= 0 && recv(client, &byte, 1, 0) == 1) requestArrived = true;
        }).detach();
    }
    int port = 0;
    std::atomic<bool> requestArrived{false};
};

// The player on the world score board with a round of the menu's difficulty in the outbox, sent to
// a board that has not answered yet: the menu shows the round on its way.
void SendingToBoard(c_MyApp* app) {
    static SilentBoard board;
    if (board.requestArrived) return;
    std::filesystem::create_directories(OutboxFolder);
    std::filesystem::copy_file(std::string(SPINDRIFT_SOURCE_DIR) + "/tests/game/replays/golden-" +
                                   std::to_string(app->m_Difficulty) + ".replay",
                               std::string(OutboxFolder) + "/000000000000001-1-1.replay");
    if (!WriteBoardSettings({"http://127.0.0.1:" + std::to_string(board.port), "bench", MakeBoardKey()}))
        std::abort();
    app->p_BoardOptions();
    for (int i = 0; i < 10000 && !board.requestArrived; ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!board.requestArrived) std::abort();
}

void BM_MenuFrameSendingToBoard(benchmark::State& state) {
    c_MyApp* app = Game();
    app->m_Screen = ScreenMenu;
    SendingToBoard(app);
    for (int i = 0; i < 60; ++i) Frame();
    FrameCosts(state);
}
BENCHMARK(BM_MenuFrameSendingToBoard)->Iterations(60)->Unit(benchmark::kMicrosecond);

void BM_RoundFrameSendingToBoard(benchmark::State& state) {
    SendingToBoard(Game());
    RoundInPlay();
    FrameCosts(state);
}
BENCHMARK(BM_RoundFrameSendingToBoard)->Iterations(30)->Unit(benchmark::kMicrosecond);

} // namespace
