#include "platform/ui/PlatformUi.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/ui/Ui.hpp"

namespace plat {

eng::Result<eng::GameObject*> PlatformUi::Open(std::string_view name) {
    if (!s_store)
        return eng::Fail(std::string(name) + ": nothing to draw on (no window)");
    eng::Result<eng::GameObject*> made = s_store->Instantiate(name);
    if (!made)
        return made.AsFailure();
    // a scene load while it is up (the loading screen hands over to the main scene) must not take it
    eng::DontDestroyOnLoad(*made);
    return made;
}

namespace {
template <class T> T* At(eng::GameObject& root, std::string_view path) {
    eng::Transform* t = root.GetTransform().Find(path);
    return t ? t->GetGameObject().GetComponent<T>() : nullptr;
}
} // namespace

eng::Status PlatformUi::OnClick(eng::GameObject& root, std::string_view path, std::function<void()> onClick) {
    eng::Button* button = ButtonAt(root, path);
    if (!button)
        return eng::Fail(root.GetName() + ": no button at \"" + std::string(path) + "\"");
    // the button's own list dies with it, so the handler cannot outlive the drawing
    button->Clicked().Add(std::move(onClick));
    return eng::Success();
}

eng::Text* PlatformUi::TextAt(eng::GameObject& root, std::string_view path) {
    return At<eng::Text>(root, path);
}

eng::UiImage* PlatformUi::ImageAt(eng::GameObject& root, std::string_view path) {
    return At<eng::UiImage>(root, path);
}

eng::Button* PlatformUi::ButtonAt(eng::GameObject& root, std::string_view path) {
    return At<eng::Button>(root, path);
}

void PlatformUi::Close(eng::Ref<eng::GameObject>& root) {
    if (eng::GameObject* object = root.Get())
        eng::Destroy(object);
    root.Reset();
}

} // namespace plat
