#pragma once
// What the platform stand-ins draw in the game window (a consent form, an app-open ad, the store's review
// and update dialogs): copies of the templates under content/platform, put over everything the game shows
// and kept across scene loads, as a phone system's own screens would be. The application hands over the
// asset store it reads them from; without one (headless tools, most tests) nothing can be drawn and the
// stand-ins report that as a failure of the step that needed it. Frame thread only.

#include "engine/core/GameObject.hpp"
#include "engine/core/Result.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace eng {
class AssetStore;
class Button;
class Text;
class UiImage;
} // namespace eng

namespace plat {

class PlatformUi {
public:
    /// The store the templates come from; null: nothing is drawn. The store must outlive what it drew.
    static void SetStore(eng::AssetStore* store) { s_store = store; }
    static bool CanDraw() { return s_store != nullptr; }

    /// A copy of the template `name` at the top level, surviving scene loads. Fails when nothing can be
    /// drawn or the template cannot be made; the error names the template.
    [[nodiscard]] static eng::Result<eng::GameObject*> Open(std::string_view name);
    /// Runs `onClick` when the button at `path` below `root` is clicked, for as long as the button lives.
    /// An error when there is no button there.
    [[nodiscard]] static eng::Status OnClick(eng::GameObject& root, std::string_view path,
                                             std::function<void()> onClick);
    /// The component at `path` below `root`, or null.
    static eng::Text* TextAt(eng::GameObject& root, std::string_view path);
    static eng::UiImage* ImageAt(eng::GameObject& root, std::string_view path);
    static eng::Button* ButtonAt(eng::GameObject& root, std::string_view path);
    /// Destroys what Open made, if it is still there, and empties the reference.
    static void Close(eng::Ref<eng::GameObject>& root);

    PlatformUi() = delete;

private:
    static inline eng::AssetStore* s_store = nullptr;
};

} // namespace plat
