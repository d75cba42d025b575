#include "support/ShownForm.h"

#include <QApplication>
#include <QWindow>
#include <gtest/gtest.h>

namespace testsupport {

void ShowForm(forms::Form& form)
{
    form.ShowOpen();
    EXPECT_TRUE(form.isVisible()) << "form " << form.objectName().toStdString() << " is not shown";
    EXPECT_TRUE(form.isActiveWindow()) << "form " << form.objectName().toStdString() << " is not active";
    EXPECT_TRUE(form.windowHandle() && form.windowHandle()->isExposed())
        << "form " << form.objectName().toStdString() << " is not on the screen";
}

} // namespace testsupport
