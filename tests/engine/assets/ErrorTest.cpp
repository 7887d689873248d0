/*
 * Feeds an AssetStore broken templates, unsafe names and reference cycles, and checks that the
 * failure comes back as error text that names the file and the place in it. Tests on the Malformed
 * fixture add files to an in-memory source and then load them through the store by the same name
 * without ".json", so a file has to be added before its load. Errors are matched by their start
 * and a fragment with HasError and printed with Describe. Further tests cover the rules for
 * content paths, a source on a real folder, and ValidateAll, which walks a whole folder.
 */
#include "TestTypes.hpp"

#include <fstream>
#include <random>

#include <unistd.h>

using namespace eng;
using namespace assets_test;

namespace {

// One broken template and the error it must give. The path is matched exactly, the message as a
// fragment, so the words around the fragment may change without touching the table.
struct Case {
    // Shown when the row fails; it takes no part in the check.
    const char* m_what;
    const char* m_text;
    const char* m_path; ///< JSON path the message must name; nullptr for errors before parsing
    const char* m_message;
};

// each file is "game/t/<index>.json"; the fixture content is there too, for prototypes, prefabs and sprites
const Case kCases[] = {
    {"invalid JSON", "{\n  \"name\": \"x\",\n  \"tag\": \n}\n", nullptr, "line 4, column 1: not valid JSON"},
    {"not an object", "[1, 2]", "/", "expected an object entry"},
    {"repeated key", R"({"components": [{"type": "Walker", "fields": {"m_speed": 1, "m_speed": 2}}]})",
     "/components/0/fields/m_speed", "key repeated in the same object"},
    {"repeated key in a list", R"({"children": [{}, {"name": "a", "name": "b"}]})", "/children/1/name",
     "key repeated in the same object"},
    {"unknown top-level key", R"({"name": "x", "colour": "red"})", "/colour", "unknown key"},
    {"unknown component type", R"({"components": [{"type": "Nope"}]})", "/components/0/type",
     "unknown component type \"Nope\""},
    {"component without a type", R"({"components": [{"fields": {}}]})", "/components/0", "needs a \"type\""},
    {"the Transform as a component", R"({"components": [{"type": "Transform"}]})", "/components/0/type",
     "set it with \"transform\""},
    {"unknown field", R"({"components": [{"type": "Walker", "fields": {"m_spede": 1}}]})",
     "/components/0/fields/m_spede", "Walker has no field \"m_spede\""},
    {"wrong type deep down",
     R"({"children": [{}, {}, {"components": [{"type": "Walker", "fields": {"m_speed": "fast"}}]}]})",
     "/children/2/components/0/fields/m_speed", "expected a number"},
    {"a number for a bool", R"({"components": [{"type": "Walker", "fields": {"m_loop": 1}}]})",
     "/components/0/fields/m_loop", "expected true or false"},
    {"a fraction for an int", R"({"components": [{"type": "Walker", "fields": {"m_steps": 1.5}}]})",
     "/components/0/fields/m_steps", "expected a whole number"},
    {"unknown enum member", R"({"components": [{"type": "Walker", "fields": {"m_mood": "Furious"}}]})",
     "/components/0/fields/m_mood", "unknown value \"Furious\""},
    {"bad colour", R"({"components": [{"type": "Walker", "fields": {"m_tint": "#12"}}]})",
     "/components/0/fields/m_tint", "a colour is"},
    {"struct in a list", R"({"components": [{"type": "Walker", "fields": {"m_stops": [{"m_point": [1]}]}}]})",
     "/components/0/fields/m_stops/0/m_point", "expected [x, y]"},
    {"unknown struct field",
     R"({"components": [{"type": "Walker", "fields": {"m_stops": [{"m_pont": [1, 2]}]}}]})",
     "/components/0/fields/m_stops/0/m_pont", "unknown field"},
    {"vector in a list", R"({"components": [{"type": "Walker", "fields": {"m_path": [[0, 0], "x"]}}]})",
     "/components/0/fields/m_path/1", "expected [x, y] or [x, y, z]"},
    {"dangling reference",
     R"({"components": [{"type": "Walker", "fields": {"m_home": {"ref": "nowhere"}}}]})",
     "/components/0/fields/m_home", "dangling reference: no object at \"nowhere\""},
    {"dangling reference below a child",
     R"({"children": [{"name": "a"}], "components": [{"type": "Walker", "fields": {"m_home": {"ref": "a/b"}}}]})",
     "/components/0/fields/m_home", "dangling reference: no object at \"a/b\""},
    {"reference to an object without the component",
     R"({"components": [{"type": "Walker", "fields": {"m_marker": {"ref": ""}}}]})",
     "/components/0/fields/m_marker", "dangling reference: \"\" has no Marker"},
    {"named component missing",
     R"({"components": [{"type": "Walker", "fields": {"m_marker": {"ref": "", "component": "Flag"}}}]})",
     "/components/0/fields/m_marker/component", "dangling reference: \"\" has no Flag"},
    {"named component of another type",
     R"({"components": [{"type": "Walker", "fields": {"m_marker": {"ref": "", "component": "Walker"}}}]})",
     "/components/0/fields/m_marker/component", "is not a Marker"},
    {"unknown id", R"({"components": [{"type": "Walker", "fields": {"m_marker": {"ref": "#nope"}}}]})",
     "/components/0/fields/m_marker", "no component has the id \"nope\""},
    {"id of another type",
     R"({"components": [{"type": "Walker", "id": "w", "fields": {"m_marker": {"ref": "#w"}}}]})",
     "/components/0/fields/m_marker", "\"#w\" is a Walker, not a Marker"},
    {"ambiguous path",
     R"({"children": [{"name": "a"}, {"name": "a"}], "components": [{"type": "Walker", "fields": {"m_home": {"ref": "a"}}}]})",
     "/components/0/fields/m_home", "is ambiguous"},
    {"bare string as a reference", R"({"components": [{"type": "Walker", "fields": {"m_home": "home"}}]})",
     "/components/0/fields/m_home", "expected a reference"},
    {"unknown key in a reference",
     R"({"components": [{"type": "Walker", "fields": {"m_home": {"ref": "", "kind": 1}}}]})",
     "/components/0/fields/m_home/kind", "unknown key"},
    {"duplicate ids", R"({"components": [{"type": "Marker", "id": "a"}, {"type": "Marker", "id": "a"}]})",
     "/components/1/id", "duplicate component id \"a\" (first at /components/0/id)"},
    {"layer above 31", R"({"layer": 32})", "/layer", "a layer is a whole number from 0 to 31"},
    {"negative layer", R"({"layer": -1})", "/layer", "a layer is a whole number from 0 to 31"},
    {"fractional layer", R"({"layer": 1.5})", "/layer", "a layer is a whole number from 0 to 31"},
    {"unknown prototype", R"({"children": [{"prototype": "prototypes/ghost"}]})", "/children/0/prototype",
     "unknown prototype \"prototypes/ghost\" (no file game/prototypes/ghost.json)"},
    {"unknown prefab",
     R"({"components": [{"type": "Walker", "fields": {"m_effect": {"prefab": "effects/none"}}}]})",
     "/components/0/fields/m_effect/prefab", "unknown prefab \"effects/none\""},
    {"unknown asset",
     R"({"components": [{"type": "Walker", "fields": {"m_sprite": {"asset": "sprites/none"}}}]})",
     "/components/0/fields/m_sprite/asset",
     "unknown sprite \"sprites/none\": no file game/sprites/none.sprite"},
    {"asset its loader refuses",
     R"({"components": [{"type": "Walker", "fields": {"m_sprite": {"asset": "sprites/empty"}}}]})",
     "/components/0/fields/m_sprite/asset", "unknown sprite \"sprites/empty\": the sprite file is empty"},
    {"prototype name going up", R"({"children": [{"prototype": "../secret"}]})", "/children/0/prototype",
     "prototype \"../secret\": a content path cannot contain \"..\""},
    {"absolute prefab name",
     R"({"components": [{"type": "Walker", "fields": {"m_effect": {"prefab": "/etc/passwd"}}}]})",
     "/components/0/fields/m_effect/prefab", "cannot start with '/'"},
    {"asset name with a backslash",
     R"({"components": [{"type": "Walker", "fields": {"m_sprite": {"asset": "sprites\\boy"}}}]})",
     "/components/0/fields/m_sprite/asset", "no backslashes"},
    {"overrides without a prototype", R"({"overrides": []})", "/overrides", "overrides need a \"prototype\""},
    {"override of a missing object",
     R"({"prototype": "prototypes/boy", "overrides": [{"path": "legs", "active": false}]})",
     "/overrides/0/path", "no object at \"legs\" in prototype \"prototypes/boy\""},
    {"override of a missing component",
     R"({"prototype": "prototypes/boy", "overrides": [{"path": "body", "component": "Walker", "fields": {}}]})",
     "/overrides/0/component", "no Walker at \"body\""},
    {"unknown override key", R"({"prototype": "prototypes/boy", "overrides": [{"pth": ""}]})",
     "/overrides/0/pth", "unknown key"},
    {"wrong value in an override",
     R"({"prototype": "prototypes/boy", "overrides": [{"component": "Walker", "fields": {"m_steps": "x"}}]})",
     "/overrides/0/fields/m_steps", "expected a whole number"},
    {"override fields without a component",
     R"({"prototype": "prototypes/boy", "overrides": [{"fields": {}}]})", "/overrides/0/fields",
     "need a \"component\""},
    {"short position", R"({"transform": {"position": [1]}})", "/transform/position",
     "expected [x, y] or [x, y, z]"},
    {"unknown transform value", R"({"transform": {"size": [1, 1]}})", "/transform/size",
     "unknown transform value"},
    {"name with a slash", R"({"children": [{"name": "a/b"}]})", "/children/0/name", "cannot contain '/'"},
    {"children not a list", R"({"children": {}})", "/children", "expected a list"},
};

// Starts with a line break so that the list stands below the failure message, one indented error
// to a line; an empty list gives " (none)" instead of nothing.
std::string Describe(const std::vector<std::string>& errors) {
    std::string out;
    for (auto& e : errors)
        out += "\n  " + e;
    return out.empty() ? " (none)" : out;
}

// Both parts must be found in the same error, so the right message at the wrong place does not
// count. rfind with position 0 can match only at the start, which makes it a "starts with" test.
// An empty list gives false, so callers need not check first that the load failed.
bool HasError(const std::vector<std::string>& errors, const std::string& prefix, const std::string& message) {
    for (auto& e : errors)
        if (e.rfind(prefix, 0) == 0 && e.find(message) != std::string::npos)
            return true;
    return false;
}

class Malformed : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestTypes();
        m_files = FixtureCopy();
        // The file exists but its loader refuses it. This lets the table tell a refused asset,
        // sprites/empty, from a missing one, sprites/none.
        m_files->Add("sprites/empty.sprite", "");
        m_store = std::make_unique<AssetStore>(m_files);
    }
    // Shared with the store: the tests add files after the store is built, and it finds them when
    // it loads.
    std::shared_ptr<MemoryFileSource> m_files;
    std::unique_ptr<AssetStore> m_store;
};

} // namespace

TEST_F(Malformed, EachTemplateNamesItsFileAndThePlaceOfTheProblem) {
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        // The row's index is the file name, so an error about game/t/7.json belongs to the eighth
        // row of kCases.
        const std::string name = "t/" + std::to_string(i);
        // A refused file would make the load fail for another reason than the one under test, so
        // the test stops here.
        ASSERT_TRUE(m_files->Add(name + ".json", c.m_text));
        auto loaded = m_store->LoadTemplate(name);
        // EXPECT and not ASSERT, so one failing row does not hide the rows after it.
        EXPECT_FALSE(loaded.Ok()) << c.m_what;
        // Row 1 has the path "/" and gives "game/t/1.json: /: ". Row 0 has no path and gives
        // "game/t/0.json: ", which the line and column follow directly. The colon after the path
        // keeps a longer path, such as one with a further key, from matching.
        const std::string prefix =
            "game/" + name + ".json: " + (c.m_path ? std::string(c.m_path) + ": " : "");
        EXPECT_TRUE(HasError(loaded.Errors(), prefix, c.m_message))
            << c.m_what << ": wanted \"" << prefix << "..." << c.m_message << "\", got"
            << Describe(loaded.Errors());
    }
}

TEST_F(Malformed, EveryErrorOfAFileIsReportedNotJustTheFirst) {
    // The faults are independent: a layer out of range, an unknown component type, a bool for a
    // number, a number for a string, and a reference to nothing. The good Walker after the bad
    // "Nope" shows that an unknown component does not end the list, and the reference in the child
    // shows that references are still checked in a file that has other errors.
    ASSERT_TRUE(m_files->Add("levels/many.json", R"({
        "layer": 40,
        "components": [{"type": "Nope"}, {"type": "Walker", "fields": {"m_speed": true, "m_label": 3}}],
        "children": [{"components": [{"type": "Walker", "fields": {"m_home": {"ref": "ghost"}}}]}]
    })"));
    auto loaded = m_store->LoadTemplate("levels/many");
    ASSERT_FALSE(loaded.Ok());
    const std::string file = "game/levels/many.json: ";
    EXPECT_TRUE(HasError(loaded.Errors(), file + "/layer: ", "0 to 31")) << Describe(loaded.Errors());
    EXPECT_TRUE(HasError(loaded.Errors(), file + "/components/0/type: ", "Nope"))
        << Describe(loaded.Errors());
    EXPECT_TRUE(HasError(loaded.Errors(), file + "/components/1/fields/m_speed: ", "number"));
    EXPECT_TRUE(HasError(loaded.Errors(), file + "/components/1/fields/m_label: ", "string"));
    EXPECT_TRUE(HasError(loaded.Errors(), file + "/children/0/components/0/fields/m_home: ", "dangling"));
    // One for the layer, one for the type, two for the fields and one for the reference. The exact
    // count also catches follow-on errors, for example a second complaint about the component that
    // could not be made.
    EXPECT_EQ(loaded.Errors().size(), 5u) << Describe(loaded.Errors());
}

// The load must report both ends: the place that uses the prototype and the fault inside the
// prototype's own file.
TEST_F(Malformed, ABrokenPrototypeIsReportedWithItsOwnErrors) {
    ASSERT_TRUE(m_files->Add("prototypes/bad.json", R"({"components": [{"type": "Nope"}]})"));
    ASSERT_TRUE(m_files->Add("levels/uses.json", R"({"children": [{"prototype": "prototypes/bad"}]})"));
    auto loaded = m_store->LoadTemplate("levels/uses");
    ASSERT_FALSE(loaded.Ok());
    EXPECT_TRUE(HasError(loaded.Errors(), "game/levels/uses.json: /children/0/prototype: ",
                         "prototype \"prototypes/bad\" did not load"))
        << Describe(loaded.Errors());
    // Errors of the inner file keep that file's name and path, so the cause can be found without
    // loading the prototype on its own.
    EXPECT_TRUE(HasError(loaded.Errors(), "game/prototypes/bad.json: /components/0/type: ", "Nope"));
}

TEST_F(Malformed, CyclesOfPrototypesAndPrefabsAreErrors) {
    // The two links differ on purpose: c/a is an instance of c/b as a whole, while c/b uses c/a
    // for a child. Both kinds have to be followed to see the cycle.
    ASSERT_TRUE(m_files->Add("c/a.json", R"({"prototype": "c/b"})"));
    ASSERT_TRUE(m_files->Add("c/b.json", R"({"children": [{"prototype": "c/a"}]})"));
    ASSERT_TRUE(m_files->Add("c/self.json", R"({"children": [{"prototype": "c/self"}]})"));
    ASSERT_TRUE(m_files->Add(
        "c/p.json", R"({"components": [{"type": "Walker", "fields": {"m_effect": {"prefab": "c/q"}}}]})"));
    // c/p and c/q name each other through a prefab field, not a prototype. Loading a template also
    // loads the prefabs its fields name, so this closes a cycle as well.
    ASSERT_TRUE(m_files->Add(
        "c/q.json", R"({"components": [{"type": "Walker", "fields": {"m_effect": {"prefab": "c/p"}}}]})"));

    auto a = m_store->LoadTemplate("c/a");
    ASSERT_FALSE(a.Ok());
    // Loading c/a asks for c/b, which asks for c/a again while that is still being loaded. The
    // cycle is therefore reported in b.json, where the link closes, and not in the file that was
    // asked for; the chain shows the first name again at its end.
    EXPECT_TRUE(HasError(a.Errors(),
                         "game/c/b.json: /children/0/prototype: ", "cycle: \"c/a\" -> \"c/b\" -> \"c/a\""))
        << Describe(a.Errors());
    // The file that was asked for reports just that its prototype failed.
    EXPECT_TRUE(HasError(a.Errors(), "game/c/a.json: /prototype: ", "did not load"));

    // The shortest cycle: the file closes it itself, so the error is in the file that was loaded.
    auto self = m_store->LoadTemplate("c/self");
    EXPECT_TRUE(HasError(self.Errors(), "game/c/self.json: /children/0/prototype: ", "cycle"))
        << Describe(self.Errors());

    // As with c/a, the error is at the closing link, here the field in q.json.
    auto p = m_store->LoadTemplate("c/p");
    EXPECT_TRUE(HasError(p.Errors(), "game/c/q.json: /components/0/fields/m_effect/prefab: ", "cycle"))
        << Describe(p.Errors());
}

// Four groups of input go through the loader: random bytes, a valid file with a few bytes changed,
// the same file cut short, and extreme nesting. A load may succeed or fail, but a failure must
// name its file first and keep each error on one line.
TEST_F(Malformed, GarbageNeverCrashesAndAlwaysNamesTheFile) {
    // The seed is fixed, and the standard lays down the sequence this engine gives. The numbers
    // are cut down with % because the results of the standard distributions may differ between
    // libraries.
    std::mt19937 random(1234);
    // Starting from a valid file gets the changed inputs past the parser more often than random
    // bytes would, and so into the checks of keys, types and references.
    const std::string valid = *m_files->Read("levels/everything.json");
    std::vector<std::string> inputs;
    for (int i = 0; i < 150; ++i) {
        // Sizes run from 0 to 599 bytes, so an empty file is possible.
        std::string bytes(random() % 600, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random() % 256);
        inputs.push_back(std::move(bytes));
    }
    for (int i = 0; i < 300; ++i) {
        std::string mutated = valid;
        // One to four bytes are replaced by characters that matter to JSON, paths or colours, or
        // by bytes that are out of place in text. The literal has 15 characters; index 15 is its
        // closing zero, so a zero byte is among the 16 choices.
        for (int n = 1 + random() % 4; n > 0; --n)
            mutated[random() % mutated.size()] = "{}[]\",:0a-#/ \x01\xff"[random() % 16];
        inputs.push_back(std::move(mutated));
    }
    // The first cut, at 0, is the empty file. A file of 1000 bytes gives 143 cuts, from 0 to 994.
    for (std::size_t cut = 0; cut < valid.size(); cut += 7)
        inputs.push_back(valid.substr(0, cut));
    // A parser that called itself once for each bracket could run out of stack here.
    inputs.push_back(std::string(100000, '['));
    // A key must follow an opening brace, so this one is wrong from its second character on.
    inputs.push_back(std::string(5000, '{') + "\"a\":" + std::string(5000, '}'));
    // deep but well-formed: children nested past the limit
    std::string deep = "{}";
    // Each pass wraps the object as the only child of a new one. The result is valid JSON with a
    // known key, so it is the depth alone that has to be refused.
    for (int i = 0; i < 60; ++i)
        deep = "{\"children\": [" + deep + "]}";
    inputs.push_back(deep);

    // Counts the refused inputs for the lower bound at the end: 150 random ones, one for each full
    // seven bytes of the valid file, and the three nested ones. The 300 changed files are left out
    // of the sum, since a changed letter inside a name can leave a file that still loads.
    int failed = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // The number in a failure message tells the group: 0 to 149 are random bytes, 150 to 449
        // changed files, and from 450 on come the cut files, then the nested ones.
        const std::string name = "g/" + std::to_string(i);
        ASSERT_TRUE(m_files->Add(name + ".json", inputs[i]));
        auto loaded = m_store->LoadTemplate(name);
        if (loaded.Ok())
            continue;
        ++failed;
        // Guards the call of front() below, which must not be made on an empty list.
        ASSERT_FALSE(loaded.Errors().empty()) << "input " << i;
        // Just the first error is held to this file's name, because a load can also list errors of
        // the files it uses, as the prototype test shows.
        EXPECT_EQ(loaded.Errors().front().rfind("game/" + name + ".json: ", 0), 0u)
            << "input " << i << ":" << Describe(loaded.Errors());
        // Text from the file that is quoted in a message must not bring its line breaks along.
        for (auto& e : loaded.Errors())
            EXPECT_EQ(e.find('\n'), std::string::npos) << "input " << i << ": " << e;
    }
    // random bytes, cut files and the nesting bombs can never load
    EXPECT_GE(failed, 150 + static_cast<int>(valid.size() / 7) + 3);
}

TEST(ContentPaths, UnsafeNamesAreRefused) {
    RegisterTestTypes();
    AssetStore store(FixtureCopy());
    // "levels/../prototypes/boy" would end up inside the content folder and is refused all the
    // same: the rule looks at the parts of the name, not at where it leads. Empty parts, "."
    // parts, a trailing slash, a drive letter and a line break are refused too.
    const char* unsafe[] = {"../secret", "/etc/passwd",     "levels\\street",  "levels/../prototypes/boy",
                            "",          "levels//street",  "./levels/street", "C:/levels/street",
                            "levels/",   "levels/street\n", "levels/./street", ".."};
    for (const char* name : unsafe) {
        // Dumping the name as JSON escapes the line break and the backslash, so the failure
        // message stays readable.
        EXPECT_FALSE(CheckContentPath(name).empty()) << Json(name).dump();
        auto loaded = store.LoadTemplate(name);
        EXPECT_FALSE(loaded.Ok()) << Json(name).dump();
        // ASSERT, because the next line reads the first entry.
        ASSERT_EQ(loaded.Errors().size(), 1u);
        // The error starts with "template " and not with a file name, since the name itself was
        // refused.
        EXPECT_EQ(loaded.Errors()[0].rfind("template ", 0), 0u) << loaded.Errors()[0];
    }
    // Two dots are a fault only as a whole part between slashes; "x..y" and ".hidden" are ordinary
    // names. A plain search for ".." would refuse the first of them.
    for (const char* safe : {"levels/street", "a", "a/b.c/d", "x..y", ".hidden"})
        EXPECT_EQ(CheckContentPath(safe), "") << safe;
    MemoryFileSource memory;
    // The memory source checks names by itself, without a store in front of it.
    EXPECT_FALSE(memory.Add("../x.json", "{}"));
    EXPECT_FALSE(memory.Add("/x.json", "{}"));
}

TEST(ContentPaths, AFolderSourceNeverReadsOutsideItsRoot) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("loo-assets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(base / "content" / "levels");
    // This file really exists next to the root. Without it, the failed reads below would show no
    // more than that a file is missing.
    std::ofstream(base / "secret.json") << R"({"name": "secret"})";
    std::ofstream(base / "content" / "levels" / "a.json") << R"({"name": "a"})";
    DirectoryFileSource files(base / "content");
    EXPECT_TRUE(files.Read("levels/a.json").has_value());
    EXPECT_FALSE(files.Read("../secret.json").has_value());
    EXPECT_FALSE(files.Exists("../secret.json"));
    // Joining an absolute path to a folder with std::filesystem drops the folder, so a source that
    // simply joined the two would open the secret file.
    EXPECT_FALSE(files.Read((base / "secret.json").string()).has_value());
    EXPECT_TRUE(files.List("..").empty());
    // An empty folder name lists the whole tree, with names relative to the root and with forward
    // slashes; the secret file must not appear.
    EXPECT_EQ(files.List(""), std::vector<std::string>{"levels/a.json"});
    EXPECT_EQ(files.Describe("levels/a.json"), (base / "content" / "levels" / "a.json").generic_string());

    RegisterTestTypes();
    AssetStore store(base / "content");
    EXPECT_TRUE(store.LoadTemplate("levels/a").Ok());
    EXPECT_FALSE(store.LoadTemplate("../secret").Ok());
    // The checks above are EXPECTs, which carry on after a failure, so the folder is removed then
    // as well.
    std::filesystem::remove_all(base);
}

TEST_F(Malformed, ValidateAllReportsEveryBrokenTemplateAndScene) {
    ASSERT_TRUE(m_files->Add("check/good.json", R"({"name": "good"})"));
    ASSERT_TRUE(m_files->Add("check/bad1.json", R"({"components": [{"type": "Nope"}]})"));
    // One folder deeper, so it is found only if subfolders are searched too.
    ASSERT_TRUE(m_files->Add("check/deeper/bad2.json", "{ nope"));
    // A scene has "roots" where a template is a single object. The first root is good, so the
    // error must carry index 1.
    ASSERT_TRUE(m_files->Add("check/scene.json", R"({"roots": [{"name": "A"}, {"layer": 99}]})"));
    ASSERT_TRUE(m_files->Add("check/notes.txt", "not a template"));

    auto report = m_store->ValidateAll("check");
    EXPECT_FALSE(report.Ok());
    EXPECT_TRUE(HasError(report.Errors(), "game/check/bad1.json: /components/0/type: ", "Nope"))
        << report.ErrorText();
    EXPECT_TRUE(HasError(report.Errors(), "game/check/deeper/bad2.json: line 1", "not valid JSON"));
    EXPECT_TRUE(HasError(report.Errors(), "game/check/scene.json: /roots/1/layer: ", "0 to 31"));
    // One error for each broken file. The good template and the text file add none, so files with
    // other endings are passed over.
    EXPECT_EQ(report.Errors().size(), 3u) << report.ErrorText();

    // A folder without content is an error; otherwise a mistyped folder name would look like a
    // successful check.
    auto empty = m_store->ValidateAll("nothing/here");
    EXPECT_FALSE(empty.Ok());
    EXPECT_NE(empty.ErrorText().find("no templates or scenes found"), std::string::npos) << empty.ErrorText();
    EXPECT_FALSE(m_store->ValidateAll("../check").Ok());
}

TEST(Validation, TheFixtureContentIsClean) {
    RegisterTestTypes();
    AssetStore store{std::filesystem::path(FixtureRoot())};
    // The empty name stands for everything below the fixture's root.
    auto report = store.ValidateAll("");
    EXPECT_TRUE(report.Ok()) << report.ErrorText();
    // The number shows that the files were really visited. It has to be changed when templates or
    // scenes are added to the fixture or removed from it.
    EXPECT_EQ(report.Value(), 6);
}
