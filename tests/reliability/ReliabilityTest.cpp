// Whole-program checks of the viewer: bad heightmaps, a soak, device churn and an input
// storm, each run headless with the fixed clock. The counts are small here; the soak script
// beside this file runs the full ones through the same tests (RELIABILITY_* settings).
#include "program_run.h"
#include "storm_scripts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// "final key=value ..." of the watchdog viewer.
std::map<std::string, long> FinalLine(const std::string& out)
{
    std::map<std::string, long> fields;
    for (const std::string& line : SplitLines(out)) {
        if (line.rfind("final ", 0) != 0)
            continue;
        std::istringstream words(line.substr(6));
        std::string word;
        while (words >> word) {
            const size_t eq = word.find('=');
            if (eq != std::string::npos)
                fields[word.substr(0, eq)] = std::strtol(word.c_str() + eq + 1, nullptr, 10);
        }
    }
    return fields;
}

// Lines on stderr that no clean run may show.
void ExpectNoFaultReports(const std::string& err)
{
    for (const char* fault : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "non-zero reference",
                              "Could not reset", "invariant"})
        EXPECT_EQ(err.find(fault), std::string::npos) << "stderr reports \"" << fault << "\":\n" << err;
}

void ExpectCleanWatchedRun(const ProgramResult& run, const std::map<std::string, long>& final)
{
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.signal, 0) << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(final.count("ticks")) << "no final line:\n" << run.out;
    EXPECT_EQ(final.at("nonfinite"), 0) << run.out;
    EXPECT_GT(final.at("bodies"), 10);
    // No frame hands the simulation more than a second (a single step is a tenth), and its
    // clock never runs backwards.
    ASSERT_GT(final.at("frame_looks"), 0) << run.out;
    EXPECT_LE(final.at("max_frame_delta_ms"), 1000) << run.out;
    EXPECT_GE(final.at("min_frame_delta_ms"), 0) << run.out;
    EXPECT_GE(final.at("min_sim_step_ms"), 0) << run.out;
    ExpectNoFaultReports(run.err);
}

// Heap in use from `first` to `later` (kB); a sanitizer's own allocator reports none, and
// then only the sanitizer's leak check speaks.
void ExpectFlatHeap(long first, long later, long limitKb)
{
    if (first == 0) {
        std::printf("heap in use not reported by this allocator; growth not checked\n");
        return;
    }
    EXPECT_LT(later - first, limitKb) << "heap in use grew from " << first << " kB to " << later << " kB";
}

int Timeout()
{
    return int(EnvironmentCount("RELIABILITY_TIMEOUT_S", 600));
}

std::string TgaHeader(int type, int width, int height, int bits)
{
    const unsigned char h[18] = {0, 0, (unsigned char)type, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 (unsigned char)(width & 0xFF), (unsigned char)(width >> 8),
                                 (unsigned char)(height & 0xFF), (unsigned char)(height >> 8), (unsigned char)bits, 0};
    return std::string(reinterpret_cast<const char*>(h), 18);
}

struct BadHeightmap {
    const char* name;
    bool present;
    std::string bytes;
    const char* reason;  // what the one line about the file says
};

}  // namespace

// The viewer reads Data/Terrain/Heightmap.tga beside its executable, so each case runs a copy
// of the program in a directory of its own with the bad file there (libraries come through
// the copy's relative library path).
TEST(BadHeightmap, EachIsOneLineAndTheViewerRunsOnWithoutGround)
{
    const std::vector<BadHeightmap> cases = {
        {"missing", false, "", "cannot open the file"},
        {"empty", true, "", "the file is empty"},
        {"header only", true, TgaHeader(3, 8, 8, 8).substr(0, 12), "not a TGA image"},
        {"65535 x 65535 claimed by a few bytes", true, TgaHeader(3, 65535, 65535, 8) + "abcd", "larger than 4096"},
        {"truncated pixels", true, TgaHeader(3, 8, 8, 8) + std::string(20, '\x40'), "truncated"},
        {"not a TGA", true, "\x89PNG\r\n\x1a\n" + std::string(64, '\0'), "not a TGA image"},
        {"over-size", true, TgaHeader(3, 75, 75, 8) + std::string(75 * 75, '\x40'), "does not fit the terrain"},
        {"one pixel high", true, TgaHeader(3, 16, 1, 8) + std::string(16, '\x40'), "no grid cells"},
        {"one pixel wide", true, TgaHeader(3, 1, 16, 8) + std::string(16, '\x40'), "no grid cells"},
    };
    const fs::path lib = fs::path(BinPath("")).parent_path().parent_path() / "lib";
    for (const BadHeightmap& c : cases) {
        SCOPED_TRACE(c.name);
        RunDirectory dir;
        fs::create_directories(dir.Path("bin/Data/Terrain"));
        fs::copy_file(BinPath("viewer"), dir.Path("bin/viewer"));
        fs::create_directory_symlink(lib, dir.Path("lib"));
        const std::string heightmap = dir.Path("bin/Data/Terrain/Heightmap.tga");
        if (c.present)
            std::ofstream(heightmap, std::ios::binary) << c.bytes;

        const ProgramResult run = RunOnReference(dir.Path("bin/viewer"), dir, "", {"WIN32_HOST_FRAMES=90"}, Timeout());
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        int nAboutFile = 0;
        for (const std::string& line : SplitLines(run.err)) {
            if (line.find("Data\\Terrain\\Heightmap.tga") == std::string::npos &&
                line.find("Data/Terrain/Heightmap.tga\"") == std::string::npos)
                continue;
            if (line.find(dir.path()) != std::string::npos) {
                ++nAboutFile;
                EXPECT_NE(line.find(c.reason), std::string::npos) << line;
            }
        }
        EXPECT_EQ(nAboutFile, 1) << run.err;
        EXPECT_NE(run.err.find("no ground"), std::string::npos) << run.err;
        ExpectNoFaultReports(run.err);
    }
}

TEST(Soak, DrivingFlippingRestartingAndSteppingStaysFiniteAndFlat)
{
    const long frames = EnvironmentCount("RELIABILITY_SOAK_FRAMES", 3000);
    const StormScript script = SoakScript(frames);
    RunDirectory dir;
    // Warm-up: the first tenth of the ticks a run can get, at least ten.
    const long warmup = std::max(10L, frames / 60 / 4 / 10);
    const ProgramResult run = RunOnReference(BinPath("reliability_viewer"), dir, script.text,
                                             {"RELIABILITY_WARMUP_TICKS=" + std::to_string(warmup)}, Timeout());
    const auto final = FinalLine(run.out);
    ExpectCleanWatchedRun(run, final);
    // A tick a second of a 60 Hz clock at most; timers that come due together fire once, so
    // fewer arrive, but a run cut short has far fewer.
    EXPECT_GE(final.at("ticks"), frames / 60 / 4);
    if (final.at("ticks") > warmup + 10) {
        std::printf("soak: %ld frames, %ld ticks, heap in use %ld kB after warm-up, at most %ld kB later; "
                    "rss %ld kB, at most %ld kB\n",
                    frames, final.at("ticks"), final.at("heap_warm_kb"), final.at("heap_max_after_warm_kb"),
                    final.at("rss_warm_kb"), final.at("rss_max_after_warm_kb"));
        ExpectFlatHeap(final.at("heap_warm_kb"), final.at("heap_max_after_warm_kb"), 1024);
    }
}

TEST(DeviceChurn, ResizesDialogChangesModeSwitchesAndLostDevicesLeakNothing)
{
    const long resizes = EnvironmentCount("RELIABILITY_RESIZES", 60);
    const long sessions = EnvironmentCount("RELIABILITY_DIALOG_SESSIONS", 6);
    const long switches = EnvironmentCount("RELIABILITY_MODE_SWITCHES", 4);
    // A tick every 100 ms of program time (6 frames): a resize on every windowed tick, a
    // minimise and restore (device lost, then reset) on every fourth full-screen one. The
    // script's close waits until the resizes have reset the device `resizes` times.
    const long framesBetween = std::max(60L, resizes * 6 / std::max(1L, sessions + switches) + 12);
    const StormScript script = ChurnScript(sessions, switches, framesBetween);
    RunDirectory dir;
    const ProgramResult run =
        RunOnReference(BinPath("reliability_viewer"), dir, script.text,
                       {"RELIABILITY_TICK_MS=100", "RELIABILITY_RESIZE_EVERY=1", "RELIABILITY_LOSE_EVERY=4",
                        "RELIABILITY_WARMUP_TICKS=50", "RELIABILITY_RESET_TARGET=" + std::to_string(resizes)},
                       Timeout());
    const auto final = FinalLine(run.out);
    ExpectCleanWatchedRun(run, final);
    std::printf("churn: %ld resizes (%ld device resets), %ld dialog sessions, %ld mode switches, %ld lost/reset "
                "cycles; heap in use %ld kB after the first round of sizes past the script, %ld kB after the last; "
                "rss %ld kB, "
                "at most %ld kB\n",
                final.at("resizes"), final.at("resets"), script.dialogSessions, script.modeSwitches,
                final.at("lost_cycles"), final.at("heap_round_first_kb"), final.at("heap_round_last_kb"),
                final.at("rss_warm_kb"), final.at("rss_max_after_warm_kb"));
    EXPECT_GE(final.at("resets"), resizes);
    EXPECT_EQ(final.at("resets"), final.at("resizes")) << "a resize left the back buffer behind:\n" << run.out;
    if (switches > 0) {
        EXPECT_GE(final.at("lost_cycles"), 1);
    }
    // A sanitizer's allocator holds freed memory back for a while, so the resident size says
    // nothing there (and the heap is not reported); its leak check speaks instead.
    if (final.at("heap_warm_kb") != 0) {
        EXPECT_LT(final.at("rss_max_after_warm_kb") - final.at("rss_warm_kb"), 4096) << "resident memory grew";
    }
    // The back buffers differ from size to size, so the heap is compared where a round of
    // the sizes ends, with the same buffers in place: over the rounds of resizing alone that
    // follow the script.
    ASSERT_GE(final.at("heap_rounds"), 2) << run.out;
    ExpectFlatHeap(final.at("heap_round_first_kb"), final.at("heap_round_last_kb"), 1024);
}

TEST(InputStorm, RandomKeysMouseMenusAndDialogsThenACleanClose)
{
    const long events = EnvironmentCount("RELIABILITY_STORM_EVENTS", 2000);
    const long seeds = EnvironmentCount("RELIABILITY_STORM_SEEDS", 1);
    for (long seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const StormScript script = InputStormScript(events, uint32_t(seed));
        RunDirectory dir;
        const ProgramResult run =
            RunOnReference(BinPath("reliability_viewer"), dir, script.text, {"RELIABILITY_REACTIVATE=1"}, Timeout());
        const auto final = FinalLine(run.out);
        ExpectCleanWatchedRun(run, final);
        std::printf("storm seed %ld: %ld events over %ld frames, %ld ticks\n", seed, script.events,
                    script.lastFrame, final.at("ticks"));
    }
}
