/*
 * Checks that a shared library opens by its versioned name and hands out a callable function, and
 * that a failure comes back as an error text. Open gives a Result holding the library, Symbol is
 * then asked of that library, and each Result is tested before its value or error is used.
 */
#include "engine/core/SharedLibrary.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace eng;

// zlib is on every machine that builds the game: the shots are written with it
TEST(SharedLibrary, OpensASystemLibraryByItsVersionedNameAndCallsIntoIt) {
    Result<SharedLibrary> zlib = SharedLibrary::Open("libz.so.1");
    ASSERT_TRUE(zlib) << zlib.ErrorText();
    Result<const char* (*)()> version = zlib->Symbol<const char* (*)()>("zlibVersion");
    ASSERT_TRUE(version) << version.ErrorText();
    // The Result is dereferenced to get the function pointer, which is then called. Comparing two
    // characters accepts "1.2" as well as "1.3".
    EXPECT_EQ(std::strncmp((*version)(), "1.", 2), 0) << (*version)();
}

TEST(SharedLibrary, SaysWhatIsMissingInsteadOfCrashing) {
    struct Case {
        const char* name;
        const char* library;
        // Null means Open itself must fail; otherwise Open must succeed and looking up this name
        // must fail.
        const char* symbol;
        const char* expected;
    };
    const Case cases[] = {
        {"a library that is not installed", "libloo-not-installed.so.9", nullptr,
         "cannot load libloo-not-installed.so.9"},
        // a path would load whatever file lies there instead of the packaged library
        {"a path", "/tmp/libz.so.1", nullptr, "is not a library name"},
        {"no name", "", nullptr, "is not a library name"},
        {"a function the library lacks", "libz.so.1", "loo_no_such_function",
         "libz.so.1 has no loo_no_such_function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<SharedLibrary> library = SharedLibrary::Open(c.library);
        std::string error;
        if (!c.symbol) {
            ASSERT_FALSE(library);
            error = library.ErrorText();
        } else {
            ASSERT_TRUE(library) << library.ErrorText();
            Result<void (*)()> symbol = library->Symbol<void (*)()>(c.symbol);
            ASSERT_FALSE(symbol);
            error = symbol.ErrorText();
        }
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}
