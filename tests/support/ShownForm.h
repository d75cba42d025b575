#pragma once
// A form shown as the user gets it, for tests that look at a form or drive it through its controls:
// its show handler run, placed, modal, activated, its first focus set, pending events processed.

#include "forms/Forms.h"

namespace testsupport {

// Shows the form and fails the running test when it is not shown and active. The form stays open
// until it is closed, hidden or destroyed.
void ShowForm(forms::Form& form);

} // namespace testsupport
