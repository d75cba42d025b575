#include "support/ShowAsUser.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

void ShowAsUser(QWidget& form)
{
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form)) << form.objectName().toStdString();
    QCoreApplication::processEvents();
}

} // namespace testsupport
