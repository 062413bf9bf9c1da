// Errors as values. Every fallible operation of the program returns either a
// value or one display text; that text is what the page finally sees.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace selvane {

struct Error {
    Error() = default;
    explicit Error(std::string t) : text(std::move(t)) {}
    std::string text;
    // The engine's verdict, by its result code, that a file it read is
    // damaged or is no database at all (SQLITE_CORRUPT, SQLITE_NOTADB).
    // Which file: the connection that met it knows (Db::met_damage).
    bool damage = false;
    // The engine's answer that another connection holds the file's lock.
    bool busy = false;
    // The engine's refusal to write a file it can use only for reading
    // (SQLITE_READONLY); its text is then kUnwritableBooks.
    bool read_only = false;
};

inline Error fail(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    template <class U,
              class = std::enable_if_t<!std::is_same_v<std::decay_t<U>, T> && !std::is_same_v<std::decay_t<U>, Error> &&
                                       std::is_constructible_v<T, U&&>>>
    Result(U&& u) : v_(std::in_place_index<0>, T(std::forward<U>(u))) {}
    Result(Error e) : v_(std::in_place_index<1>, std::move(e)) {}

    template <class U, class = std::enable_if_t<!std::is_same_v<U, T> && std::is_constructible_v<T, U&&>>>
    Result(Result<U>&& o) : v_(std::in_place_index<1>, Error{}) {
        if (o.ok()) v_.template emplace<0>(T(std::move(o).value()));
        else v_.template emplace<1>(o.error());
    }

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }

    const Error& error() const { return std::get<1>(v_); }
    const std::string& text() const { return error().text; }

private:
    std::variant<T, Error> v_;
};

// Result<void>: success or an error text.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error e) : err_(std::move(e)), failed_(true) {}
    static Status Ok() { return Status(); }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return err_; }
    const std::string& text() const { return err_.text; }

private:
    Error err_;
    bool failed_ = false;
};

}  // namespace selvane

// Unwrap a Result or return its error from the enclosing function.
#define TRY(expr)                                                  \
    ({                                                             \
        auto&& try_r_ = (expr);                                    \
        if (!try_r_.ok()) return ::selvane::Error{try_r_.error()}; \
        std::move(try_r_).value();                                 \
    })

// Return the error of a Status from the enclosing function.
#define TRY_S(expr)                                                \
    do {                                                           \
        auto&& try_s_ = (expr);                                    \
        if (!try_s_.ok()) return ::selvane::Error{try_s_.error()}; \
    } while (0)
