// What the page's script asks of the running game (web/page.js): joining and leaving the world
// score board of the page's own site, and watching a round the page fetched from it. The desktop
// does the same from its command line (board.cpp, replay_modes.cpp).
#include "framework/app/app.h"
#include "game/my_app.h"

#include <emscripten/emscripten.h>

namespace {

c_MyApp& App() { return *static_cast<c_MyApp*>(vx_app__app.get()); }

// Texts handed to the script stay put until the next call.
const char* Told(std::string text) {
    static std::string told;
    told = std::move(text);
    return told.c_str();
}

} // namespace

extern "C" {

// The name the player joined with; empty when the board is off.
EMSCRIPTEN_KEEPALIVE const char* spindrift_board_name() {
    const std::optional<BoardSettings> kept = App().m_Board.On() ? ReadBoardSettings() : std::nullopt;
    return Told(kept ? kept->name : std::string());
}

// Joins the board at `origin` (the page's own) as `name`, or renames the player; the key kept from
// an earlier join stays, else the game makes one. Why it could not, or empty.
EMSCRIPTEN_KEEPALIVE const char* spindrift_join_board(const char* origin, const char* name) {
    if (std::string why = BoardNameProblem(name); !why.empty()) return Told(why);
    BoardSettings chosen = ReadBoardSettings().value_or(BoardSettings{});
    chosen.url = origin;
    chosen.name = name;
    if (!CompleteBoardSettings(chosen)) return Told("the browser gave no random bits for a key");
    if (!WriteBoardSettings(chosen)) return Told("the browser could not keep the choice");
    App().m_Board.Use(chosen);
    return Told({});
}

// Nothing is sent any more and the rounds not yet sent go; the name and key stay for a later join.
EMSCRIPTEN_KEEPALIVE void spindrift_leave_board() {
    LeaveBoard();
    App().m_Board.Use(std::nullopt);
}

// Plays the replay at `path` as a watched round once the menu shows, then gives the menu back.
// Why it cannot, or empty.
EMSCRIPTEN_KEEPALIVE const char* spindrift_watch(const char* path) {
    c_MyApp& app = App();
    const ReplaySession& r = app.m_Replay;
    if (r.mode != ReplayMode::Live || r.recording || r.pending || r.playing)
        return Told("a round is being played");
    return Told(app.p_LoadReplay(ReplayMode::Watch, path) ? std::string() : r.failure);
}

// The watched round's end: -1 while it is still to come or on; -2 when it went another way than
// recorded; else the score it reached, which is the recorded one.
EMSCRIPTEN_KEEPALIVE int spindrift_watched_score() {
    const ReplaySession& r = App().m_Replay;
    if (r.pending || r.playing || r.status < 0) return -1;
    return r.status == ReplaySame ? r.data.score : -2;
}
}
