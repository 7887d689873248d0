// A small UI screen for looking at the widgets and trying them by hand.
//
//   ui_demo --png out.png [--size WxH]   draws the screen once headless (software surface) into a PNG
//   ui_demo [window options]             opens a window (see ParseWindowAppArgs): Play counts its taps, the
//                                        gear opens a settings popup that fades in and closes again, the
//                                        level list scrolls, the name field takes typing, the timer runs
//
// The font is the system's DejaVu Sans (fonts-dejavu-core).

#include "engine/app/WindowApp.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/render/Render.hpp"
#include "engine/ui/Ui.hpp"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace eng;

// The folder is the root of the asset store in main, and the font is loaded by its file name
// relative to it. If the font is not there, main ends with status 1 in either mode.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu";
constexpr Color kInk = Color::FromRgb(0x33405a);

// Filled by position in the braces below: anchor min, anchor max, pivot, position, size. The
// fields share one type, so reordering them would still compile and move the whole screen. Where
// the anchors coincide, the size is the size itself; where they differ, it is added to the
// stretched span. A size of -60 between anchors 0 and 1 in a parent 1000 wide gives 940.
struct RectArgs {
    Vector2 m_anchorMin{0.5f, 0.5f}, m_anchorMax{0.5f, 0.5f}, m_pivot{0.5f, 0.5f}, m_position{},
        m_size{100, 100};
};

// Creates the object in the parent's own World and below the parent's transform. Later siblings
// are drawn over earlier ones, so the order of these calls in BuildScreen decides what covers
// what.
RectTransform* Rect(const char* name, GameObject& parent, const RectArgs& a) {
    GameObject* go = parent.GetWorld()->CreateGameObject(name, &parent.GetTransform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(a.m_anchorMin, a.m_anchorMax);
    rt->SetPivot(a.m_pivot);
    rt->SetAnchoredPosition(a.m_position);
    rt->SetSizeDelta(a.m_size);
    return rt;
}

UiImage* Panel(const char* name, GameObject& parent, const RectArgs& a, Color color, float radius) {
    auto* image = Rect(name, parent, a)->GetGameObject().AddComponent<UiImage>();
    image->SetColor(color);
    image->SetCornerRadius(radius);
    return image;
}

Text* Label(GameObject& parent, const std::shared_ptr<const Font>& font, const std::string& text, float size,
            Color color, TextAnchor alignment = TextAnchor::MiddleCenter) {
    // Stretched over the whole parent, 40 narrower, which leaves 20 units free on the left and
    // right, and raised by 4. On a button 760 wide the text has 720.
    auto* t = Rect("label", parent, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 4}, {-40, 0}})
                  ->GetGameObject()
                  .AddComponent<Text>();
    t->SetFont(font);
    t->SetText(text);
    t->SetFontSize(size);
    t->SetColor(color);
    t->SetAlignment(alignment);
    // The text lies on top of its parent's graphic. Leaving it out of hit testing makes the
    // graphic below the hit, which is the object that carries the Button or InputField.
    t->SetRaycastTarget(false);
    return t;
}

// The measures follow from the height: the corner radius is half of it, which gives round ends, or
// a full circle for the square gear, and the text takes 0.42 of it. A height of 110 gives a radius
// of 55 and a font size of 46.2. The label must stay the first child of the face, because
// BuildScreen finds Play's text with GetChild(0).
Button* GameButton(GameObject& parent, const std::shared_ptr<const Font>& font, const RectArgs& a,
                   Color color, Color shade, const std::string& text) {
    UiImage* face = Panel("button", parent, a, color, a.m_size.y / 2);
    face->SetShadowColor(shade);
    face->SetShadowOffset({0, -12});
    face->SetOutlineColor(Color(1, 1, 1, 0.9f));
    face->SetOutlineWidth(6);
    Text* label = Label(face->GetGameObject(), font, text, a.m_size.y * 0.42f, Color::White());
    label->SetOutlineColor(shade);
    label->SetOutlineWidth(4);
    return face->GetGameObject().AddComponent<Button>();
}

/// Runs the demo's moving parts: the timer and the popup's fade.
class DemoDriver final : public Component {
    LOO_COMPONENT(DemoDriver, Component)
public:
    UiImage* m_timer = nullptr;
    CanvasGroup* m_popup = nullptr;
    float m_popupTarget = 0;

    void Update() override {
        // The fraction runs from 1 down to 0 in ten seconds and then jumps back to full. At 12.5
        // seconds the remainder is 2.5, so the fill is 0.75. Unscaled time keeps it running
        // whatever the game's time scale is.
        if (m_timer)
            m_timer->SetFillAmount(1.0f - std::fmod(static_cast<float>(Time::UnscaledTime()), 10.0f) / 10.0f);
        if (m_popup) {
            const float alpha = m_popup->GetAlpha();
            // Covers a share of the remaining way per frame, so the fade starts fast and slows
            // down. At 60 frames per second the share is 0.2: opening goes 0, 0.2, 0.36, 0.488.
            // The cap at 1 matters on slow frames: 0.1 seconds would give 1.2 and overshoot the
            // target.
            m_popup->SetAlpha(alpha +
                              (m_popupTarget - alpha) * std::min(1.0f, Time::UnscaledDeltaTime() * 12));
            m_popup->GetTransform().SetLocalScale(Vector3::One() * (0.85f + 0.15f * m_popup->GetAlpha()));
            // Follows the target and not the alpha. Once Close is pressed the fading popup lets
            // the pointer through, so the home screen can be used at once. Without this the
            // popup's full-screen dim would cover the home screen even at alpha 0.
            m_popup->SetBlocksRaycasts(m_popupTarget > 0);
            m_popup->SetInteractable(m_popupTarget > 0);
        }
    }
};

void BuildScreen(World& world, const std::shared_ptr<const Font>& font) {
    // ---- the home screen
    GameObject* home = world.CreateGameObject("Home");
    home->AddComponent<Canvas>();
    auto* driver = home->AddComponent<DemoDriver>();
    Panel("sky", *home, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}}, Color::FromRgb(0x6ec8ff), 0);

    // Anchored to the top edge and hung from its own top: 30 below the edge, 30 free on both
    // sides, 140 high.
    UiImage* bar = Panel("top bar", *home, {{0, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {-60, 140}},
                         Color::FromRgb(0x2b6fd6), 50);
    bar->SetShadowColor(Color::FromRgb(0x1d4c99));
    Label(bar->GetGameObject(), font, "Loo Line", 64, Color::White());
    Button* gear =
        GameButton(bar->GetGameObject(), font, {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-16, 0}, {110, 110}},
                   Color::FromRgb(0xffb13d), Color::FromRgb(0xc77c12), "⚙");

    UiImage* timerBack = Panel("timer", *home, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {-300, -220}, {150, 150}},
                               Color::FromRgb(0xe6f4ff), 75);
    // Inset by 10 on each side of the 150 disc, so it is 130 across, and its radius of 65 makes it
    // a circle too.
    UiImage* timer = Panel("fill", timerBack->GetGameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-20, -20}},
                           Color::FromRgb(0xff6b5a), 65);
    timer->SetImageType(ImageType::Filled);
    timer->SetFillMethod(FillMethod::Radial360);
    driver->m_timer = timer;

    UiImage* field =
        Panel("name", *home, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {80, -220}, {600, 120}}, Color::White(), 30);
    field->SetOutlineColor(Color::FromRgb(0x9ab8d0));
    field->SetOutlineWidth(5);
    auto* input = field->GetGameObject().AddComponent<InputField>();
    // The typed text and the placeholder are two labels with the same rectangle and alignment, so
    // the name appears just where the hint stood.
    input->SetTextComponent(Label(field->GetGameObject(), font, "", 48, kInk, TextAnchor::MiddleLeft));
    input->SetPlaceholder(Label(field->GetGameObject(), font, "Your name", 48, Color::FromRgb(0xa0aab8),
                                TextAnchor::MiddleLeft));
    input->SetCharacterLimit(14);

    // a list of levels
    UiImage* list = Panel("levels", *home, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {860, 900}},
                          Color::FromRgb(0xfff6e4), 40);
    list->SetOutlineColor(Color::FromRgb(0xf0b44c));
    list->SetOutlineWidth(8);
    // the viewport sits inside the panel's border, so rows scrolling out never cover it
    RectTransform* viewport =
        Rect("viewport", list->GetGameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-28, -28}});
    // Hangs from the viewport's top edge. The height is 20 rows of 130 (110 for the button, 20 for
    // the gap) plus 10 above the first, 2610 in total. The last row ends at 2590, which leaves 20
    // below it. The 20 must match the loop's count, or rows become unreachable or empty space
    // scrolls in.
    RectTransform* content =
        Rect("content", viewport->GetGameObject(), {{0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 20 * 130 + 10}});
    // Sits on the panel above the rows, so it finds the drag even when the press lands on a level
    // button. Past the drag threshold the button loses its press and gets no click, so scrolling
    // does not choose a level.
    auto* scroll = list->GetGameObject().AddComponent<ScrollRect>();
    scroll->SetViewport(viewport);
    scroll->SetContent(content);
    for (int i = 0; i < 20; ++i) {
        const bool done = i < 7;
        Button* level = GameButton(
            content->GetGameObject(), font,
            {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -10.0f - 130.0f * static_cast<float>(i)}, {760, 110}},
            done ? Color::FromRgb(0x4cc94f) : Color::FromRgb(0xb7c2cc),
            done ? Color::FromRgb(0x2f8f33) : Color::FromRgb(0x7d8791), "Level " + std::to_string(i + 1));
        // One more than the finished ones: levels 1 to 7 are green, level 8 is grey but can be
        // pressed, and 9 to 20 are grey and cannot.
        level->SetInteractable(i <= 7);
        const int number = i + 1;
        // The number is captured by value, because the loop's variables are gone by the time a
        // click arrives.
        level->Clicked().Add([number] { Log::Info("ui_demo: level ", number, " chosen"); });
    }

    Button* play = GameButton(*home, font, {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 120}, {520, 170}},
                              Color::FromRgb(0x4cc94f), Color::FromRgb(0x2f8f33), "Play");
    Text* playLabel = play->GetGameObject().GetTransform().GetChild(0)->GetComponent<Text>();
    // The count lives as long as the handler that shares it, which outlasts this function. It is
    // raised before it is shown, so the first tap reads "Play x1".
    auto taps = std::make_shared<int>(0);
    play->Clicked().Add([taps, playLabel] { playLabel->SetText("Play x" + std::to_string(++*taps)); });

    // ---- the settings popup, above the screen, hidden until the gear is pressed
    GameObject* popupRoot = world.CreateGameObject("Settings");
    popupRoot->AddComponent<Canvas>()->SetSortingOrder(10);
    auto* group = popupRoot->AddComponent<CanvasGroup>();
    // Starts where m_popupTarget of 0 wants it, so the popup does not flash up and fade out at the
    // start.
    group->SetAlpha(0);
    driver->m_popup = group;
    // Fills the canvas behind the card. It darkens the home screen and, while the popup is open,
    // takes the presses that miss the card.
    UiImage* dim = Panel("dim", *popupRoot, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}}, Color(0, 0, 0, 0.5f), 0);
    (void)dim;
    UiImage* card = Panel("card", *popupRoot, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {800, 700}},
                          Color::FromRgb(0xfff6e4), 60);
    card->SetShadowColor(Color(0, 0, 0, 0.3f));
    card->SetShadowOffset({0, -16});
    // Its centre is pinned to the middle of the card's top edge, so 70 of its 140 units stick out
    // above the card.
    UiImage* ribbon =
        Panel("ribbon", card->GetGameObject(), {{0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {}, {640, 140}},
              Color::FromRgb(0xff8a3d), 40);
    ribbon->SetShadowColor(Color::FromRgb(0xc75a1c));
    Text* title = Label(ribbon->GetGameObject(), font, "Settings", 70, Color::White());
    title->SetOutlineColor(Color::FromRgb(0x9c3d0a));
    title->SetOutlineWidth(5);

    UiImage* box =
        Panel("sound", card->GetGameObject(),
              {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-200, 60}, {120, 120}}, Color::White(), 26);
    box->SetOutlineColor(Color::FromRgb(0xb9a27c));
    box->SetOutlineWidth(6);
    UiImage* check = Panel("check", box->GetGameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-40, -40}},
                           Color::FromRgb(0x2f9e44), 14);
    auto* toggle = box->GetGameObject().AddComponent<Toggle>();
    toggle->SetGraphic(check);
    // Set before the handler below is added, so the starting value is not logged as a change.
    toggle->SetIsOn(true);
    toggle->ValueChanged().Add([](bool on) { Log::Info("ui_demo: sound ", on ? "on" : "off"); });
    // Pivoted on its left edge at x -110. The box spans -260 to -140, so this rectangle starts 30
    // to the right of it, and the label's own margin adds 20 more.
    RectTransform* soundText = Rect("sound text", card->GetGameObject(),
                                    {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {-110, 60}, {400, 120}});
    Label(soundText->GetGameObject(), font, "Sound", 56, kInk, TextAnchor::MiddleLeft);

    Button* close =
        GameButton(card->GetGameObject(), font, {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 70}, {420, 140}},
                   Color::FromRgb(0xff6b5a), Color::FromRgb(0xc23c30), "Close");
    close->Clicked().Add([driver] { driver->m_popupTarget = 0; });
    gear->Clicked().Add([driver] { driver->m_popupTarget = 1; });
}

// On false, `w` may already be overwritten: "12x" stores 12 and then fails. The caller must not go
// on with the values, and main ends there.
bool ParseSize(const std::string& text, int& w, int& h) {
    return std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string png;
    int width = 540, height = 960;
    std::vector<std::string> windowArgs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--png" && i + 1 < args.size()) {
            png = args[++i];
        } else if (args[i] == "--size" && i + 1 < args.size()) {
            if (!ParseSize(args[++i], width, height)) {
                // The index was already advanced in the call above, so this prints the rejected
                // value and not "--size".
                std::fprintf(stderr, "ui_demo: --size wants WxH, not %s\n", args[i].c_str());
                return 2;
            }
        } else {
            windowArgs.push_back(args[i]);
        }
    }

    // Comes before the store is asked for a Font. The font is loaded ahead of both modes, since
    // BuildScreen needs it either way.
    RegisterUiAssets();
    AssetStore fonts{std::filesystem::path(kFontFolder)};
    auto font = fonts.LoadAsset<Font>("DejaVuSans.ttf");
    if (!font.Ok()) {
        std::fprintf(stderr, "ui_demo: %s\n", font.ErrorText().c_str());
        return 1;
    }

    if (!png.empty()) {
        World world;
        Screen::SetSize(width, height);
        BuildScreen(world, font.Value());
        // The frames let DemoDriver::Update set the timer and the popup's state before the picture
        // is taken. Nobody presses the gear here, so the popup stays at alpha 0 and the PNG shows
        // the home screen.
        world.StepFrames(2);
        if (const Status written = RenderSceneToPng(world, png, width, height); !written) {
            std::fprintf(stderr, "ui_demo: %s\n", written.ErrorText().c_str());
            return 1;
        }
        return 0;
    }

    WindowAppOptions options;
    std::vector<std::string> rest;
    const Status parsed = ParseWindowAppArgs(windowArgs, options, rest);
    // Both cases end with status 2, like a bad --size, while a missing font, a failed write or a
    // window that does not open give 1. The parse error is looked at first, so `rest` is read only
    // after a successful parse.
    if (!parsed || !rest.empty()) {
        std::fprintf(stderr, "ui_demo: %s\n",
                     !parsed ? parsed.ErrorText().c_str() : ("unknown argument " + rest.front()).c_str());
        return 2;
    }
    WindowApp app(options);
    if (const Status opened = app.Open(); !opened) {
        std::fprintf(stderr, "ui_demo: %s\n", opened.ErrorText().c_str());
        return 1;
    }
    BuildScreen(app.GetWorld(), font.Value());
    return app.Run();
}
