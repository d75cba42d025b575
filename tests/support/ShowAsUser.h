#pragma once
// A form in a test as the user gets it: shown, active, its first focus taken and the events that
// follow processed, so that what the test asserts is what a user meets.

class QWidget;

namespace testsupport {

void ShowAsUser(QWidget& form);

} // namespace testsupport
