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
    auto opened = PrefStore::Open(dir, "source.json");
    opened.store.SetInt("coins", 120);
    opened.store.SetString("name", "Zoë");
    opened.store.SetString("blob", std::string("\xde\xad\xbe\xef", 4));
    EXPECT_TRUE(opened.store.Flush());
    std::string text = ReadBytes(dir / "source.json");
    std::filesystem::remove(dir / "source.json");
    return text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "the good file has no " << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST_F(PrefsStore, RoundTripsEdgeValuesOfBothTypesThroughTheFile) {
    const std::vector<std::pair<std::string, std::int32_t>> ints = {
        {"min", INT32_MIN}, {"max", INT32_MAX}, {"zero", 0}, {"minus one", -1}, {"", 7}, {"ключ", 42}};
    std::string everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte += static_cast<char>(c);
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
        auto opened = PrefStore::Open(m_dir);
        ASSERT_TRUE(opened.ok) << opened.message;
        for (const auto& [key, value] : ints)
            opened.store.SetInt(key, value);
        for (const auto& [key, value] : strings)
            opened.store.SetString(key, value);
        const eng::PrefResult flushed = opened.store.Flush();
        ASSERT_TRUE(flushed) << flushed.message;
    }
    auto reopened = PrefStore::Open(m_dir);
    ASSERT_TRUE(reopened.ok) << reopened.message;
    for (const auto& [key, value] : ints) {
        EXPECT_TRUE(reopened.store.HasKey(key)) << key;
        EXPECT_EQ(reopened.store.GetInt(key, 12345), value) << key;
    }
    for (const auto& [key, value] : strings) {
        EXPECT_TRUE(reopened.store.HasKey(key)) << key;
        EXPECT_EQ(reopened.store.GetString(key, "fallback"), value) << key;
    }
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(PrefsStore, StartsEmptyWithoutAFileAndWritesNothingBeforeAFlush) {
    auto opened = PrefStore::Open(m_dir);
    EXPECT_TRUE(opened.ok);
    EXPECT_TRUE(opened.message.empty());
    EXPECT_FALSE(opened.store.HasKey("coins"));
    EXPECT_EQ(opened.store.GetInt("coins", 5), 5);
    EXPECT_EQ(opened.store.GetString("name", "nobody"), "nobody");
    opened.store.SetInt("coins", 1);
    EXPECT_TRUE(Listing(m_dir).empty());
}

TEST_F(PrefsStore, SettingTheOtherTypeReplacesTheValue) {
    auto opened = PrefStore::Open(m_dir);
    PrefStore& store = opened.store;
    store.SetInt("slot", 3);
    store.SetString("slot", "three");
    EXPECT_EQ(store.GetInt("slot", -1), -1);
    EXPECT_EQ(store.GetString("slot"), "three");
    store.SetString("other", "x");
    store.SetInt("other", 9);
    EXPECT_EQ(store.GetString("other", "none"), "none");
    EXPECT_EQ(store.GetInt("other"), 9);
    ASSERT_TRUE(store.Flush());

    auto reopened = PrefStore::Open(m_dir);
    EXPECT_EQ(reopened.store.GetInt("slot", -1), -1);
    EXPECT_EQ(reopened.store.GetString("slot"), "three");
    EXPECT_EQ(reopened.store.GetInt("other"), 9);
    EXPECT_EQ(reopened.store.GetString("other", "none"), "none");
}

TEST_F(PrefsStore, DeletedKeysStayDeletedInTheFile) {
    {
        auto opened = PrefStore::Open(m_dir);
        opened.store.SetInt("a", 1);
        opened.store.SetString("b", "2");
        opened.store.SetInt("c", 3);
        opened.store.DeleteKey("b");
        opened.store.DeleteKey("never there");
        EXPECT_FALSE(opened.store.HasKey("b"));
        ASSERT_TRUE(opened.store.Flush());
    }
    {
        auto reopened = PrefStore::Open(m_dir);
        EXPECT_TRUE(reopened.store.HasKey("a"));
        EXPECT_FALSE(reopened.store.HasKey("b"));
        EXPECT_EQ(reopened.store.GetInt("c"), 3);
        reopened.store.DeleteAll();
        EXPECT_FALSE(reopened.store.HasKey("a"));
        ASSERT_TRUE(reopened.store.Flush());
    }
    auto emptied = PrefStore::Open(m_dir);
    ASSERT_TRUE(emptied.ok) << emptied.message;
    EXPECT_FALSE(emptied.store.HasKey("a"));
    EXPECT_FALSE(emptied.store.HasKey("c"));
}

struct DamageCase {
    const char* name;
    std::string (*make)(const std::string& good);
    const char* expected; // a phrase the report must contain
};

TEST_F(PrefsStore, SetsADamagedFileAsideReportsItAndStartsOver) {
    const std::string good = GoodFileText(m_dir);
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
         "unexpected member \"sha512\""},
        {"checksum missing",
         [](const std::string& g) { return g.substr(0, g.find(",\n  \"sha256\"")) + "\n}\n"; },
         "missing member \"sha256\""},
        {"top level is an array", [](const std::string& g) { return "[" + g + "]"; }, "not a JSON object"},
        {"entries is an array",
         [](const std::string&) {
             return std::string(R"({"format":"loo-prefs","version":1,"entries":[],"sha256":""})");
         },
         "\"entries\" is not a JSON object"},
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
    };

    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& name : Listing(m_dir))
            std::filesystem::remove(m_dir / name);
        m_warnings.clear();
        const std::string damaged = c.make(good);
        WriteBytes(File(), damaged);

        auto opened = PrefStore::Open(m_dir);
        EXPECT_FALSE(opened.ok);
        EXPECT_NE(opened.message.find(File().string()), std::string::npos) << opened.message;
        EXPECT_NE(opened.message.find(c.expected), std::string::npos) << opened.message;
        ASSERT_EQ(m_warnings.size(), 1u);
        EXPECT_EQ(m_warnings[0], opened.message);
        EXPECT_FALSE(opened.store.HasKey("coins"));
        EXPECT_FALSE(opened.store.HasKey("name"));

        ASSERT_FALSE(opened.setAsidePath.empty());
        EXPECT_EQ(opened.setAsidePath.parent_path(), m_dir);
        EXPECT_EQ(opened.setAsidePath.filename().string().rfind("prefs.json.damaged-", 0), 0u);
        EXPECT_EQ(ReadBytes(opened.setAsidePath), damaged);
        EXPECT_FALSE(std::filesystem::exists(File()));

        opened.store.SetInt("fresh", 1);
        const eng::PrefResult flushed = opened.store.Flush();
        ASSERT_TRUE(flushed) << flushed.message;
        auto reopened = PrefStore::Open(m_dir);
        EXPECT_TRUE(reopened.ok) << reopened.message;
        EXPECT_EQ(reopened.store.GetInt("fresh"), 1);
        EXPECT_EQ(ReadBytes(opened.setAsidePath), damaged);
    }
}

TEST_F(PrefsStore, NeverOverwritesAnEarlierSetAsideFile) {
    // several damaged files within the same second must all survive under distinct names
    std::vector<std::pair<std::filesystem::path, std::string>> setAside;
    for (int i = 0; i < 4; ++i) {
        const std::string bytes = "broken #" + std::to_string(i);
        WriteBytes(File(), bytes);
        auto opened = PrefStore::Open(m_dir);
        ASSERT_FALSE(opened.ok);
        ASSERT_FALSE(opened.setAsidePath.empty());
        setAside.emplace_back(opened.setAsidePath, bytes);
    }
    for (std::size_t i = 0; i < setAside.size(); ++i) {
        EXPECT_EQ(ReadBytes(setAside[i].first), setAside[i].second);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(setAside[i].first, setAside[j].first);
    }
}

TEST_F(PrefsStore, IgnoresStrayTemporaryFilesAndRemovesThemOnTheNextFlush) {
    {
        auto opened = PrefStore::Open(m_dir);
        opened.store.SetInt("coins", 7);
        ASSERT_TRUE(opened.store.Flush());
    }
    const std::string good = ReadBytes(File());
    // what a flush killed halfway leaves: a torn copy and an empty file, both under temporary names
    WriteBytes(m_dir / "prefs.json.tmp-Ab12Cd", good.substr(0, good.size() / 3));
    WriteBytes(m_dir / "prefs.json.tmp-000000", "");
    WriteBytes(m_dir / "other.json.tmp-keepme", "not ours");
    WriteBytes(m_dir / "notes.txt", "not ours either");

    auto opened = PrefStore::Open(m_dir);
    ASSERT_TRUE(opened.ok) << opened.message;
    EXPECT_EQ(opened.store.GetInt("coins"), 7);
    EXPECT_EQ(Listing(m_dir).size(), 5u);

    ASSERT_TRUE(opened.store.Flush());
    EXPECT_EQ(Listing(m_dir), (std::vector<std::string>{"notes.txt", "other.json.tmp-keepme", "prefs.json"}));
}

TEST_F(PrefsStore, ReportsAFlushThatCannotReplaceTheFileAndKeepsTheEntries) {
    auto opened = PrefStore::Open(m_dir);
    opened.store.SetInt("coins", 11);
    std::filesystem::create_directory(File()); // nothing can be renamed over a directory

    const eng::PrefResult failed = opened.store.Flush();
    EXPECT_FALSE(failed);
    EXPECT_NE(failed.message.find(File().string()), std::string::npos) << failed.message;
    EXPECT_NE(failed.message.find("rename"), std::string::npos) << failed.message;
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_EQ(Listing(m_dir), std::vector<std::string>{"prefs.json"}); // the temporary went with the failure

    std::filesystem::remove(File());
    ASSERT_TRUE(opened.store.Flush());
    EXPECT_EQ(PrefStore::Open(m_dir).store.GetInt("coins"), 11);
}

TEST_F(PrefsStore, ReportsAFlushIntoAMissingDirectory) {
    auto opened = PrefStore::Open(m_dir / "gone");
    ASSERT_TRUE(opened.ok);
    opened.store.SetInt("coins", 1);
    const eng::PrefResult failed = opened.store.Flush();
    EXPECT_FALSE(failed);
    EXPECT_NE(failed.message.find((m_dir / "gone").string()), std::string::npos) << failed.message;
}

TEST_F(PrefsStore, DoesNotReplaceADamagedFileItCouldNotSetAside) {
    WriteBytes(File(), "damaged");
    // an immutable directory refuses every rename, even to root
    const int dirFd = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirFd, 0);
    int flags = 0;
    if (::ioctl(dirFd, FS_IOC_GETFLAGS, &flags) != 0) {
        ::close(dirFd);
        GTEST_SKIP() << "this file system has no inode flags";
    }
    const int plainFlags = flags;
    flags |= FS_IMMUTABLE_FL;
    if (::ioctl(dirFd, FS_IOC_SETFLAGS, &flags) != 0) {
        ::close(dirFd);
        GTEST_SKIP() << "making a directory immutable needs CAP_LINUX_IMMUTABLE";
    }
    struct Restore {
        int fd;
        int flags;
        ~Restore() {
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            ::close(fd);
        }
    } restore{dirFd, plainFlags};

    auto opened = PrefStore::Open(m_dir);
    EXPECT_FALSE(opened.ok);
    EXPECT_TRUE(opened.setAsidePath.empty());
    EXPECT_NE(opened.message.find("cannot set it aside"), std::string::npos) << opened.message;
    opened.store.SetInt("coins", 3);
    const eng::PrefResult refused = opened.store.Flush();
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message.find("cannot be set aside"), std::string::npos) << refused.message;
    EXPECT_EQ(ReadBytes(File()), "damaged");

    ASSERT_EQ(::ioctl(dirFd, FS_IOC_SETFLAGS, &plainFlags), 0);
    const eng::PrefResult flushed = opened.store.Flush();
    ASSERT_TRUE(flushed) << flushed.message;
    EXPECT_EQ(PrefStore::Open(m_dir).store.GetInt("coins"), 3);
    const auto names = Listing(m_dir);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "prefs.json");
    EXPECT_EQ(ReadBytes(m_dir / names[1]), "damaged");
}

TEST_F(PrefsStore, ProcessWideStoreReadsLikeAStaticTable) {
    EXPECT_FALSE(eng::Prefs::IsOpen());
    const eng::PrefLoadReport report = eng::Prefs::Open(m_dir);
    ASSERT_TRUE(report.ok);
    eng::Prefs::Store().SetInt("level", 12);
    eng::Prefs::Store().SetString("skin", "gold");
    EXPECT_TRUE(eng::Prefs::Store().HasKey("level"));
    ASSERT_TRUE(eng::Prefs::Store().Flush());
    eng::Prefs::Close();
    EXPECT_FALSE(eng::Prefs::IsOpen());

    const eng::PrefLoadReport again = eng::Prefs::Open(m_dir);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(eng::Prefs::Store().GetInt("level"), 12);
    EXPECT_EQ(eng::Prefs::Store().GetString("skin"), "gold");
    eng::Prefs::Store().DeleteKey("skin");
    EXPECT_FALSE(eng::Prefs::Store().HasKey("skin"));
    eng::Prefs::Close();
}

TEST(PrefsDeathTest, UsingTheProcessWideStoreBeforeOpeningItAborts) {
    ASSERT_FALSE(eng::Prefs::IsOpen());
    EXPECT_DEATH((void)eng::Prefs::Store().GetInt("level"), "before Prefs::Open");
}

TEST(PrefsDeathTest, AKeyThatIsNotUtf8Aborts) {
    auto opened = PrefStore::Open(std::filesystem::temp_directory_path() / "loo-prefs-never-written");
    EXPECT_DEATH(opened.store.SetInt("\xff", 1), "valid UTF-8");
    EXPECT_DEATH(opened.store.SetString("a\xc3", "x"), "valid UTF-8");
}

TEST(PrefsDeathTest, AFileNameWithADirectoryPartAborts) {
    EXPECT_DEATH((void)PrefStore::Open(std::filesystem::temp_directory_path(), "../prefs.json"),
                 "not a plain file name");
}
