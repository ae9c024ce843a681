// The outcome of a step that can fail: its value, or what went wrong, a
// description by default. Success reads as true, so `if (!moved) return ...;`
// says what it means.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace common {

// What went wrong, worded for a log line (for a file: "path: reason").
struct Failure {
    std::string description;
};

template <typename T, typename E = Failure> class [[nodiscard]] Result {
public:
    Result(T value) : outcome_(std::in_place_index<0>, std::move(value)) {}
    Result(E failure) : outcome_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return outcome_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value of a result that is ok().
    T &value() & { return std::get<0>(outcome_); }
    const T &value() const & { return std::get<0>(outcome_); }
    T &&value() && { return std::get<0>(std::move(outcome_)); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }

    // The failure of a result that is not ok().
    const E &failure() const { return std::get<1>(outcome_); }

private:
    std::variant<T, E> outcome_;
};

// Done, or failed.
template <typename E> class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }

    // The failure of a result that is not ok().
    const E &failure() const { return failure_.value(); }

private:
    std::optional<E> failure_;
};

} // namespace common
