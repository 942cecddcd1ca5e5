#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <utility>

namespace ui {

namespace detail {
void reportEscaped(const char* work, std::exception_ptr error);
} // namespace detail

// Starts work that nobody awaits (a click, a timer, a screen's first load) and lets it run to its
// end. QCoro keeps an exception that escapes a task until the task is awaited; without an awaiter
// it would vanish without a word. Here it is written to stderr with the name of the work, the
// error's type and its text (error texts of this program never carry a phrase or a key).
// Screens check that they are still shown after every suspension, so the work may outlive them.
template <typename T> void detach(QCoro::Task<T>&& task, const char* work = "a background task") {
    [](QCoro::Task<T> running, const char* name) -> QCoro::Task<void> {
        try {
            co_await running;
        } catch (...) {
            detail::reportEscaped(name, std::current_exception());
        }
    }(std::move(task), work);
}

} // namespace ui
