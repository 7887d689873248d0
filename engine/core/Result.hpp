#pragma once
// The one "value or errors" type of the project. Everything that reads outside data (a template, a
// bundle, a stored value, a remote document, a script, a sound file) returns a Result, and the caller
// must look at it:
// - a Result holds either a value or at least one error, never both and never neither;
// - each error is one line that names its place ("content/levels/level-03.json: /objects/2: ...");
// - ErrorText() is the errors joined by newlines, ready for the log or the terminal;
// - reading Value() of a failed Result is a programmer error (asserted), never undefined behaviour.
// Result<void> (alias Status) carries no value: success, or the errors.

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace eng {

/// The errors of a failed operation, to return as any Result: `return eng::Fail("bad")`.
struct [[nodiscard]] Failure {
    std::vector<std::string> m_errors;
};

/// One error.
inline Failure Fail(std::string error) {
    return Failure{{std::move(error)}};
}
/// Several errors, in the order found. An empty list still fails, with a generic line, so that a
/// failure can never read as success.
inline Failure Fail(std::vector<std::string> errors) {
    if (errors.empty())
        errors.push_back("failed without a reason (a bug: please report it)");
    return Failure{std::move(errors)};
}

/// The errors joined one a line, without a final newline.
inline std::string JoinErrors(const std::vector<std::string>& errors) {
    std::string text;
    for (const std::string& e : errors) {
        if (!text.empty())
            text += '\n';
        text += e;
    }
    return text;
}

template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_errors(std::move(failure.m_errors)) {
        if (m_errors.empty())
            m_errors.push_back("failed without a reason (a bug: please report it)");
    }

    bool Ok() const { return m_value.has_value(); }
    explicit operator bool() const { return Ok(); }

    T& Value() & {
        assert(Ok() && "Value() of a failed Result");
        return *m_value;
    }
    const T& Value() const& {
        assert(Ok() && "Value() of a failed Result");
        return *m_value;
    }
    /// Moves the value out; the Result keeps a moved-from value.
    T TakeValue() {
        assert(Ok() && "TakeValue() of a failed Result");
        return std::move(*m_value);
    }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }

    /// Empty when Ok().
    const std::vector<std::string>& Errors() const { return m_errors; }
    std::vector<std::string> TakeErrors() { return std::move(m_errors); }
    std::string ErrorText() const { return JoinErrors(m_errors); }
    /// The errors again, to pass a failure up: `if (!r) return r.AsFailure();`
    Failure AsFailure() const { return Failure{m_errors}; }

private:
    std::optional<T> m_value;
    std::vector<std::string> m_errors;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : m_errors(std::move(failure.m_errors)) {
        if (m_errors.empty())
            m_errors.push_back("failed without a reason (a bug: please report it)");
    }

    bool Ok() const { return m_errors.empty(); }
    explicit operator bool() const { return Ok(); }
    const std::vector<std::string>& Errors() const { return m_errors; }
    std::vector<std::string> TakeErrors() { return std::move(m_errors); }
    std::string ErrorText() const { return JoinErrors(m_errors); }
    Failure AsFailure() const { return Failure{m_errors}; }

private:
    std::vector<std::string> m_errors;
};

using Status = Result<void>;

/// Success of a Status: `return eng::Success();`
inline Status Success() {
    return Status{};
}

} // namespace eng
