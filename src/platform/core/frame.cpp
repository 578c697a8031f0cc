/*
 * Tells whether an object is due for destruction by searching the pending list for it, then for
 * each parent.
 */
#include "platform/core/frame.hpp"

#include <algorithm>

#include "platform/core/object.hpp"

namespace snack {

bool Frame::destroyPending(const GameObject& obj) const {
  for (const GameObject* o = &obj; o; o = o->transform().parent())
    if (std::find(pendingDestroy_.begin(), pendingDestroy_.end(), o) != pendingDestroy_.end()) return true;
  return false;
}

}  // namespace snack
