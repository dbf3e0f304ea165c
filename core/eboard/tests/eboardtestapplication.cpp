// The board tests run with one core application, named as the program is.
#include "applicationenvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] testing::Environment *const boardTestApplication
    = testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QCoreApplication>("eboard_tests", [] {
          QCoreApplication::setOrganizationName(QStringLiteral("QuillonProTests"));
          QCoreApplication::setApplicationName(QStringLiteral("QuillonPro"));
      }));

} // namespace
