/*
 * Keeps a single process-wide hook in a function-local static, which Install replaces, Remove
 * empties and Ask calls.
 */
#include "menuimage/vcl/TResponder.h"

#include <utility>

namespace vcl {
namespace {

TResponder::THook& Hook() {
  static TResponder::THook hook;
  return hook;
}

}  // namespace

void TResponder::Install(THook hook) { Hook() = std::move(hook); }

void TResponder::Remove() { Hook() = nullptr; }

bool TResponder::Installed() { return static_cast<bool>(Hook()); }

TModalAnswer TResponder::Ask(const TModalRequest& request) {
  // Without a hook this is the default answer, mrCancel.
  if (!Hook()) return {};
  return Hook()(request);
}

}  // namespace vcl
