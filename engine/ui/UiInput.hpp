#pragma once
// The pointer on the UI: hit testing and the delivery of presses, clicks and drags.
//
// Every frame, in the Input phase (before any Update), the UiInputSystem finds the graphic under the pointer
// front to back: the canvas drawn last first (highest sorting order), and inside a canvas the graphic drawn
// last first. Only graphics with raycastTarget on count, inside the clip of any mask or scroll viewport
// above them, and not below a CanvasGroup that stops blocking raycasts. The first one found is the hit, and
// it hides everything under it: a full-screen transparent image keeps the pointer from the buttons below and
// from the game (which asks UiInput::PointerOverUi()).
//
// Delivery follows the hit's object and its parents:
// - the first active, enabled component that is an IPointerPressHandler gets OnPointerDown, OnPointerMove
//   while the pointer is held, OnPointerUp, then OnPointerClick (a click is a press and a release delivered
//   to the same handler; the handler may still refuse it, a Button does when the pointer left it far);
// - the first IDragHandler gets OnInitializeDrag at the press, and once the pointer has moved
//   kDragThresholdUnits canvas units from where it went down, OnBeginDrag, OnDrag for every move and
//   OnEndDrag at the release (the first OnDrag's delta covers the way from the press, so dragged content
//   stays under the finger). When the drag handler sits on another object than the press handler, the drag
//   takes over: the press handler gets OnPointerUp at once and no click (a button in a scrolled list).
// Pointer positions are viewport pixels, lower-left origin. Handlers may destroy or disable anything.

#include "engine/core/World.hpp"
#include "engine/ui/RectTransform.hpp"

#include <cstdint>
#include <vector>

namespace eng {

class Canvas;
class Graphic;
class InputField;

/// One pointer event. Transient: do not keep it past the call.
struct PointerEvent {
    /// Where the pointer is, and where it went down (viewport pixels).
    Vector2 m_position{};
    Vector2 m_pressPosition{};
    /// Movement since the previous event of this press.
    Vector2 m_delta{};
    /// Viewport pixels per canvas unit of the canvas that was pressed.
    float m_canvasScale = 1;
};

/// Presses and clicks. Implemented by components (Button, Toggle, InputField, game components).
class IPointerPressHandler {
public:
    virtual ~IPointerPressHandler() = default;
    virtual void OnPointerDown(const PointerEvent& /*event*/) {}
    /// The pointer moved while this handler holds the press.
    virtual void OnPointerMove(const PointerEvent& /*event*/) {}
    virtual void OnPointerUp(const PointerEvent& /*event*/) {}
    virtual void OnPointerClick(const PointerEvent& /*event*/) {}
};

/// Drags. Implemented by components (ScrollRect, game components).
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    /// The pointer went down on this handler (a scroll list stops gliding here).
    virtual void OnInitializeDrag(const PointerEvent& /*event*/) {}
    virtual void OnBeginDrag(const PointerEvent& /*event*/) {}
    virtual void OnDrag(const PointerEvent& /*event*/) {}
    virtual void OnEndDrag(const PointerEvent& /*event*/) {}
};

/// What lies under a point.
struct UiHit {
    Graphic* m_graphic = nullptr;
    UiLayout m_layout;
    explicit operator bool() const { return m_graphic != nullptr; }
};

class UiInputSystem final : public WorldSystem {
public:
    /// Movement in canvas units after which a held pointer drags.
    static constexpr float kDragThresholdUnits = 24;

    /// The topmost raycast target under a viewport pixel, as the canvases are laid out now.
    UiHit Raycast(Vector2 screen) const;
    /// The live, active and enabled canvases, in drawing order (the first drawn first).
    std::vector<Canvas*> CanvasesInDrawOrder() const;

    /// A blocking UI graphic lies under the pointer: checked at the start of a frame where the pointer went
    /// down, else at the first call of the frame (the walk of every canvas is made only when asked).
    bool PointerOverUi() const;
    /// The pointer went down this frame, over UI or not.
    bool PointerDownThisFrame() const { return m_downThisFrame; }
    /// The pointer went down this frame over a blocking UI graphic.
    bool PointerDownOverUi() const { return m_downThisFrame && m_pressOnUi; }
    /// The pointer is held and its press began over a blocking UI graphic.
    bool PressStartedOnUi() const { return m_pressOnUi; }
    bool IsDragging() const { return m_dragging; }

    /// The input field that takes the keyboard, or nullptr.
    InputField* GetFocused() const;
    /// Gives the keyboard to `field` (nullptr: to nobody); the field that had it ends its edit.
    void SetFocus(InputField* field);

    /// Adds a canvas to the drawing order, or moves it to the end of its sorting order; Canvas calls it.
    void RegisterCanvas(Canvas& canvas);

    void OnPhase(FramePhase phase) override;
    /// Before the game's own input systems.
    int Order() const override { return -100; }

private:
    struct Entry {
        Ref<Canvas> m_canvas;
        std::uint64_t m_sequence;
    };
    void ProcessPointer();
    PointerEvent MakeEvent(Vector2 position) const;

    std::vector<Entry> m_canvases;
    std::uint64_t m_nextSequence = 0;
    mutable bool m_pointerOverUi = false;
    /// The frame m_pointerOverUi was found for; -1 when not yet this frame.
    mutable std::int64_t m_overUiFrame = -1;
    bool m_downThisFrame = false;
    bool m_pressOnUi = false;
    bool m_dragging = false;
    bool m_eligibleForClick = false;
    Ref<Component> m_press;
    Ref<Component> m_drag;
    Vector2 m_pressPosition{};
    Vector2 m_lastPosition{};
    float m_pressScale = 1;
    Ref<InputField> m_focused;
};

/// The current World's UI pointer state, for game code: false everywhere when the World has no UI.
class UiInput {
public:
    /// A blocking UI graphic lies under the pointer now; world input should leave the pointer alone.
    static bool PointerOverUi();
    /// The pointer went down this frame, whether UI took it or not.
    static bool PointerDownThisFrameAnywhere();
    /// The pointer went down this frame over a blocking UI graphic.
    static bool PointerDownOverUi();
    /// The pointer is held and its press began on UI.
    static bool PressStartedOnUi();
    /// An input field has the keyboard (a window application starts text input while this holds).
    static bool WantsTextInput();
};

} // namespace eng
