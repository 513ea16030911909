// The world score board's client: the choice file, the outbox and the exchanges (board_client.h).
#include "game/board_client.h"

#include "game/board_player.h"
#include "game/replay.h"
#include "host/console.h"
#include "host/files.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

// ---- the choice file

namespace {

// One "field value" line per field; the value is the rest of the line.
std::string SettingsText(const BoardSettings& s) {
    return "url " + s.url + "\nname " + s.name + "\nkey " + s.key + "\n";
}

bool ReadAll(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

} // namespace

std::optional<BoardSettings> ReadBoardSettings() {
    std::string text;
    if (!ReadAll(BoardFile, text)) return std::nullopt;
    BoardSettings settings;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string field = line.substr(0, space), value = line.substr(space + 1);
        if (field == "url") settings.url = value;
        if (field == "name") settings.name = value;
        if (field == "key") settings.key = value;
    }
    return settings;
}

bool WriteBoardSettings(const BoardSettings& settings) {
    return vxWriteFileSafely(BoardFile, SettingsText(settings), 0600) == 0;
}

void LeaveBoard() {
    if (std::optional<BoardSettings> kept = ReadBoardSettings(); kept && !kept->url.empty()) {
        kept->url.clear();
        if (!WriteBoardSettings(*kept)) std::remove(BoardFile);
    }
    if (DIR* folder = opendir(OutboxFolder)) {
        while (const dirent* entry = readdir(folder)) {
            if (entry->d_name[0] != '.')
                std::remove((std::string(OutboxFolder) + "/" + entry->d_name).c_str());
        }
        closedir(folder);
    }
    rmdir(OutboxFolder);
}

std::string MakeBoardKey() {
    // getentropy is the kernel's generator on Linux and the browser's crypto in the page.
    unsigned char bits[32];
    if (getentropy(bits, sizeof bits) != 0) {
        std::ifstream urandom("/dev/urandom", std::ios::binary);
        if (!urandom.read(reinterpret_cast<char*>(bits), sizeof bits)) return {};
    }
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string key;
    for (std::size_t bit = 0; bit < 8 * sizeof bits; bit += 6) {
        int value = 0;
        for (std::size_t b = bit; b < bit + 6; ++b)
            value = value << 1 | (b < 8 * sizeof bits ? bits[b / 8] >> (7 - b % 8) & 1 : 0);
        key += digits[value];
    }
    return key;
}

std::string DefaultBoardName() {
    std::string login;
    if (const passwd* user = getpwuid(getuid())) login = user->pw_name;
    if (login.empty() && std::getenv("USER")) login = std::getenv("USER");
    std::string name;
    for (char c : login)
        if (c > 0x20 && c < 0x7f && name.size() < 16) name += c;
    return name.empty() ? "player" : name;
}

std::string BoardNameProblem(const std::string& name) {
    if (!IsPlayerName(name)) return "a board name is 1 to 16 printable characters";
    return {};
}

bool CompleteBoardSettings(BoardSettings& settings) {
    if (!BoardNameProblem(settings.name).empty()) settings.name = DefaultBoardName();
    if (!IsPlayerKey(settings.key)) settings.key = MakeBoardKey();
    return !settings.key.empty();
}

std::string BoardUrlProblem(const std::string& url) {
    const bool visible = std::all_of(url.begin(), url.end(), [](char c) { return c > 0x20 && c < 0x7f; });
    if (!url.starts_with("http://") || url.size() <= 7 || url[7] == '/' || !visible)
        return "the board's address must be an http:// URL (or \"off\")";
    return {};
}

std::string NewOutboxPath() {
    static int made = 0;
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    char name[96];
    std::snprintf(name, sizeof name, "%s/%015lld-%d-%d.replay", OutboxFolder, ms, int(getpid()), ++made);
    return name;
}

// ---- what goes over the wire

namespace {

void AppendEscaped(std::string& out, unsigned char c) {
    static const char hex[] = "0123456789ABCDEF";
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
        out += char(c);
        return;
    }
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
}

void AppendField(std::string& out, const char* field, const std::string& value) {
    if (!out.empty()) out += '&';
    out += field;
    out += '=';
    for (char c : value) AppendEscaped(out, static_cast<unsigned char>(c));
}

} // namespace

std::string BoardSubmission(const BoardSettings& settings, const std::string& replay) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    base64.reserve((replay.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < replay.size(); i += 3) {
        uint32_t group = uint32_t(static_cast<unsigned char>(replay[i])) << 16;
        if (i + 1 < replay.size()) group |= uint32_t(static_cast<unsigned char>(replay[i + 1])) << 8;
        if (i + 2 < replay.size()) group |= static_cast<unsigned char>(replay[i + 2]);
        base64 += digits[group >> 18];
        base64 += digits[(group >> 12) & 63];
        base64 += i + 1 < replay.size() ? digits[(group >> 6) & 63] : '=';
        base64 += i + 2 < replay.size() ? digits[group & 63] : '=';
    }
    std::string body;
    body.reserve(base64.size() * 3 / 2 + 256);
    AppendField(body, "key", settings.key);
    AppendField(body, "name", settings.name);
    AppendField(body, "replay", base64);
    return body;
}

std::optional<std::string> JsonField(const std::string& json, const std::string& field) {
    const std::string quoted = "\"" + field + "\"";
    for (std::size_t at = json.find(quoted); at != std::string::npos; at = json.find(quoted, at + 1)) {
        // Inside a string the quote would be escaped.
        if (at > 0 && json[at - 1] == '\\') continue;
        std::size_t i = at + quoted.size();
        while (i < json.size() && std::isspace(static_cast<unsigned char>(json[i]))) ++i;
        if (i == json.size() || json[i] != ':') continue;
        ++i;
        while (i < json.size() && std::isspace(static_cast<unsigned char>(json[i]))) ++i;
        if (i < json.size() && json[i] == '"') {
            std::string value;
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] == '\\' && i + 1 < json.size()) ++i;
                value += json[i];
            }
            if (i == json.size()) return std::nullopt;
            return value;
        }
        std::size_t end = i;
        while (end < json.size() && (std::isdigit(static_cast<unsigned char>(json[end])) || json[end] == '-'))
            ++end;
        if (end == i) return std::nullopt;
        return json.substr(i, end - i);
    }
    return std::nullopt;
}

// ---- the client

namespace {

int Capped(int ms, int longest) { return std::min(ms * 2, longest); }

bool Due(int now, int at) { return now - at >= 0; }

int DifficultyOf(const std::string& bytes) {
    ReplayData data;
    const std::span<const uint8_t> file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return DecodeReplay(file, data).empty() ? std::clamp(int(data.difficulty), 1, 3) : 0;
}

// The oldest whole file of the outbox; empty when there is none. Files still being written carry
// another ending.
std::string OldestInOutbox() {
    std::string oldest;
    DIR* folder = opendir(OutboxFolder);
    if (!folder) return oldest;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() > 7 && name.ends_with(".replay") && (oldest.empty() || name < oldest)) oldest = name;
    }
    closedir(folder);
    return oldest.empty() ? oldest : std::string(OutboxFolder) + "/" + oldest;
}

void Say(const std::string& line) { vxPrint(String(("Board: " + line).c_str())); }

} // namespace

BoardClient::~BoardClient() { JoinPreparer(); }

void BoardClient::JoinPreparer() {
    if (preparer.joinable()) preparer.join();
}

void BoardClient::Use(std::optional<BoardSettings> chosen) {
    settings = std::move(chosen);
    outboxChanged = true;
}

void BoardClient::RoundKept(int difficulty) {
    outboxChanged = true;
    places[std::clamp(difficulty, 1, 3) - 1].checking = true;
}

BoardPlace BoardClient::Place(int difficulty) const {
    return On() ? places[std::clamp(difficulty, 1, 3) - 1] : BoardPlace{};
}

void BoardClient::Update(int now) {
    if (!On()) return;
    int status = 0;
    std::string body;
    switch (step) {
    case Step::Preparing:
        if (prepared.load(std::memory_order_acquire)) TakePrepared();
        return;
    case Step::Sending:
        if (transport->p_Answered(status, body)) Sent(status, body, now);
        return;
    case Step::Checking:
        if (transport->p_Answered(status, body)) Checked(status, body, now);
        return;
    case Step::Idle:
        break;
    }
    if (waiting && !Due(now, retryAt)) return;
    waiting = false;
    if (outboxChanged) {
        StartPreparing();
        return;
    }
    for (std::size_t i = 0; i < checks.size(); ++i) {
        if (!Due(now, checks[i].dueAt)) continue;
        checking = i;
        StartCheck(checks[i]);
        return;
    }
}

// The writes of rounds just ended finish first, so that their files are in the listing.
void BoardClient::StartPreparing() {
    outboxChanged = false;
    step = Step::Preparing;
    prepared.store(false, std::memory_order_relaxed);
    JoinPreparer();
    preparer = std::thread([this, chosen = *settings] {
        WaitForReplayWrites();
        Prepared made;
        made.path = OldestInOutbox();
        std::string bytes;
        if (!made.path.empty() && ReadAll(made.path, bytes)) {
            made.difficulty = DifficultyOf(bytes);
            made.body = BoardSubmission(chosen, bytes);
        } else {
            made.path.clear();
        }
        next = std::move(made);
        prepared.store(true, std::memory_order_release);
    });
}

void BoardClient::TakePrepared() {
    JoinPreparer();
    step = Step::Idle;
    if (next.path.empty()) return;
    if (next.difficulty > 0) places[next.difficulty - 1].checking = true;
    if (!transport) gc_assign(transport, NewBoardTransport());
    transport->p_Start("POST", settings->url + "/api/replays", next.body);
    next.body = std::string();
    step = Step::Sending;
}

void BoardClient::Sent(int status, const std::string& body, int now) {
    step = Step::Idle;
    const bool taken = status == 200 || status == 202;
    const bool refused = status == 400 || status == 409 || status == 413;
    if (!taken && !refused) {
        Say("not reached (" + std::to_string(status) + "), next try in " + std::to_string(waitMs / 1000) +
            " s");
        Retry(now);
        return;
    }
    std::remove(next.path.c_str());
    outboxChanged = true;
    waitMs = FirstWaitMs;
    const std::optional<std::string> id = taken ? JsonField(body, "id") : std::nullopt;
    if (refused)
        Say("refused a round (" + std::to_string(status) + "): " + JsonField(body, "error").value_or(body));
    if (id && next.difficulty > 0) {
        checks.push_back({*id, next.difficulty, now + FirstCheckMs});
    } else if (next.difficulty > 0) {
        Settle(next.difficulty, refused ? 0 : places[next.difficulty - 1].rank);
    }
}

void BoardClient::Retry(int now) {
    waiting = true;
    retryAt = now + waitMs;
    waitMs = Capped(waitMs, LongestWaitMs);
    outboxChanged = true;
}

void BoardClient::StartCheck(Check& check) {
    step = Step::Checking;
    transport->p_Start("GET", settings->url + "/api/replays/" + check.id, std::string());
}

void BoardClient::Checked(int status, const std::string& body, int now) {
    step = Step::Idle;
    Check& check = checks[checking];
    const std::string verdict = status == 200 ? JsonField(body, "status").value_or("") : "";
    if (verdict == "verified" || verdict == "rejected" || status == 404) {
        const int difficulty = check.difficulty;
        int rank = places[difficulty - 1].rank;
        if (verdict == "verified") {
            const std::string shown = JsonField(body, "rank").value_or("");
            if (!shown.empty()) rank = std::max(0, std::atoi(shown.c_str()));
        } else {
            Say((status == 404 ? std::string("forgot a round")
                               : "rejected a round: " + JsonField(body, "reason").value_or("")));
            rank = 0;
        }
        checks.erase(checks.begin() + std::ptrdiff_t(checking));
        Settle(difficulty, rank);
        return;
    }
    check.dueAt = now + check.waitMs;
    check.waitMs = Capped(check.waitMs, LongestCheckMs);
}

void BoardClient::Settle(int difficulty, int rank) {
    const bool more =
        std::any_of(checks.begin(), checks.end(), [&](const Check& c) { return c.difficulty == difficulty; });
    places[difficulty - 1] = {rank, more};
}
