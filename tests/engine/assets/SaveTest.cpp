/*
 * Checks that a tree of GameObjects saved by an AssetStore gives JSON from which the same tree can
 * be loaded. The fixture's store reads from files in memory, so saved text can be added to them
 * and loaded like any other template; RoundTrip does this and saves the copy once more. Some tests
 * compare the JSON itself, others edit an instantiated level or build a tree in a World before
 * saving it. The last part covers prototype instances, which are written as differences from their
 * prototype where that is possible and in full where it is not.
 */
#include "TestTypes.hpp"

using namespace eng;
using namespace assets_test;

namespace {

class Saving : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestTypes();
        m_files = FixtureCopy();
        m_store = std::make_unique<AssetStore>(m_files);
    }
    /// Saves, loads the saved text as a new template and saves that again.
    const GameObject* RoundTrip(const GameObject& root, const std::string& copyName) {
        auto saved = m_store->Save(root);
        EXPECT_TRUE(saved.Ok()) << JoinErrors(saved.Errors());
        EXPECT_TRUE(m_files->Add(copyName + ".json", saved.Value().dump(2)));
        auto again = m_store->LoadTemplate(copyName);
        EXPECT_TRUE(again.Ok()) << again.ErrorText() << "\n" << saved.Value().dump(2);
        // The EXPECT above does not stop the function, so a failed load has to leave here; callers
        // check for null before they use the copy.
        if (!again.Ok())
            return nullptr;
        auto resaved = m_store->Save(*again.Value());
        // Comparing whole documents covers fields that no caller looks at. A value already lost in
        // the first save is missing from both, though, so callers compare the objects as well.
        EXPECT_EQ(resaved.Value(), saved.Value());
        // A plain pointer to the loaded template, which stays usable after the result object is
        // gone. The caller does not own it.
        return again.Value();
    }
    static std::string JoinErrors(const std::vector<std::string>& errors) {
        std::string out;
        for (auto& e : errors)
            out += e + "\n";
        return out;
    }
    std::shared_ptr<MemoryFileSource> m_files;
    std::unique_ptr<AssetStore> m_store;
};

} // namespace

TEST_F(Saving, WritesReferencesAsPathsPrefabsAndAssetsByName) {
    auto loaded = m_store->LoadTemplate("levels/everything");
    ASSERT_TRUE(loaded.Ok()) << loaded.ErrorText();
    auto saved = m_store->Save(*loaded.Value());
    ASSERT_TRUE(saved.Ok()) << JoinErrors(saved.Errors());
    const Json& j = saved.Value();
    EXPECT_EQ(j["name"], "Everything");
    EXPECT_EQ(j["transform"]["rotation"], Json::parse("[0, 0, 45]"));
    EXPECT_EQ(j["transform"]["scale"], Json::parse("[2, 2, 1]"));
    const Json& w = j["components"][0]["fields"];
    // A reference to an object is just a path from the root of the saved tree; one to a component
    // also names its type, as in the next line.
    EXPECT_EQ(w["m_home"], Json::parse(R"({"ref": "home"})"));
    EXPECT_EQ(w["m_anchor"], Json::parse(R"({"ref": "home/post", "component": "Transform"})"));
    // The field takes a Marker, but the component it points at is a Flag. The actual type is
    // written, so that loading finds this same component again.
    EXPECT_EQ(w["m_marker"], Json::parse(R"({"ref": "home/post", "component": "Flag"})"));
    EXPECT_EQ(w["m_effect"], Json::parse(R"({"prefab": "effects/fight"})"));
    EXPECT_EQ(w["m_sprite"], Json::parse(R"({"asset": "sprites/boy"})"));
    EXPECT_EQ(w["m_stops"][0]["m_sign"], Json::parse(R"({"ref": "home"})"));
    EXPECT_EQ(w["m_mood"], "Angry");
    EXPECT_EQ(w["m_tint"], "#ff800080");
    // numbers come back as written, not as the double nearest the float
    EXPECT_EQ(w["m_stops"][0]["m_wait"].dump(), "0.1");
    // The dumped text is compared because the digits are the point: the float 0.1 widened to a
    // double would print as 0.10000000149011612. Points are written with all three coordinates.
    EXPECT_EQ(w["m_path"].dump(), "[[0.0,0.0,0.0],[1.0,1.0,1.0],[-2.5,0.1,0.0]]");
    // values a new component has anyway are left out
    const Json& second = j["components"][1]["fields"];
    EXPECT_FALSE(second.contains("m_speed"));
    EXPECT_FALSE(second.contains("m_path"));
    // The empty path means the root itself, where this Walker sits.
    EXPECT_EQ(second["m_anchor"], Json::parse(R"({"ref": "", "component": "Transform"})"));
    EXPECT_FALSE(j["children"][0]["children"][0]["components"][0].contains("enabled"));
    // "enabled" is written just when it differs from the default: the component before this one is
    // enabled and has no such key.
    EXPECT_EQ(j["children"][0]["children"][0]["components"][1]["enabled"], false);
    EXPECT_EQ(j["children"][0]["children"][0]["active"], false);
    EXPECT_EQ(j["children"][0]["layer"], 3);
}

TEST_F(Saving, ATemplateSurvivesARoundTrip) {
    const GameObject* original = m_store->LoadTemplate("levels/everything").Value();
    ASSERT_NE(original, nullptr);
    const GameObject* copy = RoundTrip(*original, "copies/everything");
    ASSERT_NE(copy, nullptr);
    const Walker& a = *original->GetComponent<Walker>();
    // The root has two Walkers, and GetComponent gives one of them; the copy is asked in the same
    // way.
    const Walker& b = *copy->GetComponent<Walker>();
    EXPECT_EQ(b.m_steps, a.m_steps);
    // Floats are compared exactly, without a tolerance, because saving must not lose a bit.
    EXPECT_EQ(b.m_speed, a.m_speed);
    EXPECT_EQ(b.m_tint, a.m_tint);
    EXPECT_EQ(b.m_target, a.m_target);
    EXPECT_EQ(b.m_path, a.m_path);
    EXPECT_EQ(b.m_stops[0].m_wait, a.m_stops[0].m_wait);
    EXPECT_EQ(b.m_sprite, a.m_sprite);
    EXPECT_EQ(b.m_effect, a.m_effect);
    // The reference must lead into the copy's own tree; one that still pointed at the original's
    // "home" would fail here.
    EXPECT_EQ(b.m_home.Get(), At(*copy, "home"));
    EXPECT_EQ(b.m_marker.Get(), At(*copy, "home/post")->GetComponent<Flag>());
}

TEST_F(Saving, ALevelEditedLiveSurvivesARoundTrip) {
    World world;
    auto made = m_store->Instantiate("levels/street");
    ASSERT_TRUE(made.Ok()) << made.ErrorText();
    GameObject& level = *made.Value();
    // what a level tool does: move things and add a route that points at them
    At(level, "lamp")->GetTransform().SetLocalPosition({4, 5, 0});
    // Made as a child of the level, so it belongs to the saved tree and the lamp can be written as
    // a path.
    GameObject* route = world.CreateGameObject("route", &level.GetTransform());
    auto* walker = route->AddComponent<Walker>();
    walker->m_home = At(level, "lamp");
    walker->m_path = {{0, 0, 0}, {1.25f, 0, 0}, {1.25f, 2.5f, 0}};
    // a tint faded by a tool is no whole number of 255ths; saving must not round it
    walker->m_tint = {0.3f, 1.0f / 3.0f, 0.9999f, 0.5f};

    const GameObject* copy = RoundTrip(level, "copies/street");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(At(*copy, "lamp")->GetTransform().GetLocalPosition(), Vector3(4, 5, 0));
    const Walker* saved = At(*copy, "route")->GetComponent<Walker>();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->m_home.Get(), At(*copy, "lamp"));
    EXPECT_EQ(saved->m_path, walker->m_path);
    // 0.3 is 76.5 of 255, so two hex digits could not hold it; the exact comparison fails if the
    // tint was rounded to such a colour.
    EXPECT_EQ(saved->m_tint, walker->m_tint);
    EXPECT_FALSE(At(*copy, "Boy/body")->IsActiveSelf());
    // This Boy is an instance of a prototype, and these last checks show that its own changes
    // survive: the step count, the inactive body and the added Flag on the hat.
    EXPECT_EQ(At(*copy, "Boy")->GetComponent<Walker>()->m_steps, 4);
    // The Boy's Walker points at the Boy, and in the copy it must be the copy's Boy, not the one
    // in the level or in the prototype.
    EXPECT_EQ(At(*copy, "Boy")->GetComponent<Walker>()->m_home.Get(), At(*copy, "Boy"));
    EXPECT_EQ(At(*copy, "Boy/body/hat")->GetComponent<Flag>()->m_colour, "green");
}

TEST_F(Saving, ReferencesThatCannotBeWrittenAreReportedWithTheirPlace) {
    World world;
    GameObject* outside = world.CreateGameObject("outside");
    GameObject* tree = world.CreateGameObject("tree");
    // Two children share the name "twin", so the path "twin" cannot say which of them is meant.
    GameObject* first = world.CreateGameObject("twin", &tree->GetTransform());
    world.CreateGameObject("twin", &tree->GetTransform());
    auto* walker = tree->AddComponent<Walker>();
    // Here just to come first: a reference names a component by type, so the Marker added after it
    // cannot be told from this one.
    tree->AddComponent<Marker>();
    auto* secondMarker = tree->AddComponent<Marker>();
    walker->m_home = outside;
    walker->m_anchor = &first->GetTransform();
    walker->m_marker = secondMarker;
    // A sprite made in code has no content name that could be written as its "asset".
    walker->m_sprite = std::make_shared<const Sprite>(Sprite{"made in code"});

    auto saved = m_store->Save(*tree);
    // ASSERT, because the entries 0 to 3 are read by position below.
    ASSERT_EQ(saved.Errors().size(), 4u) << JoinErrors(saved.Errors());
    // A tree built in code has no file, so errors start with the root's name in quotes. The Walker
    // is component 0 because the Transform is written under "transform" and not counted.
    const std::string at = "\"tree\": /components/0/fields/";
    EXPECT_EQ(saved.Errors()[0].rfind(at + "m_home: ", 0), 0u) << saved.Errors()[0];
    EXPECT_NE(saved.Errors()[0].find("outside the saved tree"), std::string::npos);
    EXPECT_EQ(saved.Errors()[1].rfind(at + "m_anchor: ", 0), 0u) << saved.Errors()[1];
    EXPECT_NE(saved.Errors()[1].find("share their names"), std::string::npos);
    EXPECT_EQ(saved.Errors()[2].rfind(at + "m_marker: ", 0), 0u) << saved.Errors()[2];
    EXPECT_NE(saved.Errors()[2].find("second Marker"), std::string::npos);
    EXPECT_EQ(saved.Errors()[3].rfind(at + "m_sprite: ", 0), 0u) << saved.Errors()[3];
    // a document with holes would load as a different tree, so none is handed out
    EXPECT_FALSE(saved.Ok());
}

TEST_F(Saving, KeepsPrototypeInstancesAsPrototypesWithTheirOverrides) {
    auto street = m_store->LoadTemplate("levels/street");
    ASSERT_TRUE(street.Ok()) << street.ErrorText();
    auto saved = m_store->Save(*street.Value());
    ASSERT_TRUE(saved.Ok()) << JoinErrors(saved.Errors());
    // Three kinds of difference appear: a changed field, a changed state of an inner object, and a
    // component the prototype lacks, marked with "add". Override paths start at the instance, so
    // "" is the Boy himself.
    EXPECT_EQ(saved.Value()["children"][0], Json::parse(R"({
        "prototype": "prototypes/boy", "name": "Boy", "transform": {"position": [-3, -6, 0]},
        "overrides": [
            {"path": "", "component": "Walker", "fields": {"m_steps": 4}},
            {"path": "body", "active": false},
            {"path": "body/hat", "component": "Flag", "add": true, "fields": {"m_colour": "green"}}
        ]})"));
    // There is no "name" here because the instance still has the name its prototype gives it.
    EXPECT_EQ(saved.Value()["children"][1],
              Json::parse(R"({"prototype": "prototypes/bigboy", "transform": {"position": [3, 0, 0]}})"));
    // A path may lead into an instance, although "body" itself is not written out in the file.
    EXPECT_EQ(saved.Value()["components"][0]["fields"]["m_home"], Json::parse(R"({"ref": "Boy/body"})"));

    // a template that is itself a prototype entry is written as that entry
    auto big = m_store->Save(*m_store->LoadTemplate("prototypes/bigboy").Value());
    // The template is compared with prototypes/boy, the prototype it is built on. Compared with
    // itself it would have no differences to write.
    EXPECT_EQ(big.Value(), Json::parse(R"({
        "prototype": "prototypes/boy", "name": "BigBoy", "transform": {"scale": [2, 2, 1]},
        "overrides": [
            {"path": "", "component": "Walker", "fields": {"m_steps": 10}},
            {"path": "body/hat", "component": "Marker", "fields": {"m_value": 5}}
        ]})"));

    // Expand writes the same tree without links to prototypes.
    auto expanded = m_store->Save(*street.Value(), PrototypeSaving::Expand);
    EXPECT_FALSE(expanded.Value()["children"][0].contains("prototype"));
    // This is the Boy's body/hat, with the prototype's Marker and the Flag that the level adds.
    EXPECT_EQ(expanded.Value()["children"][0]["children"][0]["children"][0]["components"].size(), 2u);
    EXPECT_NE(RoundTrip(*street.Value(), "copies/street-kept"), nullptr);
}

TEST_F(Saving, WritesInFullWhatOverridesCannotSay) {
    World world;
    auto made = m_store->Instantiate("levels/street");
    ASSERT_TRUE(made.Ok()) << made.ErrorText();
    GameObject& level = *made.Value();
    // overrides add no children below an instance's root: this boy is written out
    world.CreateGameObject("badge", &At(level, "Boy/body")->GetTransform());
    // children of the instance's root are the entry's own
    world.CreateGameObject("shadow", &At(level, "BigBoy")->GetTransform());
    // a reference from inside an instance to the level is an override from the file's root
    At(level, "BigBoy")->GetComponent<Walker>()->m_home = At(level, "lamp");
    // copies made by the store inside the tree are written as their template
    auto effect = m_store->Instantiate("effects/fight", &level.GetTransform());
    ASSERT_TRUE(effect.Ok());
    // Moved away from where the template puts it, so that the saved entry has one difference to
    // show.
    effect.Value()->GetTransform().SetLocalPosition({1, 1, 0});

    auto saved = m_store->Save(level);
    ASSERT_TRUE(saved.Ok()) << JoinErrors(saved.Errors());
    const Json& children = saved.Value()["children"];
    // Boy, BigBoy, the lamp and the new effect. ASSERT, because index 3 is read below.
    ASSERT_EQ(children.size(), 4u);
    // Written in full, this boy has lost his link: later changes to prototypes/boy will not reach
    // him through the saved file.
    EXPECT_FALSE(children[0].contains("prototype"));
    EXPECT_EQ(children[0]["name"], "Boy");
    // The badge comes second below the body, after the hat that was there before.
    EXPECT_EQ(children[0]["children"][0]["children"][1]["name"], "badge");
    // Two starting points meet here: the override's path "" is counted from BigBoy, while the
    // reference "lamp" inside it is counted from the root of the file. The shadow goes into
    // "children", so BigBoy can remain an instance.
    EXPECT_EQ(children[1], Json::parse(R"({
        "prototype": "prototypes/bigboy", "transform": {"position": [3, 0, 0]},
        "overrides": [{"path": "", "component": "Walker", "fields": {"m_home": {"ref": "lamp"}}}],
        "children": [{"name": "shadow"}]})"));
    EXPECT_EQ(children[3],
              Json::parse(R"({"prototype": "effects/fight", "transform": {"position": [1, 1, 0]}})"));

    const GameObject* copy = RoundTrip(level, "copies/street-edited");
    ASSERT_NE(copy, nullptr);
    // The reference crosses the edge of the instance, so it can be resolved only against the whole
    // loaded tree.
    EXPECT_EQ(At(*copy, "BigBoy")->GetComponent<Walker>()->m_home.Get(), At(*copy, "lamp"));
    EXPECT_NE(At(*copy, "BigBoy/shadow"), nullptr);
    EXPECT_NE(At(*copy, "Boy/body/badge"), nullptr);
    // 42 is not in the saved entry, which holds just the prototype's name and a position; it has
    // to come from effects/fight when the copy is loaded.
    EXPECT_EQ(At(*copy, "Fight")->GetComponent<Marker>()->m_value, 42);
}
