// The world score board in the game: joining and leaving it from the command line, the client's
// step at each update, and the menu's line with the player's world place (board_client.h).
#include "framework/app/app.h"
#include "game/my_app.h"
#include "host/options.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Refuse(const std::string& why) {
    std::fprintf(stderr, "spindrift: %s\n", why.c_str());
    std::exit(2);
}

} // namespace

int c_MyApp::p_BoardOptions() {
    // The verifier checks a round; it sends nothing.
    if (vxCommandLine.Given("--verify-replay")) return 0;
    std::string address = vxCommandLine.Value("--board");
    if (address == "off") {
        LeaveBoard();
        m_Board.Use(std::nullopt);
        return 0;
    }
    const std::optional<BoardSettings> kept = ReadBoardSettings();
    BoardSettings chosen = kept.value_or(BoardSettings{});
    if (vxCommandLine.Given("--board")) {
        if (const std::string why = BoardUrlProblem(address); !why.empty()) Refuse(why);
        while (address.ends_with('/')) address.pop_back();
        chosen.url = address;
    }
    if (vxCommandLine.Given("--name")) {
        if (chosen.url.empty())
            Refuse("--name is the player's name on the world score board: join it with --board URL");
        const std::string name = vxCommandLine.Value("--name");
        if (const std::string why = BoardNameProblem(name); !why.empty()) Refuse(why);
        chosen.name = name;
    }
    // Not joined, or left: nothing is sent.
    if (chosen.url.empty()) {
        m_Board.Use(std::nullopt);
        return 0;
    }
    if (!CompleteBoardSettings(chosen)) Refuse("the system gave no random bits for a board key");
    if (chosen != kept && !WriteBoardSettings(chosen))
        std::fprintf(stderr, "spindrift: could not keep the board's settings in %s\n", BoardFile);
    m_Board.Use(chosen);
    return 0;
}

// The live clock: the board's waits are no part of play.
int c_MyApp::p_BoardUpdate() {
    m_Board.Update(vx_app_Millisecs());
    return 0;
}

// Rebuilt only when the place changes, so that a steady menu builds no text.
String c_MyApp::p_WorldText(int difficulty) {
    const BoardPlace place = m_Board.Place(difficulty);
    if (place != m_WorldTextOf || difficulty != m_WorldTextDifficulty) {
        m_WorldTextOf = place;
        m_WorldTextDifficulty = difficulty;
        m_WorldText = place.rank > 0   ? String(u"World #") + String(place.rank)
                      : place.checking ? String(u"World ...")
                                       : String();
    }
    return m_WorldText;
}
