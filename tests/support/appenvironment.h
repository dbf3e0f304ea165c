// The application a GUI test runs in: a QApplication without a display, settings in a
// private temporary folder, a data folder of its own, and DejaVu Sans as the fixed
// application font, since widget geometry follows font metrics. Link `tqp_app_test`.
#pragma once

#include <QString>
#include <QVariant>

namespace apptest {

// The data folder of the test program (empty until the test makes theme files).
QString dataRoot();
// The data folder of the build, holding the shipped themes.
QString shippedDataRoot();
// A setting by key for one test; `resetSettings` restores every default.
void setSetting(int key, const QVariant &value);
void resetSettings();

} // namespace apptest
