// Result<T>: the value of a parse step or the SyntaxError that ended it.
#pragma once

#include <utility>
#include <variant>

#include "syntax/syntax_error.h"

namespace qv {

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(SyntaxError error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }

    const SyntaxError& error() const { return std::get<1>(v_); }
    SyntaxError&& take_error() && { return std::get<1>(std::move(v_)); }

private:
    std::variant<T, SyntaxError> v_;
};

// A parse step that yields nothing but success or an error.
using Status = Result<std::monostate>;
inline Status ok_status() { return Status(std::monostate{}); }

}  // namespace qv

#define QV_CONCAT_INNER(a, b) a##b
#define QV_CONCAT(a, b) QV_CONCAT_INNER(a, b)

// Evaluates a Result-returning expression; on error returns the error from
// the enclosing function (whose result type is any Result<U>).
#define QV_TRY(expr)                                                   \
    do {                                                               \
        auto qv_try_result_ = (expr);                                  \
        if (!qv_try_result_.ok()) return std::move(qv_try_result_).take_error(); \
    } while (0)

// `QV_TRY_ASSIGN(auto x, parse_x(input));` declares or assigns `x` from the
// value, or returns the error.
#define QV_TRY_ASSIGN(lhs, expr) QV_TRY_ASSIGN_IMPL(QV_CONCAT(qv_try_r_, __LINE__), lhs, expr)
#define QV_TRY_ASSIGN_IMPL(tmp, lhs, expr)                     \
    auto tmp = (expr);                                         \
    if (!tmp.ok()) return std::move(tmp).take_error();         \
    lhs = std::move(tmp).value()
