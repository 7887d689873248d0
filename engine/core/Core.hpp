#pragma once
// The public header of the runtime's core: objects, components, the World and its frame, time, input,
// events, routines, the camera and scene loading.

#include "engine/core/Camera.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Input.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Reflect.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/SceneManager.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/World.hpp"

namespace eng {
/// Registers the core's component types (Transform, Camera) for templates.
void RegisterCoreTypes();
} // namespace eng
