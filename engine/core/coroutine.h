// The coroutine support routines are built on. The browser build's libc++
// still ships it under its draft name only: the few names routines use are
// brought into std from there, so the code reads the same in both builds.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>

namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
