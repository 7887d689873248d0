/*
 * Checks how objects are referenced, copied, messaged, searched and released. Linker supplies the
 * reflected fields and named operations that Instantiate and SendMessage work from, and a small
 * class hierarchy exercises searches by type. Destruction is deferred, so the reference test runs
 * a frame after Destroy before looking at its Refs. The other tests check results straight after
 * the call, without running a frame.
 */
#include "Recorder.hpp"

#include "engine/app/HeadlessApp.hpp"

#include <gtest/gtest.h>

using namespace eng;

namespace {

// Holds references of several kinds (object, transform, component, list) so that one Instantiate
// call shows how each is remapped. m_received records which operations ran and with what payload.
class Linker : public Component {
    LOO_COMPONENT(Linker, Component)
public:
    Ref<GameObject> m_target;
    Ref<Transform> m_transform;
    Ref<Linker> m_peer;
    std::vector<Ref<GameObject>> m_list;
    int m_value = 0;
    std::vector<std::string> m_received;

    void OnPing() { m_received.push_back("ping"); }
    void OnValue(int v) { m_received.push_back("value " + std::to_string(v)); }

    // Instantiate copies what is declared here. m_received is left out on purpose, which is what
    // lets a test show that undeclared state stays behind. A new field that copies should carry
    // over has to be added to this list.
    static void Reflect(TypeBuilder<Linker>& t) {
        t.Field("m_target", &Linker::m_target)
            .Field("m_transform", &Linker::m_transform)
            .Field("m_peer", &Linker::m_peer)
            .Field("m_list", &Linker::m_list)
            .Field("m_value", &Linker::m_value);
        // SendMessage finds operations by these strings, so renaming a method without its string
        // leaves callers using the old name.
        t.Message("OnPing", &Linker::OnPing).Message("OnValue", &Linker::OnValue);
    }
};

class Objects : public ::testing::Test {
protected:
    HeadlessApp app;
    World& world = app.GetWorld();
};

} // namespace

TEST_F(Objects, RefsReadEmptyOnceTheObjectIsGone) {
    GameObject* go = world.CreateGameObject("a");
    Ref<GameObject> ref(go);
    // The transform belongs to the object, so this Ref has to empty together with the first one.
    Ref<Transform> t(&go->GetTransform());
    Ref<GameObject> none;
    EXPECT_TRUE(ref);
    EXPECT_FALSE(none);
    Destroy(go);
    app.Frame();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(t);
    EXPECT_EQ(ref.Get(), nullptr);
    // a new object in the same registry slot is not the old one
    GameObject* other = world.CreateGameObject("b");
    EXPECT_FALSE(ref);
    EXPECT_NE(Ref<GameObject>(other), ref);
}

TEST_F(Objects, InstantiateRemapsReferencesThatPointInsideTheTemplate) {
    GameObject* outside = world.CreateGameObject("outside");
    GameObject* root = world.CreateGameObject("root");
    GameObject* child = world.CreateGameObject("child", &root->GetTransform());
    auto* a = root->AddComponent<Linker>();
    auto* b = child->AddComponent<Linker>();
    a->m_target = child;
    a->m_transform = &child->GetTransform();
    a->m_peer = b;
    // Mixes the three situations in one list: an object inside the template, one outside it, and
    // the template's own root.
    a->m_list = {Ref<GameObject>(child), Ref<GameObject>(outside), Ref<GameObject>(root)};
    a->m_value = 7;
    b->m_target = outside;

    // References to objects within the copied tree must point to their copies, and references that
    // lead out of it must stay as they are. So child becomes copyChild and root becomes copy,
    // while outside remains the same object.
    GameObject* copy = Instantiate(*root);
    GameObject* copyChild = &copy->GetTransform().GetChild(0)->GetGameObject();
    auto* ca = copy->GetComponent<Linker>();
    auto* cb = copyChild->GetComponent<Linker>();
    ASSERT_NE(copy, root);
    EXPECT_EQ(ca->m_target.Get(), copyChild);
    EXPECT_EQ(ca->m_transform.Get(), &copyChild->GetTransform());
    EXPECT_EQ(ca->m_peer.Get(), cb);
    // Stops the test on a wrong size, because the lines below index the list directly.
    ASSERT_EQ(ca->m_list.size(), 3u);
    EXPECT_EQ(ca->m_list[0].Get(), copyChild);
    EXPECT_EQ(ca->m_list[1].Get(), outside);
    EXPECT_EQ(ca->m_list[2].Get(), copy);
    EXPECT_EQ(ca->m_value, 7);
    EXPECT_EQ(cb->m_target.Get(), outside);
    // undeclared run-time state is not copied
    a->m_received.push_back("x");
    EXPECT_TRUE(Instantiate(*root)->GetComponent<Linker>()->m_received.empty());
}

TEST_F(Objects, InstantiateUnderAParentKeepsTheTemplatesLocalPlacement) {
    GameObject* parent = world.CreateGameObject("parent");
    parent->GetTransform().SetLocalPosition({10, 0, 0});
    parent->GetTransform().SetLocalScale({2, 2, 1});
    GameObject* tmpl = world.CreateGameObject("tmpl");
    tmpl->GetTransform().SetLocalPosition({1, 2, 0});
    GameObject* copy = Instantiate(*tmpl, &parent->GetTransform());
    EXPECT_EQ(copy->GetTransform().GetLocalPosition(), Vector3(1, 2, 0));
    // World position is the parent's position plus the scaled local position: 10 + 2*1 = 12 in x,
    // 0 + 2*2 = 4 in y, and 0 in z.
    EXPECT_EQ(copy->GetTransform().GetPosition(), Vector3(12, 4, 0));
    EXPECT_EQ(copy->GetParent(), parent);
}

TEST_F(Objects, AnInactiveTemplateCopiesInactiveAndWakesWhenSwitchedOn) {
    // This fixture does not clear the shared log itself, so entries from other tests have to be
    // removed here.
    test::Calls().clear();
    GameObject* tmpl = world.CreateGameObject("tmpl");
    tmpl->SetActive(false);
    // The object is inactive, so nothing is logged before the label is set and no renaming is
    // needed.
    tmpl->AddComponent<test::Recorder>()->m_label = "t";
    GameObject* copy = Instantiate(*tmpl);
    EXPECT_FALSE(copy->IsActiveSelf());
    EXPECT_TRUE(test::Calls().empty());
    copy->SetActive(true);
    // The "t" shows that the label was copied through reflection. The template stays inactive and
    // adds no entries of its own.
    EXPECT_EQ(test::Calls(), (std::vector<std::string>{"t.Awake", "t.OnEnable"}));
}

TEST_F(Objects, SendMessageCallsEveryComponentThatOffersTheOperation) {
    GameObject* go = world.CreateGameObject("a");
    auto* one = go->AddComponent<Linker>();
    auto* two = go->AddComponent<Linker>();
    EXPECT_EQ(go->SendMessage("OnPing"), 2);
    EXPECT_EQ(go->SendMessage("OnValue", 5), 2);
    EXPECT_EQ(go->SendMessage("NoSuchOperation"), 0);
    // a payload of the wrong type is refused, not cast
    EXPECT_EQ(go->SendMessage("OnValue", std::string("five")), 2);
    // The result of SendMessage counts the components that offer the operation, not those that ran
    // it. The refused string payload still returned 2, yet it left no third entry here.
    EXPECT_EQ(one->m_received, (std::vector<std::string>{"ping", "value 5"}));
    EXPECT_EQ(two->m_received, one->m_received);
}

TEST_F(Objects, FindsActiveComponentsAndTaggedObjects) {
    GameObject* a = world.CreateGameObject("a");
    GameObject* b = world.CreateGameObject("b");
    GameObject* c = world.CreateGameObject("c", &b->GetTransform());
    a->AddComponent<Linker>();
    c->AddComponent<Linker>();
    b->SetTag("Player");
    EXPECT_EQ(world.FindObjectsOfType<Linker>().size(), 2u);
    EXPECT_EQ(world.FindWithTag("Player"), b);
    // Switching off b also hides c below it, so the count drops from 2 to 1 although c's own flag
    // is unchanged.
    b->SetActive(false);
    EXPECT_EQ(world.FindObjectsOfType<Linker>().size(), 1u);
    EXPECT_EQ(world.FindWithTag("Player"), nullptr);
    // The argument decides whether inactive objects are searched: with true the Linker on c is
    // found through the inactive b, with false it is not.
    EXPECT_EQ(b->GetComponentInChildren<Linker>(true), c->GetComponent<Linker>());
    EXPECT_EQ(b->GetComponentInChildren<Linker>(false), nullptr);
}

namespace {
// a base with two kinds below it, one of them two steps down, and a class of its own beside them
class Shape2 : public Component {
    LOO_COMPONENT(Shape2, Component)
};
class Round : public Shape2 {
    LOO_COMPONENT(Round, Shape2)
};
class Ring final : public Round {
    LOO_COMPONENT(Ring, Round)
};
class Square final : public Shape2 {
    LOO_COMPONENT(Square, Shape2)
};
} // namespace

TEST_F(Objects, ComponentSearchesFindAComponentByItsOwnClassOrAnyClassAboveItAndNoOther) {
    GameObject* go = world.CreateGameObject("shapes");
    // The order of adding matters: both Square and Ring are a Shape2, and the search for the base
    // class returns the first one added.
    Square* square = go->AddComponent<Square>();
    Ring* ring = go->AddComponent<Ring>();
    go->AddComponent<Linker>();
    EXPECT_EQ(go->GetComponent<Shape2>(), square);
    // Square is passed over although it comes first, because it is a sibling of Round and not
    // derived from it.
    EXPECT_EQ(go->GetComponent<Round>(), ring);
    EXPECT_EQ(go->GetComponent<Ring>(), ring);
    EXPECT_EQ(go->GetComponent<Square>(), square);
    std::vector<Shape2*> shapes;
    go->GetComponents(shapes);
    EXPECT_EQ(shapes, (std::vector<Shape2*>{square, ring}));
    EXPECT_EQ(world.FindObjectsOfType<Round>(), std::vector<Round*>{ring});
    // ComponentAs is a checked cast: it gives null for a class beside or below the component's
    // own, and succeeds for any class above it.
    EXPECT_EQ(ComponentAs<Ring>(square), nullptr);
    EXPECT_EQ(ComponentAs<Round>(square), nullptr);
    EXPECT_EQ(ComponentAs<Linker>(ring), nullptr);
    EXPECT_EQ(ComponentAs<Component>(ring), ring);
}

TEST_F(Objects, ObjectsDoNotLeakAfterTheWorldClears) {
    // A baseline is used instead of zero, so objects that were alive before the loop do not
    // matter. The loop leaves ten templates and ten copies, with a Linker on each copy, for Clear
    // to release.
    const std::size_t before = ObjectRegistry::LiveCount();
    for (int i = 0; i < 10; ++i)
        Instantiate(*world.CreateGameObject("x"))->AddComponent<Linker>();
    world.Clear();
    EXPECT_EQ(ObjectRegistry::LiveCount(), before);
}
