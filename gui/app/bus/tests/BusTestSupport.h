#pragma once

// Helpers of the bus's tests: the offscreen application, waiting on its
// event loop, readable texts in failures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <ostream>

#include "QtTestLoop.h"
#include "quarv/QMsgMonitor.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace quarv::bustest {

inline QApplication* EnsureApp() { return palvotest::EnsureQtApp(); }
using palvotest::ProcessUntil;

}  // namespace quarv::bustest
