// The browser build's <coroutine>: emscripten 3.1.6 (clang 14, its libc++) has the C++20
// coroutine machinery only under std::experimental, where clang 14 also looks for it. These
// names let the game's coroutine code compile there unchanged. Only the web build's include
// path has this folder.
#pragma once
#include <experimental/coroutine>

namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::noop_coroutine_promise;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
