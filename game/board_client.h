// The world score board, from the player's side: whether the player has joined (the choice file
// beside the saved state), the rounds waiting in replays/outbox/ to be sent, and what the board
// said of them.
//
// A round that ends while the board is on is written to the outbox by the replay writer thread,
// whole or not at all. The client sends the outbox's files oldest first, one exchange at a time:
// a file leaves the outbox only once the board took it (200, 202) or refused it for good (400,
// 409, 413); while the board is away (no connection, no or a cut answer, 5xx, 429, any other
// status) the file stays and the client waits before the next try, 2 s doubling up to 5 minutes.
// A taken round is then asked after, with a growing wait too, until it is verified or rejected;
// its world rank is what the menu shows.
//
// Reading a file and encoding it (base64, then the form's escapes) happens on a thread of its own,
// so the update that starts a send only hands the finished body to the transport. While an
// exchange is in flight or a wait runs, an update only compares numbers: it takes no heap block.
//
// The network is reached through c_BoardTransport alone, so that another platform can answer
// through its own requests (the browser's fetch) instead of sockets. Main thread only, except for
// the preparing thread, which owns nothing but the state it returns.
#pragma once

#include "runtime/object.h"

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One HTTP exchange at a time. p_Start begins one; p_Answered is true once it ended (and once
// only), with the status (-1: no answer, -2: cut) and the body as UTF-8.
class c_BoardTransport : public Object {
  public:
    // The time limit of every connect, send and receive of an exchange.
    static constexpr int TimeLimitMs = 10000;
    virtual void p_Start(const char* method, const std::string& url, const std::string& formBody) = 0;
    virtual bool p_Answered(int& status, std::string& body) = 0;
};
// The platform's transport.
c_BoardTransport* NewBoardTransport();

// The player's choice, kept in BoardFile: the board's address (empty once the player left), the
// name shown there and the key that makes the player's rounds his. Leaving keeps the name and the
// key, so that joining again plays on as the same player.
struct BoardSettings {
    std::string url, name, key;
    bool operator==(const BoardSettings&) const = default;
};
inline const char* const BoardFile = ".spindrift-board";
inline const char* const OutboxFolder = "replays/outbox";

// The choice as kept; nothing when there is no file.
std::optional<BoardSettings> ReadBoardSettings();
// Written whole or not at all, readable by the player alone. False when it could not be.
bool WriteBoardSettings(const BoardSettings& settings);
// Leaves the board: the address is forgotten and every round still waiting to be sent removed.
void LeaveBoard();
// 43 characters of 0-9A-Za-z_- from 256 random bits of the system's generator; empty when the
// system gives none.
std::string MakeBoardKey();
// The login name, cut to what the board takes (16 printable characters); "player" without one.
std::string DefaultBoardName();
// Why the board would refuse the name (empty when it takes it): 1 to 16 characters, none a control.
std::string BoardNameProblem(const std::string& name);
// Fills in what the board would refuse: a missing or unfit name becomes the default one, a
// missing or unfit key a new one. False when the system gives no random bits for a key.
bool CompleteBoardSettings(BoardSettings& settings);
// Why the client cannot send to the address (empty when it can): a plain http URL.
std::string BoardUrlProblem(const std::string& url);

// A new file name in the outbox: names sort in the order the rounds ended.
std::string NewOutboxPath();

// The form fields of a submission: key, name and the replay's bytes in base64.
std::string BoardSubmission(const BoardSettings& settings, const std::string& replay);
// A field of a flat JSON object's text: a string's characters or a number's digits; nothing when
// the text has no such field or it is null. Enough for the board's answers, which are flat.
std::optional<std::string> JsonField(const std::string& json, const std::string& field);

// What the menu shows for one difficulty: a world rank (0: none known) and whether a round is
// still on its way (sent, waiting to be, or being verified).
struct BoardPlace {
    int rank = 0;
    bool checking = false;
    bool operator==(const BoardPlace&) const = default;
};

class BoardClient {
  public:
    static constexpr int FirstWaitMs = 2000, LongestWaitMs = 300000;
    static constexpr int FirstCheckMs = 1000, LongestCheckMs = 60000;

    ~BoardClient();

    bool On() const { return settings.has_value(); }
    // Joins (settings) or leaves (nothing) the board for this session.
    void Use(std::optional<BoardSettings> chosen);
    // A round of that difficulty went to the outbox.
    void RoundKept(int difficulty);
    // One step, at each update, at the live clock's millisecond `now`.
    void Update(int now);
    BoardPlace Place(int difficulty) const;

    // The transport in use, for the collector; null until the first exchange.
    c_BoardTransport* transport = nullptr;

  private:
    enum class Step { Idle, Preparing, Sending, Checking };
    // A file read and encoded by the preparing thread; no path when the outbox was empty.
    struct Prepared {
        std::string path, body;
        int difficulty = 0;
    };
    // A taken round, asked after until it is verified or rejected.
    struct Check {
        std::string id;
        int difficulty = 0;
        int dueAt = 0, waitMs = FirstCheckMs;
    };

    void StartPreparing();
    void TakePrepared();
    void Sent(int status, const std::string& body, int now);
    void StartCheck(Check& check);
    void Checked(int status, const std::string& body, int now);
    void Retry(int now);
    // A round of that difficulty came to its end on the board (refused, verified or rejected).
    void Settle(int difficulty, int rank);
    void JoinPreparer();

    std::optional<BoardSettings> settings;
    Step step = Step::Idle;
    // The outbox may hold a file not yet tried; and when the next try may start.
    bool outboxChanged = true;
    int retryAt = 0, waitMs = FirstWaitMs;
    bool waiting = false;
    std::thread preparer;
    std::atomic<bool> prepared{false};
    Prepared next;
    std::vector<Check> checks;
    std::size_t checking = 0; // the check whose answer is awaited
    std::array<BoardPlace, 3> places{};
};
