/*
 * Checks what a PrefStore keeps, what its file looks like after faults, and what it reports. Most
 * tests follow one path: open a store in a directory, set values, flush, then open a second store
 * on the same directory and compare. Values reach the disk only through Flush, so the second store
 * proves what was really written. The damage tests edit the text of a good file and expect the
 * store to move it aside, warn once and start empty. The last tests cover the process-wide store
 * and the misuse that aborts.
 */
#include "engine/prefs/Prefs.hpp"
#include "tests/engine/prefs/PrefsTestSupport.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using eng::PrefStore;
using prefs_test::Listing;
using prefs_test::PrefsDirTest;
using prefs_test::ReadBytes;
using prefs_test::WriteBytes;

namespace {

using PrefsStore = PrefsDirTest;

// A file as the store itself writes it, for the damage cases to spoil.
std::string GoodFileText(const std::filesystem::path& dir) {
    // A separate file name keeps this sample apart from the file under test, and it is deleted
    // once its text has been read. The three entries cover the three stored forms: integer, text
    // and raw bytes.
    auto opened = PrefStore::Open(dir, "source.json");
    opened.SetInt("coins", 120);
    opened.SetString("name", "Zoë");
    // These four bytes are not valid UTF-8, so the file holds them as base64, the "3q2+7w==" that
    // a damage case looks for.
    opened.SetString("blob", std::string("\xde\xad\xbe\xef", 4));
    EXPECT_TRUE(opened.Flush());
    std::string text = ReadBytes(dir / "source.json");
    std::filesystem::remove(dir / "source.json");
    return text;
}

// Changes the first match only. If the text is not found, the failure is recorded and the input
// comes back unchanged, so a change in the file's layout cannot quietly turn a damage case into a
// good file. EXPECT is used because ASSERT does not work in a function that returns a value.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "the good file has no " << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST_F(PrefsStore, RoundTripsEdgeValuesOfBothTypesThroughTheFile) {
    // Includes both ends of the 32-bit range, an empty key and a key outside ASCII.
    const std::vector<std::pair<std::string, std::int32_t>> ints = {
        {"min", INT32_MIN}, {"max", INT32_MAX}, {"zero", 0}, {"minus one", -1}, {"", 7}, {"ключ", 42}};
    std::string everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte += static_cast<char>(c);
    // The explicit length of 12 keeps the text after the embedded NUL, where a plain literal would
    // end. The byte cases break UTF-8 in different ways: a lone continuation byte, an overlong
    // form and an encoded surrogate. Each must come back byte for byte.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"empty", ""},
        {"punctuation", "a,b;c=d \"quoted\" 'single' \\back\\slash {}[]:"},
        {"lines", "one\ntwo\r\nthree\ttab\n"},
        {"unicode", "Zoë — 日本語 🚽 ﷽"},
        {"nul inside", std::string("before\0after", 12)},
        {"not utf-8", "\xff\xfe\xc3"},
        {"not utf-8, one byte", "\x80"},
        {"not utf-8, two bytes", "\xc0\xaf"},
        {"surrogate", "\xed\xa0\x80"},
        {"every byte", everyByte},
        {"long", std::string(200000, 'x') + "end"},
    };
    {
        // The block ends this store's life before the next one opens, so the values compared below
        // can only come from the file.
        auto opened = PrefStore::Open(m_dir);
        ASSERT_TRUE(opened.LoadStatus().Ok()) << opened.LoadStatus().ErrorText();
        for (const auto& [key, value] : ints)
            opened.SetInt(key, value);
        for (const auto& [key, value] : strings)
            opened.SetString(key, value);
        const eng::Status flushed = opened.Flush();
        ASSERT_TRUE(flushed) << flushed.ErrorText();
    }
    auto reopened = PrefStore::Open(m_dir);
    ASSERT_TRUE(reopened.LoadStatus().Ok()) << reopened.LoadStatus().ErrorText();
    for (const auto& [key, value] : ints) {
        EXPECT_TRUE(reopened.HasKey(key)) << key;
        // The fallback 12345 is not among the stored values, so a lost key cannot pass as a match.
        EXPECT_EQ(reopened.GetInt(key, 12345), value) << key;
    }
    for (const auto& [key, value] : strings) {
        EXPECT_TRUE(reopened.HasKey(key)) << key;
        EXPECT_EQ(reopened.GetString(key, "fallback"), value) << key;
    }
    // Neither the opening nor the flush had anything to report, odd bytes included.
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(PrefsStore, StartsEmptyWithoutAFileAndWritesNothingBeforeAFlush) {
    auto opened = PrefStore::Open(m_dir);
    // A missing file is a normal first start and not an error.
    EXPECT_TRUE(opened.LoadStatus().Ok());
    EXPECT_TRUE(opened.LoadStatus().ErrorText().empty());
    EXPECT_FALSE(opened.HasKey("coins"));
    EXPECT_EQ(opened.GetInt("coins", 5), 5);
    EXPECT_EQ(opened.GetString("name", "nobody"), "nobody");
    opened.SetInt("coins", 1);
    // Setting a value changes memory only; the directory is still empty.
    EXPECT_TRUE(Listing(m_dir).empty());
}

TEST_F(PrefsStore, SettingTheOtherTypeReplacesTheValue) {
    auto opened = PrefStore::Open(m_dir);
    PrefStore& store = opened;
    store.SetInt("slot", 3);
    store.SetString("slot", "three");
    // A key holds one value of one type, so asking for the replaced type gives the fallback as if
    // the key were missing.
    EXPECT_EQ(store.GetInt("slot", -1), -1);
    EXPECT_EQ(store.GetString("slot"), "three");
    store.SetString("other", "x");
    store.SetInt("other", 9);
    EXPECT_EQ(store.GetString("other", "none"), "none");
    EXPECT_EQ(store.GetInt("other"), 9);
    ASSERT_TRUE(store.Flush());

    // The file must hold just the latest type too, or the old value would come back on loading.
    auto reopened = PrefStore::Open(m_dir);
    EXPECT_EQ(reopened.GetInt("slot", -1), -1);
    EXPECT_EQ(reopened.GetString("slot"), "three");
    EXPECT_EQ(reopened.GetInt("other"), 9);
    EXPECT_EQ(reopened.GetString("other", "none"), "none");
}

TEST_F(PrefsStore, DeletedKeysStayDeletedInTheFile) {
    {
        auto opened = PrefStore::Open(m_dir);
        opened.SetInt("a", 1);
        opened.SetString("b", "2");
        opened.SetInt("c", 3);
        opened.DeleteKey("b");
        // Deleting an unknown key does nothing and leaves the other entries alone.
        opened.DeleteKey("never there");
        EXPECT_FALSE(opened.HasKey("b"));
        ASSERT_TRUE(opened.Flush());
    }
    {
        auto reopened = PrefStore::Open(m_dir);
        EXPECT_TRUE(reopened.HasKey("a"));
        EXPECT_FALSE(reopened.HasKey("b"));
        EXPECT_EQ(reopened.GetInt("c"), 3);
        // Deleting everything and flushing writes a valid file with no entries. That file loads
        // with an Ok status, unlike a file of zero bytes, which counts as damaged.
        reopened.DeleteAll();
        EXPECT_FALSE(reopened.HasKey("a"));
        ASSERT_TRUE(reopened.Flush());
    }
    auto emptied = PrefStore::Open(m_dir);
    ASSERT_TRUE(emptied.LoadStatus().Ok()) << emptied.LoadStatus().ErrorText();
    EXPECT_FALSE(emptied.HasKey("a"));
    EXPECT_FALSE(emptied.HasKey("c"));
}

// One way to spoil a file. make receives the good text and returns the damaged bytes; it is a
// plain function pointer, so the lambdas in the table cannot capture anything.
struct DamageCase {
    const char* name;
    std::string (*make)(const std::string& good);
    const char* expected; // a phrase the report must contain
};

TEST_F(PrefsStore, SetsADamagedFileAsideReportsItAndStartsOver) {
    const std::string good = GoodFileText(m_dir);
    // The edits leave the old checksum in place, so the expected phrases also fix the order of the
    // checks: a wrong type, range or member is named as such, and a checksum mismatch is reported
    // only when the structure is fine. The limits are tested one step outside the 32-bit range,
    // 2147483648 and -2147483649. 18446744073709551615 is 2^64 - 1, which would turn into -1 if it
    // were cut to 32 bits.
    const std::vector<DamageCase> cases = {
        {"empty file", [](const std::string&) { return std::string(); }, "the file is empty"},
        {"garbage", [](const std::string&) { return std::string("\x01\x02 not json at all {{", 21); },
         "not valid JSON"},
        {"truncated in the middle", [](const std::string& g) { return g.substr(0, g.size() / 2); },
         "not valid JSON"},
        {"last brace missing", [](const std::string& g) { return g.substr(0, g.rfind('}')); },
         "not valid JSON"},
        {"value changed under the checksum",
         [](const std::string& g) { return Replaced(g, "\"int\": 120", "\"int\": 121"); },
         "checksum mismatch"},
        {"key changed under the checksum",
         [](const std::string& g) { return Replaced(g, "\"coins\"", "\"coinz\""); }, "checksum mismatch"},
        {"checksum renamed", [](const std::string& g) { return Replaced(g, "\"sha256\"", "\"sha512\""); },
         "/sha512: unexpected member"},
        {"checksum missing",
         [](const std::string& g) { return g.substr(0, g.find(",\n  \"sha256\"")) + "\n}\n"; },
         "missing member \"sha256\""},
        {"top level is an array", [](const std::string& g) { return "[" + g + "]"; }, "not a JSON object"},
        {"entries is an array",
         [](const std::string&) {
             // Written out by hand, since the array replaces the whole entries object and not a
             // single value.
             return std::string(R"({"format":"loo-prefs","version":1,"entries":[],"sha256":""})");
         },
         "/entries: \"entries\" is not a JSON object"},
        {"integer stored as text",
         [](const std::string& g) { return Replaced(g, "\"int\": 120", "\"int\": \"120\""); },
         "not an integer"},
        {"integer with a fraction",
         [](const std::string& g) { return Replaced(g, "\"int\": 120", "\"int\": 120.5"); },
         "not an integer"},
        {"integer above 32 bits",
         [](const std::string& g) { return Replaced(g, "\"int\": 120", "\"int\": 2147483648"); },
         "outside the 32-bit range"},
        {"integer below 32 bits",
         [](const std::string& g) { return Replaced(g, "\"int\": 120", "\"int\": -2147483649"); },
         "outside the 32-bit range"},
        {"integer that wraps to a small one",
         [](const std::string& g) { return Replaced(g, "\"int\": 120", "\"int\": 18446744073709551615"); },
         "outside the 32-bit range"},
        {"string stored as a number",
         [](const std::string& g) { return Replaced(g, "\"string\": \"Zoë\"", "\"string\": 5"); },
         "not a string"},
        {"bytes that are not base64",
         [](const std::string& g) {
             // One padding sign fewer leaves 7 characters, and padded base64 comes in groups of
             // four.
             return Replaced(g, "\"bytes\": \"3q2+7w==\"", "\"bytes\": \"3q2+7w=\"");
         },
         "not padded base64"},
        {"entry of an unknown kind",
         [](const std::string& g) { return Replaced(g, "\"int\": 120", "\"float\": 120"); },
         "unknown member"},
        {"entry with two values",
         [](const std::string& g) { return Replaced(g, "\"int\": 120", "\"int\": 120, \"string\": \"x\""); },
         "exactly one of"},
        {"other format", [](const std::string& g) { return Replaced(g, "\"loo-prefs\"", "\"other\""); },
         "\"format\""},
        {"newer version",
         [](const std::string& g) { return Replaced(g, "\"version\": 1", "\"version\": 2"); },
         "\"version\" is 2"},
        {"text that is not UTF-8", [](const std::string& g) { return Replaced(g, "Zoë", "Zo\xff"); },
         "not valid JSON"},
        // found by hostile inputs: each of these once ended the process at every start
        {"number too large for any type",
         [](const std::string& g) { return Replaced(g, "\"int\": 120", "\"int\": 1e400"); },
         "number overflow"},
        {"format nested 200,000 lists deep",
         [](const std::string& g) {
             // The brackets are balanced, so depth is the only fault. The loader has to refuse it
             // before recursion uses up the stack.
             return Replaced(g, "\"loo-prefs\"", std::string(200000, '[') + std::string(200000, ']'));
         },
         "nested deeper than"},
        {"entry given twice", [](const std::string& g) { return Replaced(g, "\"coins\"", "\"name\""); },
         "/entries/name: key repeated in the same object"},
    };

    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty directory and no warnings, otherwise the set-aside file
        // of the previous case would still be there.
        for (const auto& name : Listing(m_dir))
            std::filesystem::remove(m_dir / name);
        m_warnings.clear();
        const std::string damaged = c.make(good);
        WriteBytes(File(), damaged);

        auto opened = PrefStore::Open(m_dir);
        EXPECT_FALSE(opened.LoadStatus().Ok());
        // The message must name the file as well as the fault, so that a player's log shows which
        // file was meant.
        EXPECT_NE(opened.LoadStatus().ErrorText().find(File().string()), std::string::npos)
            << opened.LoadStatus().ErrorText();
        EXPECT_NE(opened.LoadStatus().ErrorText().find(c.expected), std::string::npos)
            << opened.LoadStatus().ErrorText();
        // the report names the fault; it never copies the document into the log
        EXPECT_LT(opened.LoadStatus().ErrorText().size(), 1000u)
            << opened.LoadStatus().ErrorText().substr(0, 300);
        // One warning per damaged file, with the same text as the status. This is an ASSERT
        // because the next line reads the first element.
        ASSERT_EQ(m_warnings.size(), 1u);
        EXPECT_EQ(m_warnings[0], opened.LoadStatus().ErrorText());
        // Nothing is rescued from a damaged file, even where an edit left one of these entries
        // readable.
        EXPECT_FALSE(opened.HasKey("coins"));
        EXPECT_FALSE(opened.HasKey("name"));

        ASSERT_FALSE(opened.SetAsidePath().empty());
        EXPECT_EQ(opened.SetAsidePath().parent_path(), m_dir);
        // Finding the prefix at position 0 means that the name starts with it; what follows is
        // left open.
        EXPECT_EQ(opened.SetAsidePath().filename().string().rfind("prefs.json.damaged-", 0), 0u);
        // The bytes are kept exactly as found, so the player's data can still be examined or
        // recovered.
        EXPECT_EQ(ReadBytes(opened.SetAsidePath()), damaged);
        // Moving the file away frees its name, which lets the flush below write a new one.
        EXPECT_FALSE(std::filesystem::exists(File()));

        opened.SetInt("fresh", 1);
        const eng::Status flushed = opened.Flush();
        ASSERT_TRUE(flushed) << flushed.ErrorText();
        auto reopened = PrefStore::Open(m_dir);
        EXPECT_TRUE(reopened.LoadStatus().Ok()) << reopened.LoadStatus().ErrorText();
        EXPECT_EQ(reopened.GetInt("fresh"), 1);
        // The flush and the second opening must leave the set-aside copy alone.
        EXPECT_EQ(ReadBytes(opened.SetAsidePath()), damaged);
    }
}

TEST_F(PrefsStore, NeverOverwritesAnEarlierSetAsideFile) {
    // several damaged files within the same second must all survive under distinct names
    std::vector<std::pair<std::filesystem::path, std::string>> setAside;
    // Each opening moves the damaged file away, so the next round can write another under the same
    // name. The contents differ by number, which shows if one copy replaced another.
    for (int i = 0; i < 4; ++i) {
        const std::string bytes = "broken #" + std::to_string(i);
        WriteBytes(File(), bytes);
        auto opened = PrefStore::Open(m_dir);
        ASSERT_FALSE(opened.LoadStatus().Ok());
        ASSERT_FALSE(opened.SetAsidePath().empty());
        setAside.emplace_back(opened.SetAsidePath(), bytes);
    }
    for (std::size_t i = 0; i < setAside.size(); ++i) {
        EXPECT_EQ(ReadBytes(setAside[i].first), setAside[i].second);
        // Compares each path with all the earlier ones, so every pair is checked once.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(setAside[i].first, setAside[j].first);
    }
}

TEST_F(PrefsStore, IgnoresStrayTemporaryFilesAndRemovesThemOnTheNextFlush) {
    {
        auto opened = PrefStore::Open(m_dir);
        opened.SetInt("coins", 7);
        ASSERT_TRUE(opened.Flush());
    }
    const std::string good = ReadBytes(File());
    // what a flush killed halfway leaves: a torn copy and an empty file, both under temporary names
    WriteBytes(m_dir / "prefs.json.tmp-Ab12Cd", good.substr(0, good.size() / 3));
    WriteBytes(m_dir / "prefs.json.tmp-000000", "");
    // This temporary belongs to another file name, so the clean-up must match the store's own name
    // and not just the ".tmp-" part.
    WriteBytes(m_dir / "other.json.tmp-keepme", "not ours");
    WriteBytes(m_dir / "notes.txt", "not ours either");

    auto opened = PrefStore::Open(m_dir);
    ASSERT_TRUE(opened.LoadStatus().Ok()) << opened.LoadStatus().ErrorText();
    EXPECT_EQ(opened.GetInt("coins"), 7);
    // Opening only reads: the good file, both temporaries and the two foreign files are all still
    // there.
    EXPECT_EQ(Listing(m_dir).size(), 5u);

    // Nothing was changed after opening, yet the flush still removes the strays.
    ASSERT_TRUE(opened.Flush());
    EXPECT_EQ(Listing(m_dir), (std::vector<std::string>{"notes.txt", "other.json.tmp-keepme", "prefs.json"}));
}

TEST_F(PrefsStore, ReportsAFlushThatCannotReplaceTheFileAndKeepsTheEntries) {
    auto opened = PrefStore::Open(m_dir);
    opened.SetInt("coins", 11);
    std::filesystem::create_directory(File()); // nothing can be renamed over a directory

    const eng::Status failed = opened.Flush();
    EXPECT_FALSE(failed);
    // The message has to give both the target path and the step that failed.
    EXPECT_NE(failed.ErrorText().find(File().string()), std::string::npos) << failed.ErrorText();
    EXPECT_NE(failed.ErrorText().find("rename"), std::string::npos) << failed.ErrorText();
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_EQ(Listing(m_dir), std::vector<std::string>{"prefs.json"}); // the temporary went with the failure

    std::filesystem::remove(File());
    // The entries survived in memory, so flushing again is enough once the obstacle is gone; the
    // value is not set a second time.
    ASSERT_TRUE(opened.Flush());
    EXPECT_EQ(PrefStore::Open(m_dir).GetInt("coins"), 11);
}

TEST_F(PrefsStore, ReportsAFlushIntoAMissingDirectory) {
    auto opened = PrefStore::Open(m_dir / "gone");
    // Opening treats a missing directory like a missing file, so the problem first shows when the
    // store tries to write.
    ASSERT_TRUE(opened.LoadStatus().Ok());
    opened.SetInt("coins", 1);
    const eng::Status failed = opened.Flush();
    EXPECT_FALSE(failed);
    EXPECT_NE(failed.ErrorText().find((m_dir / "gone").string()), std::string::npos) << failed.ErrorText();
}

TEST_F(PrefsStore, DoesNotReplaceADamagedFileItCouldNotSetAside) {
    // Not a valid store file, so opening will want to rename it.
    WriteBytes(File(), "damaged");
    // an immutable directory refuses every rename, even to root
    const int dirFd = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirFd, 0);
    // The current flags are read first, so that only the immutable bit is added and the old value
    // can be put back later.
    int flags = 0;
    if (::ioctl(dirFd, FS_IOC_GETFLAGS, &flags) != 0) {
        ::close(dirFd);
        // Support depends on the file system, for example of the temporary directory, so the test
        // is skipped instead of failed. The descriptor is closed by hand because the guard below
        // does not exist yet.
        GTEST_SKIP() << "this file system has no inode flags";
    }
    const int plainFlags = flags;
    flags |= FS_IMMUTABLE_FL;
    if (::ioctl(dirFd, FS_IOC_SETFLAGS, &flags) != 0) {
        ::close(dirFd);
        GTEST_SKIP() << "making a directory immutable needs CAP_LINUX_IMMUTABLE";
    }
    // Puts the old flags back and closes the descriptor however the test ends, a failed ASSERT
    // included. Without it the directory would stay immutable and its files could not be deleted
    // afterwards. It must be created after the flag is set and before the first check that can
    // return.
    struct Restore {
        int fd;
        int flags;
        ~Restore() {
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            ::close(fd);
        }
    } restore{dirFd, plainFlags};

    auto opened = PrefStore::Open(m_dir);
    EXPECT_FALSE(opened.LoadStatus().Ok());
    // An empty path tells the caller that the damaged file is still in its place.
    EXPECT_TRUE(opened.SetAsidePath().empty());
    EXPECT_NE(opened.LoadStatus().ErrorText().find("cannot set it aside"), std::string::npos)
        << opened.LoadStatus().ErrorText();
    opened.SetInt("coins", 3);
    // Writing now would destroy the only copy of the damaged data, so the flush must refuse and
    // leave the file as it is.
    const eng::Status refused = opened.Flush();
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.ErrorText().find("cannot be set aside"), std::string::npos) << refused.ErrorText();
    EXPECT_EQ(ReadBytes(File()), "damaged");

    // With the directory writable again, the same store tries once more: the flush first sets the
    // old file aside and then writes the value kept since the refusal. The guard later sets the
    // same flags again, which changes nothing.
    ASSERT_EQ(::ioctl(dirFd, FS_IOC_SETFLAGS, &plainFlags), 0);
    const eng::Status flushed = opened.Flush();
    ASSERT_TRUE(flushed) << flushed.ErrorText();
    EXPECT_EQ(PrefStore::Open(m_dir).GetInt("coins"), 3);
    const auto names = Listing(m_dir);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "prefs.json");
    // The longer name sorts after "prefs.json", so the second entry is the file that was set
    // aside.
    EXPECT_EQ(ReadBytes(m_dir / names[1]), "damaged");
}

TEST_F(PrefsStore, ProcessWideStoreReadsLikeAStaticTable) {
    // The store is shared by the whole process, so this relies on every other test closing it, and
    // this one closes it at the end for the same reason.
    EXPECT_FALSE(eng::Prefs::IsOpen());
    const eng::Status report = eng::Prefs::Open(m_dir);
    ASSERT_TRUE(report.Ok());
    eng::Prefs::Store().SetInt("level", 12);
    eng::Prefs::Store().SetString("skin", "gold");
    EXPECT_TRUE(eng::Prefs::Store().HasKey("level"));
    ASSERT_TRUE(eng::Prefs::Store().Flush());
    // The flush came first, so the second Open below finds the values on disk and not in leftover
    // memory.
    eng::Prefs::Close();
    EXPECT_FALSE(eng::Prefs::IsOpen());

    const eng::Status again = eng::Prefs::Open(m_dir);
    ASSERT_TRUE(again.Ok());
    EXPECT_EQ(eng::Prefs::Store().GetInt("level"), 12);
    EXPECT_EQ(eng::Prefs::Store().GetString("skin"), "gold");
    // This deletion is seen at once by the open store, without a flush.
    eng::Prefs::Store().DeleteKey("skin");
    EXPECT_FALSE(eng::Prefs::Store().HasKey("skin"));
    eng::Prefs::Close();
}

TEST(PrefsDeathTest, UsingTheProcessWideStoreBeforeOpeningItAborts) {
    ASSERT_FALSE(eng::Prefs::IsOpen());
    // EXPECT_DEATH runs the statement in a child process, so the abort does not end the test run.
    // The phrase is matched against what the child writes to stderr.
    EXPECT_DEATH((void)eng::Prefs::Store().GetInt("level"), "before Prefs::Open");
}

TEST(PrefsDeathTest, AKeyThatIsNotUtf8Aborts) {
    // Opening works although this directory need not exist, and nothing is flushed into it.
    auto opened = PrefStore::Open(std::filesystem::temp_directory_path() / "loo-prefs-never-written");
    // Values may hold any bytes, but keys must be valid UTF-8. 0xff never occurs in UTF-8, and
    // 0xc3 begins a two-byte character whose second byte is absent.
    EXPECT_DEATH(opened.SetInt("\xff", 1), "valid UTF-8");
    EXPECT_DEATH(opened.SetString("a\xc3", "x"), "valid UTF-8");
}

TEST(PrefsDeathTest, AFileNameWithADirectoryPartAborts) {
    // The name is joined to the directory, so "../" would lead out of it; the call aborts before
    // any file is opened.
    EXPECT_DEATH((void)PrefStore::Open(std::filesystem::temp_directory_path(), "../prefs.json"),
                 "not a plain file name");
}
