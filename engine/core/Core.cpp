/*
 * Makes Transform and Camera known through one RegisterType call per type.
 */
#include "engine/core/Core.hpp"

namespace eng {
void RegisterCoreTypes() {
    RegisterType<Transform>();
    RegisterType<Camera>();
}
} // namespace eng
