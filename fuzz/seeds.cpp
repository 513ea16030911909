// Writes the seed corpora of the fuzz targets: a few small valid examples of each input, made here
// so that nothing binary is kept in the sources. Usage: fuzz_seeds <corpus folder>.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "tests/support/ogg_tone.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

fs::path root;

void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(root / target);
    std::ofstream(root / target / name, std::ios::binary) << bytes;
}

void Put(Bytes& out, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) out += char(value >> (8 * i) & 0xFF);
}

// A sine wave as PCM WAV, with an extra chunk before the samples when asked.
Bytes Wav(int channels, int bits, int rate, int frames, bool extraChunk) {
    Bytes samples;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            double v = std::sin(f * 0.1 + c);
            if (bits == 8)
                samples += char(uint8_t(128 + 100 * v));
            else
                Put(samples, uint32_t(int16_t(20000 * v)), 2);
        }
    }
    Bytes extra = extraChunk ? Bytes("LIST\4\0\0\0INFO") : Bytes();
    Bytes out = "RIFF";
    Put(out, uint32_t(4 + 24 + extra.size() + 8 + samples.size()), 4);
    out += "WAVEfmt ";
    Put(out, 16, 4);
    Put(out, 1, 2);
    Put(out, uint32_t(channels), 2);
    Put(out, uint32_t(rate), 4);
    Put(out, uint32_t(rate * channels * bits / 8), 4);
    Put(out, uint32_t(channels * bits / 8), 2);
    Put(out, uint32_t(bits), 2);
    out += extra + "data";
    Put(out, uint32_t(samples.size()), 4);
    return out + samples;
}

Bytes Png(int width, int height, int depth) {
    std::vector<unsigned char> pixels(std::size_t(width * height * depth));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37);
    Bytes out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<Bytes*>(context)->append(static_cast<const char*>(data), std::size_t(size));
        },
        &out, width, height, depth, pixels.data(), width * depth);
    return out;
}

// The game's saved text: 25 settings, 8 badge words and 8 score tables, each section with its
// wrapping 32-bit checksum.
Bytes SavedState(int seed, bool withSettings) {
    Bytes out;
    auto field = [&out](int64_t v) { out += std::to_string(int32_t(uint32_t(uint64_t(v)))) + "|"; };
    if (withSettings) {
        uint32_t sum = 0;
        for (int i = 0; i < 25; ++i) {
            int v = i == 5 ? 1 : (seed * i) % 100;
            field(v);
            sum += uint32_t(i) * uint32_t(v);
        }
        field(sum);
    }
    uint32_t badges = 0;
    for (int w = 0; w < 8; ++w) {
        uint32_t word = w == 0 ? 0x80000001u * uint32_t(seed) : 0;
        field(word);
        badges += word;
    }
    field(badges);
    for (int t = 0; t < 8; ++t) {
        uint32_t sum = 0;
        for (int i = 0; i < 10; ++i) {
            int best = seed * (1000 - 10 * i), recent = seed * (7 * i + t);
            field(best);
            field(recent);
            sum += uint32_t(best) * uint32_t(i + 4) + uint32_t(recent) * uint32_t(t + 3 + i);
        }
        field(sum);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    root = argv[1];

    Seed("saved_state", "full", SavedState(3, true));
    Seed("saved_state", "older", SavedState(1, false));
    Seed("saved_state", "empty", "");

    // The golden replays of the game tests, one round per difficulty.
    fs::create_directories(root / "replay");
    for (const char* n : {"1", "2", "3"})
        fs::copy_file(fs::path(SPINDRIFT_SOURCE_DIR) / "tests/game/replays" /
                          (std::string("golden-") + n + ".replay"),
                      root / "replay" / (std::string("golden-") + n), fs::copy_options::overwrite_existing);

    Seed("utf8", "ascii", "0|1|2|hello|");
    Seed("utf8", "utf8", "caf\xC3\xA9 \xE2\x82\xAC \xED\xA0\xBD\xED\xB8\x80");
    Seed("utf8", "bom", "\xEF\xBB\xBFtext");
    Seed("utf8", "utf16le", Bytes("\xFF\xFEh\0i\0", 6));
    Seed("utf8", "utf16be", Bytes("\xFE\xFF\0h\0i", 6));
    Seed("utf8", "latin1", "na\xEFve");

    Seed("wav", "mono8", Wav(1, 8, 11025, 64, false));
    Seed("wav", "stereo16", Wav(2, 16, 22050, 64, true));
    Seed("databuffer", "utf8", "caf\xC3\xA9 \xE2\x82\xAC");
    Seed("databuffer", "binary", Bytes("\0\x01\x80\xFF\xC3", 5));

    Seed("ogg", "mono", OggTone(1, 22050, 0.1f, 2000));
    Seed("ogg", "stereo", OggTone(2, 44100, 0.1f, 3000));

    Seed("png", "rgba", Png(4, 4, 4));
    Seed("png", "grey", Png(3, 2, 1));
    Seed("png", "rgb", Png(5, 3, 3));

    Seed("url", "full", "http://user:pass@example.com:8080/path/file?query=1#part");
    Seed("url", "plain", "example.com");
    Seed("url", "hostile", "http://a.example@b.example/x?y=@c#d?e");
    Seed("url", "port", "https://example.com:99999");

    Seed("http", "ok", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello, world");
    Seed("http", "no_reason", "HTTP/1.1 404\r\nServer: x\r\n\r\n");
    Seed("http", "lf_only", "HTTP/1.0 500 Internal Error\nA: b\n\ncaf\xC3\xA9");
    Seed("http", "bad", "SPAM 200 OK\r\n\r\n");
    return 0;
}
