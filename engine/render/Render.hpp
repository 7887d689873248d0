#pragma once
// The public header of the rendering module: the backends (window, software surface, null), the renderer
// components (sprites, lines) and the World's RenderSystem. Vector shapes and their tessellation come from
// Shape.hpp and Geometry.hpp.

#include "engine/render/Geometry.hpp"
#include "engine/render/LineRenderer.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/RendererComponent.hpp"
#include "engine/render/SdlRenderer.hpp"
#include "engine/render/Shape.hpp"
#include "engine/render/SpriteRenderer.hpp"
