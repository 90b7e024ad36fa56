// Puts back, when it goes out of scope, what a test changed for its own
// run: a global, a static or a hook has its earlier value again also when
// an ASSERT ends the test early or the program repeats its tests.
//   const PutBack view = SetForScope(g_MapView, &mine);  // &mine until the end
//   const PutBack list = KeepValue(g_NewGameList);        // changed freely
//   const PutBack hook([] { SetHook(nullptr); });          // any undoing
#pragma once

#include <functional>
#include <utility>

class PutBack {
public:
    explicit PutBack(std::function<void()> undo) : m_undo(std::move(undo)) {}
    ~PutBack()
    {
        if (m_undo)
            m_undo();
    }
    PutBack(const PutBack&) = delete;
    PutBack& operator=(const PutBack&) = delete;

private:
    std::function<void()> m_undo;
};

// Keeps the value `target` has now and puts it back at the end of the scope.
template <class T>
[[nodiscard]] PutBack KeepValue(T& target)
{
    return PutBack([&target, saved = target] { target = saved; });
}

// Sets `target` to `value` until the end of the scope.
template <class T, class U>
[[nodiscard]] PutBack SetForScope(T& target, U&& value)
{
    T saved = target;
    target = std::forward<U>(value);
    return PutBack([&target, saved = std::move(saved)] { target = saved; });
}
