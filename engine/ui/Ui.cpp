#include "engine/ui/Ui.hpp"

#include "engine/assets/Assets.hpp"

namespace eng {

void RegisterUiTypes() {
    RegisterType<Canvas>();
    RegisterType<CanvasGroup>();
    RegisterType<RectMask>();
    RegisterType<RectTransform>();
    RegisterType<UiImage>();
    RegisterType<Text>();
    RegisterType<Button>();
    RegisterType<Toggle>();
    RegisterType<ScrollRect>();
    RegisterType<InputField>();
}

void RegisterUiAssets() {
    AssetTypes::Register<Font>(
        "font", [](const AssetRequest& request) -> Result<std::shared_ptr<const Font>> {
            std::optional<std::string> bytes = request.m_files.Read(request.m_name);
            if (!bytes)
                return Fail("no file " + request.m_files.Describe(request.m_name));
            return Font::FromBytes(std::move(*bytes), request.m_files.Describe(request.m_name));
        });
}

} // namespace eng
