#pragma once
// The public header of the UI module: canvases, rectangles, images, text, buttons, toggles, scroll lists,
// input fields, and the pointer's hit testing and delivery.
//
// A UI object is a GameObject with a RectTransform below a GameObject with a Canvas; its widgets are
// components beside the RectTransform. Everything but drawing works headless (no renderer attached): layout,
// hit testing, clicks, scrolling, typing and text measuring.

#include "engine/ui/Canvas.hpp"
#include "engine/ui/Font.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiInput.hpp"

namespace eng {
/// Registers the UI component types (Canvas, CanvasGroup, RectMask, RectTransform, UiImage, Text, Button,
/// Toggle, ScrollRect, InputField) for templates.
void RegisterUiTypes();
/// Registers the asset kind "font" (Font): TrueType files named by their content path with extension.
void RegisterUiAssets();
} // namespace eng
