// The board serving the browser build at /play/ (--play): each file with the type a browser needs
// to run it, the folder's index for /play/, and nothing outside the folder, however the path climbs.
#include "board_support.h"

using namespace board_test;

namespace {

struct Served {
    const char* path;
    const char* file;
    const char* type;
};

TEST_F(BoardServer, ThePlayFolderIsServedWithTheTypesABrowserRunsAndNothingOutsideIt) {
    const std::filesystem::path folder = temp.path / "page";
    std::filesystem::create_directories(folder / "icons");
    const Served served[] = {{"/play/", "index.html", "text/html"},
                             {"/play/index.html", "index.html", "text/html"},
                             {"/play/spindrift.js", "spindrift.js", "text/javascript"},
                             {"/play/sw.js", "sw.js", "text/javascript"},
                             {"/play/spindrift.wasm", "spindrift.wasm", "application/wasm"},
                             {"/play/spindrift.data", "spindrift.data", "application/octet-stream"},
                             {"/play/manifest.json", "manifest.json", "application/json"},
                             {"/play/icons/spindrift-128.png", "icons/spindrift-128.png", "image/png"}};
    for (const Served& s : served) writeFile(folder / s.file, std::string("the bytes of ") + s.file);
    writeFile(temp.path / "secret.txt", "not for the page");

    BoardProcess& board = Start("board", {"--play", folder.string()});
    ASSERT_TRUE(board.Listening()) << board.Output();
    for (const Served& s : served) {
        const Reply reply = Get(board.port, s.path);
        EXPECT_EQ(reply.status, 200) << s.path << ": " << reply;
        EXPECT_TRUE(reply.type.starts_with(s.type)) << s.path << ": " << reply.type;
        EXPECT_EQ(reply.body, std::string("the bytes of ") + s.file) << s.path;
    }
    // Sent as written, past any client that would tidy the path.
    for (const char* escape :
         {"/play/../secret.txt", "/play/%2e%2e/secret.txt", "/play/icons/../../secret.txt",
          "/play/..%2fsecret.txt", "/play/%2E%2E%2Fsecret.txt"}) {
        const Reply reply = Exchange(board.port, Request("GET", escape));
        EXPECT_NE(reply.status, 200) << escape << ": " << reply;
        EXPECT_EQ(reply.body.find("not for the page"), std::string::npos) << escape;
    }
    const Reply bare = Exchange(board.port, Request("GET", "/play"));
    EXPECT_EQ(bare.status, 301) << bare;
    EXPECT_EQ(Get(board.port, "/play/missing.js").status, 404);
    // The board's own routes stay its own.
    EXPECT_EQ(Get(board.port, "/api/board").status, 200);
}

TEST_F(BoardServer, WithoutAPlayFolderPlayIsNotFound) {
    BoardProcess& board = Start("board", {});
    ASSERT_TRUE(board.Listening()) << board.Output();
    EXPECT_EQ(Get(board.port, "/play/").status, 404);
    EXPECT_EQ(Get(board.port, "/play/index.html").status, 404);
}

} // namespace
