// Sound files as a level designer's folder may hold them: damaged, lying in their headers or not sound at
// all. The clip loader refuses what it cannot use with the reason and leaves the clip silent; what it takes
// decodes to the samples actually there, never to what a header claims.
#include "platform/audio.h"
#include "platform/sound_decode.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace kestrin;
using namespace kestrin::testing;
namespace fs = std::filesystem;

namespace {

void Put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xffff);
    Put16(s, v >> 16);
}

// A 16-bit PCM WAV whose data chunk declares dataBytes, followed by the samples given.
std::string Wav(std::uint32_t channels, std::uint32_t rate, std::uint32_t dataBytes,
                const std::vector<std::int16_t>& samples) {
    std::string fmt;
    Put16(fmt, 1);
    Put16(fmt, channels);
    Put32(fmt, rate);
    Put32(fmt, static_cast<std::uint32_t>(static_cast<std::uint64_t>(rate) * channels * 2));
    Put16(fmt, channels * 2);
    Put16(fmt, 16);
    std::string body = "WAVEfmt ";
    Put32(body, static_cast<std::uint32_t>(fmt.size()));
    body += fmt + "data";
    Put32(body, dataBytes);
    for (std::int16_t v : samples)
        Put16(body, static_cast<std::uint16_t>(v));
    std::string riff = "RIFF";
    Put32(riff, static_cast<std::uint32_t>(body.size()));
    return riff + body;
}

std::vector<std::int16_t> Ramp(std::size_t n) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<std::int16_t>(static_cast<int>(i * 7 % 2000) - 1000);
    return s;
}

// A content folder of its own for each test, with sound files under audio/.
class SoundFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::path(TempPath("sound_files")) /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        fs::create_directories(root_ / "audio");
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string Put(const std::string& name, const std::string& bytes) {
        std::ofstream(root_ / "audio" / name, std::ios::binary) << bytes;
        return (root_ / "audio" / name).string();
    }
    std::string PutFixture(const std::string& name) {
        fs::copy_file(FixturesDir() + "/asset_content/audio/damaged/" + name, root_ / "audio" / name);
        return (root_ / "audio" / name).string();
    }
    std::shared_ptr<AudioClip> Load(const std::string& name, std::string& warning) {
        warning.clear();
        return std::static_pointer_cast<AudioClip>(LoadAudioClipAsset(root_.string(), name, &warning));
    }
    fs::path root_;
};

} // namespace

TEST_F(SoundFiles, WhatCannotBeUsedLeavesTheClipSilentWithTheFileAndTheReason) {
    Put("empty.wav", "");
    Put("text.wav", std::string(300, 'x'));
    Put("channels.wav", Wav(1024, 44100, 1024 * 2 * 10, std::vector<std::int16_t>(1024 * 10, 5)));
    Put("rate.wav", Wav(1, 2147483647, 2000, Ramp(1000)));
    Put("header_only.wav", Wav(1, 44100, 0, {}));
    PutFixture("cut_header.ogg"); // the first 1000 bytes of an Ogg Vorbis clip: its headers cut
    PutFixture("cut_short.ogg");  // the first 6000 bytes: whole headers, no last page
    { std::ofstream big(root_ / "audio" / "huge.wav", std::ios::binary); }
    fs::resize_file(root_ / "audio" / "huge.wav", (64u << 20) + 1); // sparse: no disk used
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"empty.wav", "not a sound file libsndfile can read"},
        {"text.wav", "not a sound file libsndfile can read"},
        {"channels.wav", "declares 1024 channels; at most 8 are read"},
        {"rate.wav", "declares a sample rate of 2147483647 Hz; 1 to 384000 Hz are read"},
        {"header_only.wav", "holds no samples"},
        {"cut_header.ogg", "not a sound file libsndfile can read"},
        {"cut_short.ogg", "does not say how long it is"},
        {"huge.wav", "larger than the limit of 67108864 bytes"},
    };
    auto openFiles = [] {
        std::size_t n = 0;
        for (auto& e : fs::directory_iterator("/proc/self/fd")) {
            (void)e;
            ++n;
        }
        return n;
    };
    const std::size_t before = openFiles();
    for (const Case& c : cases) {
        std::string warning;
        auto clip = Load(c.file, warning);
        ASSERT_TRUE(clip) << c.file << ": " << warning;
        EXPECT_TRUE(clip->file.empty()) << c.file; // nothing for a backend to play
        EXPECT_EQ(clip->length, 0.0f) << c.file;
        EXPECT_EQ(warning.rfind(std::string("audio/") + c.file + ": ", 0), 0u) << warning;
        EXPECT_NE(warning.find(c.reason), std::string::npos) << warning;
        EXPECT_NE(warning.find("; the clip plays silence"), std::string::npos) << warning;
    }
    EXPECT_EQ(openFiles(), before) << "a refused file left open";
}

TEST_F(SoundFiles, HeadersThatClaimMoreThanTheFileHoldsDecodeToWhatIsThere) {
    // A data chunk declaring 4 GiB in front of 1000 stereo frames.
    std::vector<std::int16_t> stereo = Ramp(2000);
    Put("claims_4gib.wav", Wav(2, 44100, 0xffffffffu, stereo));
    std::string warning;
    auto clip = Load("claims_4gib.wav", warning);
    ASSERT_TRUE(clip && !clip->file.empty()) << warning;
    EXPECT_NEAR(clip->length, 1000.0f / 44100.0f, 1e-6f);
    std::string err;
    auto reader = SoundReader::Open(clip->file, &err);
    ASSERT_TRUE(reader) << err;
    DecodedSound sound;
    ASSERT_TRUE(DecodeSound(*reader, sound, &err)) << err;
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.samples, stereo);

    // A FLAC stream whose header claims 72000 frames (9 s) of the 800 it holds.
    auto flac = SoundReader::Open(PutFixture("claims_more.flac"), &err);
    ASSERT_TRUE(flac) << err;
    EXPECT_EQ(flac->format().frames, 72000);
    ASSERT_TRUE(DecodeSound(*flac, sound, &err)) << err;
    EXPECT_EQ(sound.frames(), 800u);
    EXPECT_EQ(sound.sampleRate, 8000);
}

TEST_F(SoundFiles, MoreThanTwoChannelsFoldToOneAndTheBudgetIsKept) {
    std::vector<std::int16_t> quad;
    for (int i = 0; i < 50; ++i)
        quad.insert(quad.end(), {100, 200, 300, static_cast<std::int16_t>(400 + i)});
    std::string file = Put("quad.wav", Wav(4, 22050, static_cast<std::uint32_t>(quad.size() * 2), quad));
    std::string err;
    auto reader = SoundReader::Open(file, &err);
    ASSERT_TRUE(reader) << err;
    DecodedSound sound;
    ASSERT_TRUE(DecodeSound(*reader, sound, &err)) << err;
    ASSERT_EQ(sound.channels, 1);
    ASSERT_EQ(sound.frames(), 50u);
    EXPECT_EQ(sound.samples[0], 250);
    EXPECT_EQ(sound.samples[49], (100 + 200 + 300 + 449) / 4);

    // 50 frames decode to 100 bytes: a budget of 99 refuses the clip before anything is read.
    SoundLimits tight;
    tight.maxDecodedBytes = 99;
    EXPECT_FALSE(SoundReader::Open(file, &err, tight));
    EXPECT_NE(err.find("would decode to 100 bytes, over the budget of 99 bytes"), std::string::npos) << err;
}

TEST_F(SoundFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
    std::string fifo = (root_ / "audio" / "pipe.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string err;
    EXPECT_FALSE(SoundReader::Open(fifo, &err));
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
}
