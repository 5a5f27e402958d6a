#pragma once

// Helpers of the bus's tests: the offscreen application, waiting on its
// event loop, readable texts in failures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <ostream>

#include "QStringPrinter.h"
#include "QtTestLoop.h"
#include "quarv/QMsgMonitor.h"

namespace quarv::bustest {

inline QApplication* EnsureApp() { return palvotest::EnsureQtApp(); }
using palvotest::ProcessUntil;

}  // namespace quarv::bustest
