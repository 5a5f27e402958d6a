#pragma once

// The change signal of a value object that is not a QObject itself (the
// drawing objects kept in object XML): the object holds one and emits
// Changed after a property changed; any number of receivers connect to it,
// and a receiver's connections end when it is destroyed.

#include <QObject>

namespace quarv {

class TChangeNotifier : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 Q_SIGNALS:
  void Changed();
};

}  // namespace quarv
