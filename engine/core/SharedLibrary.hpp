#pragma once
// A system library opened when a service first needs it, not when the process starts.
//
//     static eng::Result<eng::SharedLibrary> curl = eng::SharedLibrary::Open("libcurl.so.4");
//     if (!curl) return curl.AsFailure();
//     auto init = curl->Symbol<CURLcode (*)(long)>("curl_global_init");
//
// Why: every library an executable names is mapped, relocated and initialised before main(), together with
// everything it names in turn. The HTTP client, the sound mixer and the image codecs bring some sixty more
// libraries between them, and a headless run or a --help uses none of them: opened here, they cost only
// the run that calls them.
//
// Contract:
// - Open takes the library's versioned file name (its soname, "libcurl.so.4"), so the one ABI the headers
//   were compiled against is the one found; a missing library or one that cannot be loaded is a failure
//   naming the file and the loader's reason, never a crash.
// - Symbols are bound at once (RTLD_NOW) and kept private to this handle (RTLD_LOCAL): a missing symbol is
//   reported by Symbol, not by a later call.
// - The library stays loaded while any copy of the handle lives. A service whose workers may call into it
//   up to the process's end keeps its handle in a static that is never destroyed, so no static destructor
//   unloads code a worker is still running.
// Thread-safe: the system loader serialises opens; a handle may be shared once opened.

#include "engine/core/Result.hpp"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace eng {

class SharedLibrary {
public:
    [[nodiscard]] static Result<SharedLibrary> Open(const std::string& soname);

    /// The address of a function or object of the library, as T (a function pointer type).
    template <class T> [[nodiscard]] Result<T> Symbol(const char* name) const {
        Result<void*> address = Address(name);
        if (!address)
            return address.AsFailure();
        // the loader hands functions back as void*; POSIX guarantees the round trip
        return reinterpret_cast<T>(*address);
    }

    const std::string& Name() const { return m_name; }

    /// Binds a table of functions, collecting every missing name so that one error lists them all:
    ///     SharedLibrary::Binder bind(library);
    ///     bind(api.init, "lib_init");
    ///     if (Status bound = bind.Finish(); !bound) return bound.AsFailure();
    class Binder {
    public:
        explicit Binder(const SharedLibrary& library) : m_library(library) {}
        template <class T> void operator()(T& function, const char* name) {
            Result<T> symbol = m_library.Symbol<T>(name);
            if (symbol)
                function = *symbol;
            else
                m_missing.push_back(symbol.ErrorText());
        }
        [[nodiscard]] Status Finish() const {
            return m_missing.empty() ? Success() : Fail(JoinErrors(m_missing));
        }

    private:
        const SharedLibrary& m_library;
        std::vector<std::string> m_missing;
    };

private:
    SharedLibrary(std::string name, std::shared_ptr<void> handle)
        : m_name(std::move(name)), m_handle(std::move(handle)) {}
    [[nodiscard]] Result<void*> Address(const char* name) const;

    std::string m_name;
    std::shared_ptr<void> m_handle;
};

} // namespace eng
