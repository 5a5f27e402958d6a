#pragma once

// Logging categories of the foundation. Warnings about bad outside input go
// here once per fault; the GUI routes Qt's messages into its own log.

#include <QLoggingCategory>

namespace quarv {

Q_DECLARE_LOGGING_CATEGORY(lcXml)
Q_DECLARE_LOGGING_CATEGORY(lcPersist)
Q_DECLARE_LOGGING_CATEGORY(lcLang)
Q_DECLARE_LOGGING_CATEGORY(lcSys)

}  // namespace quarv
