/*
 * Covers how the asset store turns content files into templates, and templates into live copies. A
 * template is loaded once per store, stays outside any World and is not awakened; Instantiate
 * copies it into the current World and redirects references that pointed inside the copied tree.
 * Many checks therefore compare addresses rather than values, to tell a template's object from its
 * copy and a shared asset from a duplicate. Other tests follow prototypes through nesting and
 * overrides, and count live objects to show that a store releases what it built, even after a
 * failed load.
 */
#include "TestTypes.hpp"

using namespace eng;
using namespace assets_test;

namespace {

// Each test gets a new fixture object and so an empty store: templates cached by one test are not
// seen by the next. Registration runs after the store is constructed but before the first load,
// which is when the type names are needed.
class Templates : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestTypes(); }
    AssetStore m_store{std::filesystem::path(FixtureRoot())};
};

// Gives the Walker declared first when an object has several, as the root of "levels/everything"
// does. It is null if there is none, and the callers dereference it unchecked.
Walker* FirstWalker(const GameObject& object) {
    return object.GetComponent<Walker>();
}

} // namespace

TEST_F(Templates, LoadEveryKindOfField) {
    auto loaded = m_store.LoadTemplate("levels/everything");
    ASSERT_TRUE(loaded.Ok()) << loaded.ErrorText();
    const GameObject& root = *loaded.Value();
    EXPECT_EQ(root.GetName(), "Everything");
    EXPECT_EQ(root.GetTransform().GetLocalPosition(), Vector3(1, 2, 0));
    EXPECT_EQ(root.GetTransform().GetLocalEulerAngles(), Vector3(0, 0, 45));
    EXPECT_EQ(root.GetTransform().GetLocalScale(), Vector3(2, 2, 1));

    GameObject* home = At(root, "home");
    GameObject* post = At(root, "home/post");
    ASSERT_TRUE(home && post);
    EXPECT_EQ(home->GetTag(), "Home");
    EXPECT_EQ(home->GetLayer(), 3);
    EXPECT_FALSE(post->IsActiveSelf());
    Flag* flag = post->GetComponent<Flag>();
    ASSERT_NE(flag, nullptr);
    EXPECT_FALSE(flag->IsEnabled());
    EXPECT_EQ(flag->m_colour, "blue");
    EXPECT_EQ(flag->m_value, 4);

    std::vector<Walker*> walkers;
    // The checks below rely on the declaration order: walkers[0] carries the full set of fields,
    // walkers[1] the alternative ways to write a reference.
    root.GetComponents(walkers);
    ASSERT_EQ(walkers.size(), 2u);
    const Walker& w = *walkers[0];
    EXPECT_EQ(w.m_steps, 7);
    EXPECT_FLOAT_EQ(w.m_speed, 0.25f);
    EXPECT_TRUE(w.m_loop);
    EXPECT_EQ(w.m_label, "hello");
    EXPECT_EQ(w.m_offset, Vector2(1.5f, -2));
    EXPECT_EQ(w.m_target, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(w.m_tint.r, 1);
    // Colour channels come from 8-bit values, so 128 becomes 128 / 255, about 0.502, and not
    // exactly one half.
    EXPECT_FLOAT_EQ(w.m_tint.g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(w.m_tint.b, 0);
    EXPECT_FLOAT_EQ(w.m_tint.a, 128 / 255.0f);
    EXPECT_EQ(w.m_mood, Mood::Angry);
    // references point forward to children declared after the component
    EXPECT_EQ(w.m_home.Get(), home);
    EXPECT_EQ(w.m_anchor.Get(), &post->GetTransform());
    // "component": "Flag" picks the Flag although a plain Marker comes first
    EXPECT_EQ(w.m_marker.Get(), flag);
    ASSERT_EQ(w.m_path.size(), 3u);
    EXPECT_EQ(w.m_path[0], Vector3(0, 0, 0));
    EXPECT_EQ(w.m_path[1], Vector3(1, 1, 1));
    EXPECT_EQ(w.m_path[2], Vector3(-2.5f, 0.1f, 0));
    ASSERT_EQ(w.m_stops.size(), 2u);
    EXPECT_EQ(w.m_stops[0].m_point, Vector2(3, 4));
    EXPECT_FLOAT_EQ(w.m_stops[0].m_wait, 0.1f);
    EXPECT_EQ(w.m_stops[0].m_sign.Get(), home);
    EXPECT_EQ(w.m_stops[1].m_point, Vector2(5, 6));
    // The second stop has no sign, so its Ref stays empty instead of taking over the one from the
    // stop before it.
    EXPECT_FALSE(w.m_stops[1].m_sign);
    ASSERT_TRUE(w.m_sprite);
    EXPECT_EQ(w.m_sprite->m_shape, "circle");

    // the prefab reference is the store's own root of that template
    auto fight = m_store.LoadTemplate("effects/fight");
    ASSERT_TRUE(fight.Ok());
    EXPECT_EQ(w.m_effect.Get(), fight.Value());
    EXPECT_EQ(fight.Value()->GetWorld(), nullptr);

    // by id, and "." as the root
    EXPECT_EQ(walkers[1]->m_marker.Get(), flag);
    EXPECT_EQ(walkers[1]->m_anchor.Get(), &root.GetTransform());
}

TEST_F(Templates, AreKeptOnceAndNeverBecomeLive) {
    auto first = m_store.LoadTemplate("levels/everything");
    auto second = m_store.LoadTemplate("levels/everything");
    ASSERT_TRUE(first.Ok()) << first.ErrorText();
    // Same address, not merely equal content: the second load must return the root that the store
    // already holds.
    EXPECT_EQ(first.Value(), second.Value());
    EXPECT_EQ(first.Value()->GetWorld(), nullptr);
    EXPECT_EQ(FirstWalker(*first.Value())->m_awakes, 0);
    // The name lookup goes from the object back to its content path and returns a pointer, null
    // when there is no name, hence the check before it is dereferenced.
    ASSERT_NE(m_store.TemplateName(*first.Value()), nullptr);
    EXPECT_EQ(*m_store.TemplateName(*first.Value()), "levels/everything");
}

TEST_F(Templates, InstantiateRemapsReferencesIntoTheCopy) {
    World world;
    GameObject* parent = world.CreateGameObject("parent");
    auto made = m_store.Instantiate("levels/everything", &parent->GetTransform());
    ASSERT_TRUE(made.Ok()) << made.ErrorText();
    // Loading after Instantiate returns the cached root the copy was made from, so source and copy
    // can be compared side by side.
    const GameObject* source = m_store.LoadTemplate("levels/everything").Value();
    GameObject& copy = *made.Value();
    ASSERT_NE(&copy, source);
    EXPECT_EQ(copy.GetParent(), parent);
    EXPECT_EQ(copy.GetWorld(), &world);

    Walker& w = *FirstWalker(copy);
    EXPECT_EQ(w.m_awakes, 1);
    EXPECT_EQ(w.m_home.Get(), At(copy, "home"));
    EXPECT_EQ(w.m_anchor.Get(), &At(copy, "home/post")->GetTransform());
    EXPECT_EQ(w.m_marker.Get(), At(copy, "home/post")->GetComponent<Flag>());
    EXPECT_EQ(w.m_stops[0].m_sign.Get(), At(copy, "home"));
    // shared things stay shared: the prefab root and the asset
    EXPECT_EQ(w.m_effect.Get(), m_store.LoadTemplate("effects/fight").Value());
    // Compares the shared pointers themselves: copying a Walker must share the Sprite, not clone
    // it.
    EXPECT_EQ(w.m_sprite, FirstWalker(*source)->m_sprite);
    // the template itself still points into itself
    EXPECT_EQ(FirstWalker(*source)->m_home.Get(), At(*source, "home"));
    EXPECT_EQ(FirstWalker(*source)->m_awakes, 0);
}

TEST_F(Templates, AReferenceToAnObjectOutsideTheCopiedTreeIsKept) {
    World world;
    GameObject* outside = world.CreateGameObject("outside");
    auto made = m_store.Instantiate("levels/everything");
    ASSERT_TRUE(made.Ok()) << made.ErrorText();
    // Points a live copy at an object that is not below it. Copying that object again then has one
    // reference to keep, m_home, and one to redirect, m_anchor.
    FirstWalker(*made.Value())->m_home = outside;
    GameObject* again = eng::Instantiate(*made.Value());
    EXPECT_EQ(FirstWalker(*again)->m_home.Get(), outside);
    EXPECT_EQ(FirstWalker(*again)->m_anchor.Get(), &At(*again, "home/post")->GetTransform());
}

TEST_F(Templates, PrototypesTakeTheEntrysValuesAndOverrides) {
    auto level = m_store.LoadTemplate("levels/street");
    ASSERT_TRUE(level.Ok()) << level.ErrorText();
    const GameObject& root = *level.Value();
    EXPECT_EQ(root.GetName(), "street");

    GameObject* boy = At(root, "Boy");
    ASSERT_NE(boy, nullptr);
    EXPECT_EQ(boy->GetTag(), "Player");
    EXPECT_EQ(boy->GetLayer(), 8);
    EXPECT_EQ(boy->GetTransform().GetLocalPosition(), Vector3(-3, -6, 0));
    Walker& walker = *FirstWalker(*boy);
    // The entry's override wins: "prototypes/boy" itself has 0 steps, as the next test checks on
    // the source template.
    EXPECT_EQ(walker.m_steps, 4);
    EXPECT_FLOAT_EQ(walker.m_speed, 2.5f);
    // the prototype's own references now point into this instance
    EXPECT_EQ(walker.m_home.Get(), boy);
    EXPECT_EQ(walker.m_anchor.Get(), &At(*boy, "body")->GetTransform());
    EXPECT_EQ(walker.m_marker.Get(), At(*boy, "body/hat")->GetComponent<Marker>());
    // Overrides also reach below the instance's root. In the source template "body" is active and
    // "hat" has no Flag, so both the inactive state and the green Flag come from the level's
    // entry.
    EXPECT_FALSE(At(*boy, "body")->IsActiveSelf());
    EXPECT_EQ(At(*boy, "body")->GetTransform().GetLocalPosition(), Vector3(0, 0.5f, 0));
    GameObject* hat = At(*boy, "body/hat");
    ASSERT_NE(hat->GetComponent<Flag>(), nullptr);
    EXPECT_EQ(hat->GetComponent<Flag>()->m_colour, "green");

    // the level's own references may reach into a prototype instance
    Walker& levelWalker = *FirstWalker(root);
    EXPECT_EQ(levelWalker.m_home.Get(), At(*boy, "body"));
    EXPECT_EQ(levelWalker.m_marker.Get(), At(root, "lamp")->GetComponent<Marker>());
}

TEST_F(Templates, PrototypesNestAndLeaveTheirSourcesUntouched) {
    auto level = m_store.LoadTemplate("levels/street");
    ASSERT_TRUE(level.Ok()) << level.ErrorText();
    // named by its prototype's root, moved by the entry, scaled and changed by the middle prototype
    GameObject* big = At(*level.Value(), "BigBoy");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetTransform().GetLocalPosition(), Vector3(3, 0, 0));
    EXPECT_EQ(big->GetTransform().GetLocalScale(), Vector3(2, 2, 1));
    // The value differs from both the source's 0 and the 4 of "Boy" in the same level, so two
    // instances of one prototype must not share their fields.
    EXPECT_EQ(FirstWalker(*big)->m_steps, 10);
    EXPECT_FLOAT_EQ(FirstWalker(*big)->m_speed, 2.5f);
    EXPECT_EQ(At(*big, "body/hat")->GetComponent<Marker>()->m_value, 5);
    EXPECT_EQ(FirstWalker(*big)->m_home.Get(), big);

    // Loaded after the level, so anything an override had written into the shared source instead
    // of an instance would show up here.
    auto boy = m_store.LoadTemplate("prototypes/boy");
    ASSERT_TRUE(boy.Ok());
    EXPECT_EQ(boy.Value()->GetName(), "boy");
    EXPECT_EQ(FirstWalker(*boy.Value())->m_steps, 0);
    EXPECT_EQ(FirstWalker(*boy.Value())->m_home.Get(), boy.Value());
    EXPECT_TRUE(At(*boy.Value(), "body")->IsActiveSelf());
    EXPECT_EQ(At(*boy.Value(), "body/hat")->GetComponent<Flag>(), nullptr);
    EXPECT_EQ(At(*boy.Value(), "body/hat")->GetComponent<Marker>()->m_value, 1);
}

TEST_F(Templates, AssetsAreLoadedOncePerNameAndShared) {
    // The counter is global to the process and other tests raise it too, so only the difference
    // from this starting value means anything.
    const int before = s_spriteLoads.load();
    auto a = m_store.LoadAsset<Sprite>("sprites/box");
    auto b = m_store.LoadAsset<Sprite>("sprites/box");
    ASSERT_TRUE(a.Ok()) << a.ErrorText();
    EXPECT_EQ(a.Value(), b.Value());
    EXPECT_EQ(a.Value()->m_shape, "square");
    // Two requests add one: the loader raises the counter after a successful read, and the second
    // request must not reach the loader.
    EXPECT_EQ(s_spriteLoads.load(), before + 1);
    ASSERT_NE(m_store.AssetName(a.Value().get(), typeid(Sprite)), nullptr);
    EXPECT_EQ(*m_store.AssetName(a.Value().get(), typeid(Sprite)), "sprites/box");

    auto missing = m_store.LoadAsset<Sprite>("sprites/none");
    EXPECT_FALSE(missing.Ok());
    // The store puts the kind and the asset name in front of the loader's own "no file" text, so
    // this checks both parts of the message.
    EXPECT_NE(missing.ErrorText().find("sprite \"sprites/none\": no file"), std::string::npos)
        << missing.ErrorText();

    // A TextAsset is asked for with its full file name, whereas the Sprite loader appends
    // ".sprite" itself. The same kind of file can thus be read as raw text.
    auto text = m_store.LoadAsset<TextAsset>("sprites/boy.sprite");
    ASSERT_TRUE(text.Ok()) << text.ErrorText();
    EXPECT_EQ(text.Value()->m_text, "circle");
}

TEST_F(Templates, InstantiateWithoutAWorldIsAnError) {
    // A World left alive by something else would make the call below succeed, so the precondition
    // is checked first.
    ASSERT_EQ(World::CurrentOrNull(), nullptr);
    auto made = m_store.Instantiate("effects/fight");
    EXPECT_FALSE(made.Ok());
    EXPECT_NE(made.ErrorText().find("no World"), std::string::npos);
}

TEST(AssetStore, LeavesNoObjectBehind) {
    RegisterTestTypes();
    // The live count covers the whole process, so the test compares it before and after a block in
    // which the store is created and destroyed.
    const std::size_t before = ObjectRegistry::LiveCount();
    {
        auto files = FixtureCopy();
        // The first child is valid and the second is not, so loading fails after part of the tree
        // can already exist. That part must be freed as well.
        files->Add("broken/a.json",
                   R"({"children": [{"prototype": "prototypes/boy"}, {"components": [{"type": "Nope"}]}]})");
        AssetStore store(files);
        EXPECT_TRUE(store.LoadTemplate("levels/street").Ok());
        EXPECT_FALSE(store.LoadTemplate("broken/a").Ok());
        // While the store lives, its templates count as live objects. Without this check, a
        // counter that never moved would pass the final comparison too.
        EXPECT_GT(ObjectRegistry::LiveCount(), before);
    }
    EXPECT_EQ(ObjectRegistry::LiveCount(), before);
}

TEST(Prototypes, AFileMadeFromAPrototypeIsNamedAfterTheFileAndAChildAfterThePrototype) {
    RegisterTestTypes();
    auto files = FixtureCopy();
    ASSERT_TRUE(
        files->Add("variants/tallboy.json",
                   R"({"prototype": "prototypes/boy", "children": [{"prototype": "prototypes/boy"}]})"));
    AssetStore store(files);
    auto tall = store.LoadTemplate("variants/tallboy");
    ASSERT_TRUE(tall.Ok()) << tall.ErrorText();
    EXPECT_EQ(tall.Value()->GetName(), "tallboy");
    // The prototype's own child "body" comes first and the file's extra child is appended after
    // it, which is why index 1 is used below.
    ASSERT_EQ(tall.Value()->GetChildren().size(), 2u);
    EXPECT_EQ(tall.Value()->GetChildren()[1]->GetName(), "boy");
    // the extra child's references point into the extra child, not into its parent
    EXPECT_EQ(tall.Value()->GetChildren()[1]->GetComponent<Walker>()->m_home.Get(),
              tall.Value()->GetChildren()[1].get());
    EXPECT_EQ(tall.Value()->GetComponent<Walker>()->m_home.Get(), tall.Value());
}
