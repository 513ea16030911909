/*
 * Helpers the server runs on a submitted round. They decode base64 and compute SHA-256 through
 * OpenSSL, hash the course a replay records, check that its recorded clock is plausible, and map
 * between difficulty numbers and names.
 */
#include "board/round.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>

std::optional<std::string> DecodeBase64(std::string_view text) {
    // Only whole groups of four characters decode: "QQ==" is accepted, while "QQ=" and an empty
    // text are not.
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) return std::nullopt;
    // The block decoder counts padding as zero bytes.
    std::size_t padding = 0;
    // At most two trailing '=' count as padding: "QQ==" decodes as three bytes, and removing two
    // leaves one.
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '=' && padding < 2; --i) ++padding;
    out.resize(std::size_t(n) - padding);
    return out;
}

std::string Sha256(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    EVP_Digest(bytes.data(), bytes.size(), digest, nullptr, EVP_sha256(), nullptr);
    // The 32 raw digest bytes, not hex text.
    return {reinterpret_cast<const char*>(digest), sizeof digest};
}

std::string CourseHash(const ReplayData& replay) {
    std::string course;
    // Each value is appended in the machine's own byte order before hashing.
    auto add = [&](uint32_t v) { course.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (uint32_t v : {uint32_t(replay.difficulty), replay.updates, uint32_t(replay.score), replay.finalHash})
        add(v);
    for (uint32_t v : replay.checkpoints) add(v);
    return Sha256(course);
}

std::string ClockProblem(const ReplayData& replay) {
    const ReplayClockCourse clock = ReadClockCourse(replay);
    if (clock.wentBack) return "the recorded clock goes back";
    // Pauses may leave updates out of the clock's span: half the time, less a second, is a bound no
    // round played in real time falls under.
    const int64_t leastSpan = int64_t(replay.updates) * 1000 / 60 / 2 - 1000;
    // Counting 1000 per second, 3600 updates give 3600*1000/60/2 - 1000 = 29000, so a clock
    // spanning less than that for a minute's round fails. A round under two seconds gives a
    // negative bound, which any span meets, and a clock never read is not checked.
    if (clock.readings > 0 && clock.last - clock.first < leastSpan)
        return "the recorded clock runs faster than the round's updates";
    return {};
}

const char* DifficultyName(int difficulty) {
    static const char* const names[] = {"easy", "normal", "hard"};
    // A number outside 1 to 3 gives an empty name rather than reading past the table.
    return difficulty >= 1 && difficulty <= 3 ? names[difficulty - 1] : "";
}

int DifficultyNamed(std::string_view name) {
    for (int d = 1; d <= 3; ++d)
        if (name == DifficultyName(d)) return d;
    // Only the exact lower-case names match, so "Hard" gives 0.
    return 0;
}
