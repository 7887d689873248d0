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
            // FreeType reads glyphs from the bytes for as long as the font is open: a bundle's own bytes
            // serve as well as a copy
            std::optional<SharedBytes> bytes = request.m_files.ReadShared(request.m_name);
            if (!bytes)
                return Fail("no file " + request.m_files.Describe(request.m_name));
            return Font::FromShared(std::move(bytes->m_owner), bytes->m_bytes,
                                    request.m_files.Describe(request.m_name));
        });
}

} // namespace eng
