// Result<T>: a value, or the Status that explains why there is none.
#pragma once

#include <optional>
#include <utility>

#include "platform/status.h"

namespace orvek::platform {

// Holds either a value or a failing Status, and ok() looks only at whether the value is there. A
// success leaves the status default-constructed; a failure built from an ok status is turned into
// an error, so a missing value comes with a failing status.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Status failure) : m_status(std::move(failure))
    {
        if (m_status.ok())
            m_status = Status::error("resultado sem valor");
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // The accessors don't check: reading the value of a failed Result is undefined behaviour.
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T& operator*() const& { return *m_value; }
    const T* operator->() const { return &*m_value; }
    const Status& status() const { return m_status; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

private:
    std::optional<T> m_value;
    Status m_status;
};

} // namespace orvek::platform
