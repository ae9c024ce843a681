// The outcome of a step that can fail: its value, or a description of what
// went wrong. Success reads as true, so `if (!moved) return ...;` says what
// it means.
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

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : outcome_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : outcome_(std::in_place_index<1>, std::move(failure)) {}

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
    const Failure &failure() const { return std::get<1>(outcome_); }

private:
    std::variant<T, Failure> outcome_;
};

// Done, or failed.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }

    // The failure of a result that is not ok().
    const Failure &failure() const { return failure_.value(); }

private:
    std::optional<Failure> failure_;
};

} // namespace common
