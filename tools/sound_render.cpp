// Renders the game's synthesised clips for listening: a WAV per clip, optionally a spectrogram PNG, and a
// table of levels (length, peak, RMS, spectral centre, loop seam) to tune the descriptions by.
//
//   sound_render [--sounds DIR] [--out DIR] [--png] [--sheet FILE.png] [name...]
//
// --sheet stacks the spectrograms of the chosen clips (in name order) into one picture.

#include <png.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/files.h"

namespace {

// Writes mono 16-bit PCM: a 44-byte header, then one two-byte integer for each sample. The u32 and
// u16 helpers dump values in the machine's own byte order, and WAV fields are little-endian, so
// the header relies on a little-endian host.
void WriteWav(const std::string& path, const std::vector<float>& s, int rate) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own tag and size field: 44 header bytes minus those 8 gives 36,
    // plus the sample data. 441 samples make 882 data bytes and a value of 918.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * 2));
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    // The clamp has to come before the conversion: 1.2 would scale to 39320, which does not fit 16
    // bits and would wrap to a negative value, heard as a loud click.
    for (float v : s) u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
}

// In-place radix-2 transform without scaling. The length must be a power of two, since both loops
// below work by halving and doubling it.
void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Reorders the input by bit-reversed index, with j counting upwards from the top bit. For n =
    // 8, index 1 (001) trades places with 4 (100). The test i < j swaps a pair once; without it
    // the second visit would undo the swap.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Joins neighbouring transforms of len / 2 into ones of len. The factor for the upper half is
    // the negative of the lower half's, so one product v serves both the sum and the difference.
    for (size_t len = 2; len <= n; len <<= 1) {
        double ang = -2 * M_PI / double(len);
        std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

constexpr int W = 480, H = 200, strip = 40;

// Expects img to hold h rows of w tightly packed RGB triples, top row first. If the path cannot be
// opened, nothing is written and the caller is not told.
void SavePng(const std::string& path, const std::vector<unsigned char>& img, int w, int h) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, fp);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &img[static_cast<size_t>(y) * w * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
}

// Log-frequency spectrogram (40 Hz .. 18 kHz) under an amplitude strip.
std::vector<unsigned char> Picture(const std::vector<float>& s, int rate) {
    // Window length of the transform; it must stay a power of two for Fft.
    const int N = 2048;
    std::vector<unsigned char> img(static_cast<size_t>(W) * (H + strip) * 3, 0);
    // One column per hop, rounded down: 44100 samples give a hop of 91. A clip shorter than W
    // samples gets a hop of 1, and the columns past its end show silence.
    const size_t hop = std::max<size_t>(1, s.size() / W);
    for (int x = 0; x < W; ++x) {
        size_t c = static_cast<size_t>(x) * hop;
        // Starting both at zero makes the bar touch the zero line, so a silent column still draws
        // one pixel, at row 19 of the strip.
        float lo = 0, hi = 0;
        for (size_t i = c; i < std::min(s.size(), c + hop); ++i) lo = std::min(lo, s[i]), hi = std::max(hi, s[i]);
        int y0 = static_cast<int>((1 - hi) * 0.5f * (strip - 1)), y1 = static_cast<int>((1 - lo) * 0.5f * (strip - 1));
        for (int y = y0; y <= y1; ++y) {
            auto* p = &img[(static_cast<size_t>(y) * W + x) * 3];
            p[0] = 120, p[1] = 220, p[2] = 120;
        }
        std::vector<std::complex<double>> a(N);
        for (int i = 0; i < N; ++i) {
            // The window is centred on the column's first sample, so column 0 starts at k = -1024.
            // Positions outside the clip count as silence.
            long k = static_cast<long>(c) + i - N / 2;
            double v = k >= 0 && k < static_cast<long>(s.size()) ? s[k] : 0.0;
            // The Hann window fades both ends to zero; a hard cut would smear each tone over the
            // whole column.
            a[i] = v * (0.5 - 0.5 * std::cos(2 * M_PI * i / (N - 1)));
        }
        Fft(a);
        for (int y = 0; y < H; ++y) {
            // Equal steps in y are equal frequency ratios: row 0 is 18 kHz, row 199 is 40 Hz, and
            // the middle lies near 850 Hz.
            double f = 40.0 * std::pow(18000.0 / 40.0, double(H - 1 - y) / (H - 1));
            // At a rate of 44100, 1000 Hz falls in bin 46. The clamp leaves out bin 0, the
            // constant offset, and stays below half the sample rate.
            int bin = std::clamp(static_cast<int>(f * N / rate), 1, N / 2 - 1);
            // A full-scale sine reaches a magnitude of about N / 4 through this window, so it
            // reads 0 dB. The small addend keeps the logarithm finite in silence.
            double db = 20 * std::log10(std::abs(a[bin]) / (N / 4) + 1e-9);
            // Maps -90..0 dB to 0..1, so -45 dB becomes 0.5 and gives red 0.9, green 0.3 and blue
            // 0.7 below.
            double u = std::clamp((db + 90) / 90, 0.0, 1.0);
            auto* p = &img[(static_cast<size_t>(y + strip) * W + x) * 3];
            p[0] = static_cast<unsigned char>(255 * std::min(1.0, u * 1.8));
            p[1] = static_cast<unsigned char>(255 * std::clamp(u * 1.8 - 0.6, 0.0, 1.0));
            p[2] = static_cast<unsigned char>(255 * std::clamp(u < 0.4 ? u * 1.5 : 1.2 - u, 0.0, 1.0));
        }
    }
    return img;
}

// The floor makes silence print as -180 dB instead of minus infinity.
double Db(double v) { return 20 * std::log10(std::max(v, 1e-9)); }

}  // namespace

int main(int argc, char** argv) {
    std::string sounds = tb::files::AssetPath("sounds"), out = "/tmp/tideborne-sounds";
    bool png = false;
    std::string sheet;
    std::vector<unsigned char> sheetImg;
    std::vector<std::string> only;
    // Whatever is not a known option, or is a valued option with nothing after it, counts as a
    // clip name. Names select by exact match, and an empty list selects every clip.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--sounds" && i + 1 < argc) sounds = argv[++i];
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--png") png = true;
        else if (a == "--sheet" && i + 1 < argc) sheet = argv[++i];
        else only.push_back(a);
    }
    std::filesystem::create_directories(out);
    tb::SoundBank bank;
    try {
        bank = tb::SoundBank::Load(sounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%-22s %6s %4s %7s %7s %8s %7s\n", "clip", "len s", "loop", "peak dB", "rms dB", "centre", "seam");
    for (const auto& name : bank.names()) {
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
        tb::AudioClip c = bank.Get(name);
        const auto& s = c.samples();
        double peak = 0, sum = 0;
        for (float v : s) peak = std::max(peak, double(std::abs(v))), sum += double(v) * v;
        double rms = std::sqrt(sum / std::max<size_t>(1, s.size()));
        // Zero-crossing rate of the audible part: a cheap pitch-or-brightness figure that tells a thud from a
        // hiss.
        double crossings = 0, active = 0;
        const size_t win = 441;
        // A remainder shorter than one window is not measured, so a clip under 441 samples reports
        // a centre of 0.
        for (size_t w = 0; w + win <= s.size(); w += win) {
            float m = 0;
            for (size_t i = w; i < w + win; ++i) m = std::max(m, std::abs(s[i]));
            // Windows more than 20 dB below the clip's peak are left out, so a long quiet tail
            // does not pull the figure away from the audible part.
            if (m < peak * 0.1) continue;
            active += win;
            for (size_t i = w + 1; i < w + win; ++i)
                if ((s[i - 1] < 0) != (s[i] < 0)) crossings += 1;
        }
        // A tone crosses zero twice per cycle, hence the halving: 200 crossings in 4410 active
        // samples at 44100 Hz give 100 / 0.1 s = 1000 Hz.
        double centre = active > 0 ? crossings / 2 / (active / c.frequency()) : 0;
        // The step a loop makes from its last sample back to its first; a large one is heard as a
        // click.
        double seam = s.size() > 1 ? std::abs(s.back() - s.front()) : 0;
        std::printf("%-22s %6.2f %4s %7.1f %7.1f %7.0fHz %7.3f\n", name.c_str(), c.length(), c.loopable() ? "yes" : "",
                    Db(peak), Db(rms), centre, seam);
        std::vector<float> wav = s;
        if (c.loopable()) {  // three rounds, so that the seam can be heard
            wav.reserve(s.size() * 3);
            for (int k = 0; k < 2; ++k) wav.insert(wav.end(), s.begin(), s.end());
        }
        WriteWav(out + "/" + name + ".wav", wav, c.frequency());
        if (png || !sheet.empty()) {
            auto img = Picture(s, c.frequency());
            if (png) SavePng(out + "/" + name + ".png", img, W, H + strip);
            if (!sheet.empty()) {
                // Overwrites the top pixel row instead of adding one, so each clip keeps its 240
                // rows. It runs after SavePng, which leaves the clip's own PNG without the line.
                for (int x = 0; x < W * 3; ++x) img[x] = 255;  // a white line between clips
                sheetImg.insert(sheetImg.end(), img.begin(), img.end());
            }
        }
    }
    // The height follows from the bytes gathered: 1440 per row, so three clips give 720 rows.
    if (!sheet.empty()) SavePng(sheet, sheetImg, W, static_cast<int>(sheetImg.size() / (W * 3)));
    std::printf("written to %s\n", out.c_str());
    return 0;
}
