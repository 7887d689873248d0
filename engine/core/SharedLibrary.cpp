#include "engine/core/SharedLibrary.hpp"

#include <dlfcn.h>

namespace eng {

namespace {
std::string LoaderError() {
    const char* reason = dlerror();
    return reason ? reason : "no reason given";
}
} // namespace

Result<SharedLibrary> SharedLibrary::Open(const std::string& soname) {
    if (soname.empty() || soname.find('/') != std::string::npos)
        // a path would bypass the system's library folders and so the package that provides the library
        return Fail("\"" + soname +
                    "\" is not a library name (a versioned name such as libz.so.1, no folder)");
    dlerror();
    void* raw = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!raw)
        return Fail("cannot load " + soname + ": " + LoaderError());
    return SharedLibrary(soname, std::shared_ptr<void>(raw, [](void* handle) { dlclose(handle); }));
}

Result<void*> SharedLibrary::Address(const char* name) const {
    dlerror();
    void* address = dlsym(m_handle.get(), name);
    // a symbol may legitimately be null; only dlerror() tells a lookup that failed
    if (const char* reason = dlerror())
        return Fail(m_name + " has no " + name + ": " + reason);
    return address;
}

} // namespace eng
