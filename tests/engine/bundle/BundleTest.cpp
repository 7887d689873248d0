/*
 * Builds a small bundle with BundleWriter, encrypts it with AES in CBC mode and checks that
 * loading gives back the same files, or a precise error when the bytes were altered. The usual
 * path runs from Sample() through Write() and Encrypt() into a TempFile, and from there to
 * DecryptBundleFile. A load yields plaintext and an index, which are moved together into a Bundle
 * and read directly or through a BundleFileSource. Other tests follow who owns the plaintext
 * memory across loads, and how a mounted bundle hides plain files of the same name.
 */
#include "engine/bundle/Bundle.hpp"
#include "engine/bundle/BundleLoader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

using namespace eng;

namespace {

// Encrypt() and Options() both default to this key and IV, so a test that changes neither decrypts
// with what it encrypted with.
const crypto::Key128 kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const crypto::Block kIv = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// The same seed gives the same bytes, so a test calls this again for the expected content instead
// of keeping a copy. The bytes take any value, zero included, so the result must be handled by
// length and not as a C string.
std::string RandomText(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

/// A bundle whose files do not fill a whole block, with one entry spanning many decryption chunks.
BundleWriter Sample() {
    // Order and flags matter to the tests: the two entries added with true are the ones
    // ScenePaths() must list, and the last entry has to end short of a block so that padding
    // follows it. The 5000 random bytes touch at least 79 chunks of 64 bytes.
    BundleWriter w;
    EXPECT_TRUE(w.Add("scenes/main.json", R"({"roots": []})", true));
    EXPECT_TRUE(w.Add("levels/level-01.json", R"({"name": "Level01"})"));
    EXPECT_TRUE(w.Add("sounds/run.wav", RandomText(5000, 7)));
    EXPECT_TRUE(w.Add("empty.txt", ""));
    EXPECT_TRUE(w.Add("scenes/other.json", R"({"roots": []})", true));
    EXPECT_TRUE(w.Add("z/last.bin", "tail"));
    return w;
}

// The plaintext must be a whole number of 16-byte blocks, because encryption happens in place and
// has no room to add padding.
ByteBuffer Encrypt(const ByteBuffer& plain, const crypto::Key128& key = kKey, const crypto::Block& iv = kIv) {
    // Works on a copy, so the caller can encrypt the same plaintext again under another key or IV.
    ByteBuffer c = ByteBuffer::CopyOf(plain.Span());
    EXPECT_TRUE(crypto::EncryptCbc(c.Span(), key, iv));
    return c;
}

// The small default chunk, four cipher blocks, makes even the sample cross many chunk borders. A
// zero for threads, chunk or slice leaves that choice to the pipeline.
BundleDecryptOptions Options(int threads = 4, std::size_t chunk = 64, std::size_t slice = 0) {
    BundleDecryptOptions o;
    o.m_key = kKey;
    o.m_iv = kIv;
    o.m_threads = threads;
    o.m_chunkBytes = chunk;
    o.m_sliceBytes = slice;
    return o;
}

// Holds the given bytes in a file for as long as the object lives. The random number in the name
// keeps tests that run at the same time apart.
class TempFile {
public:
    explicit TempFile(std::span<const std::uint8_t> bytes) {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() / ("looline-bundle-" + std::to_string(rd()));
        // The stream is local to the constructor, so its destructor has flushed and closed the
        // file before a test opens it by path.
        std::ofstream out(m_path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace

TEST(Bundle, RoundTripsEveryFileExactlyThroughFileAndMemoryPipelines) {
    const BundleWriter writer = Sample();
    const ByteBuffer plain = writer.Write();
    // Write() has to pad to whole blocks itself, since Encrypt() cannot make the data longer.
    ASSERT_EQ(plain.Size() % 16, 0u);
    const ByteBuffer cipher = Encrypt(plain);
    TempFile file(cipher.Span());

    struct Way {
        const char* name;
        Result<DecryptedBundle> result;
    };
    // All six loads run here, before the loop looks at the first result. In the 400 by 48 split a
    // chunk has room for eight slices and 16 bytes more, as 8 * 48 = 384, so the two sizes never
    // line up within one chunk.
    Way ways[] = {
        {"file, small chunks", DecryptBundleFile(file.Path(), Options(4, 64))},
        // slices that end inside entries and chunks that do not fall on slice boundaries: every slice
        // needs the IV kept from the slice before, and entries are checked by whichever slice ends them
        {"file, chunks of several slices", DecryptBundleFile(file.Path(), Options(3, 400, 48))},
        {"file, one thread", DecryptBundleFile(file.Path(), Options(1, 0))},
        {"file, the pipeline's own choices", DecryptBundleFile(file.Path(), Options(0, 0))},
        {"memory", DecryptBundle(ByteBuffer::CopyOf(cipher.Span()), Options(3, 32), "memory")},
        {"memory, chunks of several slices",
         DecryptBundle(ByteBuffer::CopyOf(cipher.Span()), Options(2, 160, 32), "memory")},
    };
    for (Way& way : ways) {
        ASSERT_TRUE(way.result) << way.name << ": " << way.result.ErrorText();
        // Moves the value out of the result, so the plaintext can then go into the Bundle without
        // being copied.
        DecryptedBundle d = way.result.TakeValue();
        // nothing is stripped: the plaintext is exactly as long as the ciphertext
        EXPECT_EQ(d.m_plaintext.Size(), cipher.Size()) << way.name;
        auto bundle = std::make_shared<const Bundle>(std::move(d.m_plaintext), std::move(d.m_index), "game");
        BundleFileSource files(bundle);
        EXPECT_EQ(files.Read("scenes/main.json"), std::optional<std::string>(R"({"roots": []})")) << way.name;
        EXPECT_EQ(files.Read("sounds/run.wav"), std::optional<std::string>(RandomText(5000, 7))) << way.name;
        // An empty file is present with no content, which is different from the missing file
        // below, where Read gives no value at all.
        EXPECT_EQ(files.Read("empty.txt"), std::optional<std::string>("")) << way.name;
        EXPECT_EQ(files.Read("z/last.bin"), std::optional<std::string>("tail")) << way.name;
        EXPECT_FALSE(files.Read("levels/level-02.json")) << way.name;
        // ScenePaths() goes by the flag given to Add, List() by the folder. Both lists agree here
        // because the flagged entries are exactly those under scenes.
        EXPECT_EQ(bundle->ScenePaths(), (std::vector<std::string>{"scenes/main.json", "scenes/other.json"}));
        EXPECT_EQ(files.List("scenes"), (std::vector<std::string>{"scenes/main.json", "scenes/other.json"}));
        EXPECT_EQ(files.Describe("levels/level-01.json"), "game/levels/level-01.json");
    }
}

// the game's own bundle of a few megabytes starts no threads; a large one gets every core it may use
TEST(Bundle, TheThreadCountFollowsTheBundlesSizeUnlessOneIsAsked) {
    const std::uint64_t mb = std::uint64_t{1} << 20;
    const int cores = crypto::DefaultCryptoThreads();
    EXPECT_EQ(BundleDecryptThreads(5 * mb), 1);
    EXPECT_EQ(BundleDecryptThreads(100), 1);
    // The min keeps the expectation true on a machine where only one thread may be used.
    EXPECT_EQ(BundleDecryptThreads(16 * mb), std::min(2, cores));
    EXPECT_EQ(BundleDecryptThreads(256 * mb), cores);
    // A count that is asked for wins over the size rule, and is not cut down to the number of
    // cores either.
    EXPECT_EQ(BundleDecryptThreads(5 * mb, 3), 3);
}

// Names are checked when they are added, so a bad one never reaches the table of a written bundle.
TEST(Bundle, WriterRefusesUnsafeAndRepeatedNames) {
    BundleWriter w;
    EXPECT_TRUE(w.Add("a/b.json", "1"));
    // In turn: an empty name, a step to the parent folder, an absolute path, an empty path part
    // and a backslash.
    for (const char* bad : {"", "../secret", "/abs", "a//b", "a\\b"})
        EXPECT_FALSE(w.Add(bad, "x")) << bad;
    // The content differs from the first Add, so it is the name alone that makes this a repeat.
    Status again = w.Add("a/b.json", "2");
    ASSERT_FALSE(again);
    EXPECT_NE(again.ErrorText().find("twice"), std::string::npos) << again.ErrorText();
}

// every way a bundle can come out wrong is caught, and the message names the check that caught it
TEST(Bundle, EveryKindOfDamageIsDetectedByItsNamedCheck) {
    const ByteBuffer plain = Sample().Write();
    const ByteBuffer cipher = Encrypt(plain);
    const std::size_t tableAt = kBundleHeaderSize + 8;
    std::vector<std::uint8_t> good(cipher.Data(), cipher.Data() + cipher.Size());

    // Flips one bit of the ciphertext. In CBC that garbles the whole 16-byte block it lies in and
    // flips the same bit in the next block, while the blocks before it still decrypt correctly. A
    // change at byte 40 spoils bytes 32 to 47 and one bit of byte 56, so the first block still
    // reads well and a later check has to catch it.
    auto altered = [&](std::size_t at) {
        auto b = good;
        b[at] ^= 0x40;
        return b;
    };
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
    // The added zeros are ciphertext, so they decrypt to noise. What gives them away is the
    // length, one block more than the bundle accounts for.
    auto withZeros = [&](std::size_t n) {
        auto b = good;
        b.insert(b.end(), n, 0);
        return b;
    };
    crypto::Key128 otherKey = kKey;
    otherKey[0] ^= 1;
    // The IV is only mixed into the first plaintext block, so changing byte 3 of it spoils byte 3
    // of the plaintext and nothing else. A wrong key spoils every block. That difference is what
    // lets the loader name the likely cause in its message.
    crypto::Block otherIv = kIv;
    otherIv[3] = 'F';
    const ByteBuffer underOtherKey = Encrypt(plain, otherKey);
    const ByteBuffer underOtherIv = Encrypt(plain, kKey, otherIv);

    // The check is written with its quotes, as the message shows it, and the detail is a further
    // piece of text that the same message must contain.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* check;
        const char* detail;
    };
    const std::size_t lastBlock = good.size() - 16;
    // The three cuts reach different checks. Five bytes fewer leaves a partial block; 48 bytes are
    // three whole blocks but less than a header; 32 bytes fewer keeps whole blocks and a full
    // header, so only the size check can notice.
    const Case cases[] = {
        {"made for another identifier",
         {underOtherIv.Data(), underOtherIv.Data() + underOtherIv.Size()},
         "\"magic\"",
         "another application identifier"},
        {"made with another key",
         {underOtherKey.Data(), underOtherKey.Data() + underOtherKey.Size()},
         "\"magic\"",
         "another key"},
        {"cut inside a block", cut(good.size() - 5), "\"length\"", "not a whole number"},
        {"shorter than a header", cut(48), "\"length\"", "48 bytes"},
        {"cut at a block boundary", cut(good.size() - 32), "\"size\"", "truncated"},
        {"a byte of the header changed", altered(40), "\"header\"", "damaged"},
        {"a byte of the table changed", altered(tableAt), "\"table\"", "damaged"},
        {"a byte of an entry changed", altered(good.size() - 100), "\"entry\"", "sounds/run.wav"},
        {"a zero block appended", withZeros(16), "\"size\"", "more than its padding"},
        {"the last block changed", altered(lastBlock + 15), "\"entry\"", "is damaged"},
    };
    // one chunk per slice, and chunks of several slices
    const BundleDecryptOptions splits[] = {Options(4, 64), Options(3, 400, 48)};
    // the same checks in a buffer the caller gives, one buffer for every failed load in turn: each
    // failure must hand it back whole, as it was given
    const std::size_t given = good.size() + 16;
    // One block larger than the good bundle, so that the longest case, with its added zero block,
    // still fits and fails for its own reason. The capacity is larger again than the size, so a
    // failure that handed back the full capacity as the size would show.
    ByteBuffer into(given + 32);
    ASSERT_TRUE(into.Resize(given));
    const std::uint8_t* const memory = into.Data();
    for (const Case& c : cases) {
        TempFile file(c.bytes);
        for (const BundleDecryptOptions& split : splits) {
            for (const bool ownBuffer : {false, true}) {
                // The two overloads differ only in whether the caller passes the buffer, and must
                // fail with the same message.
                Result<DecryptedBundle> r = ownBuffer
                                                ? DecryptBundleFile(file.Path(), split, into, nullptr, "game")
                                                : DecryptBundleFile(file.Path(), split, nullptr, "game");
                ASSERT_FALSE(r) << c.what;
                const std::string text = r.ErrorText();
                EXPECT_NE(text.find(std::string("the bundle's ") + c.check + " check failed"),
                          std::string::npos)
                    << c.what << ": " << text;
                EXPECT_NE(text.find(c.detail), std::string::npos) << c.what << ": " << text;
                // A match of rfind at position 0 means the text starts with the name given to the
                // load.
                EXPECT_EQ(text.rfind("game: ", 0), 0u) << c.what << ": " << text;
                // A failed load must leave the same memory at the same size, because the next
                // round passes this buffer in again.
                EXPECT_EQ(into.Data(), memory) << c.what;
                EXPECT_EQ(into.Size(), given) << c.what;
            }
        }
    }
    // and after all those failures the buffer still takes a good bundle
    TempFile file(good);
    Result<DecryptedBundle> r = DecryptBundleFile(file.Path(), Options(3, 400, 48), into, nullptr, "game");
    ASSERT_TRUE(r) << r.ErrorText();
    EXPECT_EQ(r->m_plaintext.Data(), memory);
    Bundle bundle(std::move(r->m_plaintext), std::move(r->m_index), "game");
    // The temporary string lives until the comparison is done, so a view of it is enough here.
    EXPECT_EQ(bundle.Find("sounds/run.wav"), std::optional<std::string_view>(RandomText(5000, 7)));
}

// a caller that loads again and again hands in its own memory: the bundle is built in it, with no copy,
// and gives it back for the next load
TEST(Bundle, ALoadIntoAGivenBufferBuildsTheBundleInThatMemory) {
    const ByteBuffer cipher = Encrypt(Sample().Write());
    TempFile file(cipher.Span());
    // larger than needed: the plaintext is exactly the file's size all the same
    ByteBuffer into(cipher.Size() + 48);
    const std::uint8_t* const memory = into.Data();
    // The second and third rounds reuse what the round before gave back. By then the size has
    // shrunk to that of the bundle, and only the capacity is still the original one.
    for (const BundleDecryptOptions& options : {Options(4, 64), Options(1, 0), Options(0, 0)}) {
        Result<DecryptedBundle> r = DecryptBundleFile(file.Path(), options, into);
        ASSERT_TRUE(r) << r.ErrorText();
        EXPECT_TRUE(into.Empty()) << "the result owns the memory now";
        EXPECT_EQ(r->m_plaintext.Data(), memory);
        EXPECT_EQ(r->m_plaintext.Size(), cipher.Size());
        Bundle bundle(std::move(r->m_plaintext), std::move(r->m_index), "game");
        const std::optional<std::string_view> run = bundle.Find("sounds/run.wav");
        ASSERT_TRUE(run);
        EXPECT_EQ(*run, RandomText(5000, 7));
        // Together the two bounds show that the view lies inside the given memory, and within the
        // part the plaintext fills.
        EXPECT_GE(reinterpret_cast<const std::uint8_t*>(run->data()), memory);
        EXPECT_LE(reinterpret_cast<const std::uint8_t*>(run->data() + run->size()), memory + cipher.Size());
        // Ends the use of run as well: it points into this memory, which the next round
        // overwrites.
        into = std::move(bundle).TakePlaintext();
        EXPECT_FALSE(bundle.Find("sounds/run.wav")) << "a bundle that gave its memory back serves nothing";
        EXPECT_EQ(into.Data(), memory);
        // The spare 48 bytes survive the trip through result and bundle, so repeated loads do not
        // wear the buffer down.
        EXPECT_EQ(into.Capacity(), cipher.Size() + 48);
    }
}

TEST(Bundle, AGivenBufferTooSmallIsRefusedWithBothSizesAndKept) {
    const ByteBuffer cipher = Encrypt(Sample().Write());
    TempFile file(cipher.Span());
    // One block short of the file, the smallest shortage possible with whole blocks.
    ByteBuffer into(cipher.Size() - 16);
    const std::uint8_t* const memory = into.Data();
    Result<DecryptedBundle> r = DecryptBundleFile(file.Path(), Options(), into, nullptr, "game");
    ASSERT_FALSE(r);
    EXPECT_NE(r.ErrorText().find(std::to_string(cipher.Size() - 16) + " bytes"), std::string::npos)
        << r.ErrorText();
    EXPECT_NE(r.ErrorText().find("needs " + std::to_string(cipher.Size())), std::string::npos)
        << r.ErrorText();
    // The refusal must come without taking the buffer, so the caller still has it to use
    // elsewhere.
    EXPECT_EQ(into.Data(), memory);
    EXPECT_EQ(into.Size(), cipher.Size() - 16);
}

// the padding is checked as strictly as the rest: a plaintext whose padding is not zero is refused
TEST(Bundle, NonZeroPaddingIsRefusedAndZeroPaddingIgnored) {
    ByteBuffer plain = Sample().Write();
    ASSERT_TRUE(VerifyBundle(plain.Span(), "game")) << "the sample has padding to check";
    Result<BundleIndex> index = VerifyBundle(plain.Span(), "game");
    // Without padding the byte changed below would belong to an entry, and a different check would
    // report it.
    ASSERT_LT(index->m_size, plain.Size()) << "the sample must end with padding";
    plain.Data()[plain.Size() - 1] = 1;
    Result<BundleIndex> bad = VerifyBundle(plain.Span(), "game");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.ErrorText().find("\"padding\""), std::string::npos) << bad.ErrorText();
}

TEST(Bundle, MissingOrOddFilesFailWithTheirName) {
    // No name is passed here, so the path itself has to open the message.
    Result<DecryptedBundle> missing = DecryptBundleFile("/nonexistent/game", Options());
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.ErrorText().find("/nonexistent/game: cannot open"), std::string::npos)
        << missing.ErrorText();
    Result<DecryptedBundle> folder = DecryptBundleFile(std::filesystem::temp_directory_path(), Options());
    ASSERT_FALSE(folder);
    EXPECT_NE(folder.ErrorText().find("not a regular file"), std::string::npos) << folder.ErrorText();
}

TEST(Bundle, ATaskIsPolledUntilDoneAndDeliversItsResultOnce) {
    const ByteBuffer cipher = Encrypt(Sample().Write());
    TempFile file(cipher.Span());
    auto task = BundleTask::Start(file.Path(), Options(2, 32), "game");
    int polls = 0;
    // Gives up after 10,000 polls, at least two seconds of sleeping, so a task that hangs fails
    // the test instead of blocking the run.
    while (!task->IsDone() && polls < 10000) {
        ++polls;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Take() comes only after IsDone() has turned true.
    ASSERT_TRUE(task->IsDone());
    Result<DecryptedBundle> r = task->Take();
    ASSERT_TRUE(r) << r.ErrorText();
    // Six entries, the empty file among them.
    EXPECT_EQ(r->m_index.m_entries.size(), 6u);
}

// the bundle's files stand in for the plain ones once mounted; the rest still come from below
TEST(Bundle, AMountedBundleIsReadBeforeThePlainFiles) {
    auto plain = std::make_shared<MemoryFileSource>("content");
    plain->Add("levels/level-01.json", "plain");
    plain->Add("loading/screen.json", "loading");
    MountFileSource files(plain);
    // Read once before mounting, to show that the plain file is visible until the bundle covers
    // it.
    EXPECT_EQ(files.Read("levels/level-01.json"), std::optional<std::string>("plain"));

    BundleWriter w;
    ASSERT_TRUE(w.Add("levels/level-01.json", "bundled"));
    Result<std::shared_ptr<const Bundle>> bundle = Bundle::Open(w.Write(), "game");
    ASSERT_TRUE(bundle) << bundle.ErrorText();
    files.Mount(std::make_shared<BundleFileSource>(*bundle));
    EXPECT_EQ(files.Read("levels/level-01.json"), std::optional<std::string>("bundled"));
    // The description follows the source that serves the file, so an error message points at the
    // bundle and not at the hidden plain file.
    EXPECT_EQ(files.Describe("levels/level-01.json"), "game/levels/level-01.json");
    EXPECT_EQ(files.Read("loading/screen.json"), std::optional<std::string>("loading"));
    // The name exists in both sources but must be listed once.
    EXPECT_EQ(files.List("levels"), std::vector<std::string>{"levels/level-01.json"});
}

TEST(Bundle, SharedReadsThroughTheMountAreViewsOfThePlaintextThatKeepTheBundle) {
    // sounds and fonts are kept as they are: a copy of each beside the plaintext would hold them twice
    auto plain = std::make_shared<MemoryFileSource>("content");
    plain->Add("loading/screen.json", "loading");
    auto files = std::make_shared<MountFileSource>(plain);
    // Watches the bundle's lifetime without extending it.
    std::weak_ptr<const Bundle> weak;
    {
        // The scope drops the local owner, which leaves the mounted file source to keep the bundle
        // alive.
        Result<std::shared_ptr<const Bundle>> bundle = Bundle::Open(Sample().Write(), "game");
        ASSERT_TRUE(bundle) << bundle.ErrorText();
        weak = *bundle;
        files->Mount(std::make_shared<BundleFileSource>(*bundle));
    }
    std::optional<SharedBytes> wav = files->ReadShared("sounds/run.wav");
    ASSERT_TRUE(wav);
    std::shared_ptr<const Bundle> bundle = weak.lock();
    ASSERT_TRUE(bundle);
    // Equal addresses prove that the bytes are a view into the plaintext and not a copy.
    EXPECT_EQ(static_cast<const void*>(wav->m_bytes.data()), bundle->Find("sounds/run.wav")->data());
    EXPECT_EQ(wav->m_bytes.size(), 5000u);
    // The strong reference taken for the comparison has to go, or it would keep the bundle alive
    // and make the check below meaningless.
    bundle.reset();
    files.reset(); // the mount and the bundle's file source go; the view still holds the bundle
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(std::string(wav->m_bytes.begin(), wav->m_bytes.end()), RandomText(5000, 7));
    // The view was the last owner, so the bundle goes with it.
    wav.reset();
    EXPECT_TRUE(weak.expired());

    // a plain file under the mount still reads, as a copy of its own
    MountFileSource again(plain);
    std::optional<SharedBytes> screen = again.ReadShared("loading/screen.json");
    ASSERT_TRUE(screen);
    EXPECT_EQ(std::string(screen->m_bytes.begin(), screen->m_bytes.end()), "loading");
    EXPECT_FALSE(again.ReadShared("none.json"));
}
