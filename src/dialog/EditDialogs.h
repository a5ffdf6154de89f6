#pragma once
// The dialogs the edit service asks through its hooks, bound at start-up.
#include "edit/EditService.h"

namespace Dialog {

void bindEditDialogs(Edit::EditService::Hooks& hooks);

} // namespace Dialog
