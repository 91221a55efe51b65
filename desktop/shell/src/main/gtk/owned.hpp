#pragma once

#include <memory>

#include <glib-object.h>

namespace nerio::shell::gtk {

// Owners for GLib handles: the unref happens in the destructor, never by hand.
template <auto Release>
struct Releaser {
  template <class T>
  void operator()(T* handle) const noexcept {
    Release(handle);
  }
};

template <class T>
using Owned = std::unique_ptr<T, Releaser<g_object_unref>>;

template <class T, auto Release>
using OwnedBoxed = std::unique_ptr<T, Releaser<Release>>;

// Takes over a reference the caller already holds (a "transfer full" return value).
template <class T>
Owned<T> adopt(T* object) noexcept {
  return Owned<T>(object);
}

// Takes a new reference, sinking a floating one (widgets created without a parent).
template <class T>
Owned<T> ref_sink(T* object) noexcept {
  return Owned<T>(static_cast<T*>(g_object_ref_sink(object)));
}

}  // namespace nerio::shell::gtk
