#pragma once

// A module's registrations on a FakeCore checked against a table, row by
// row in order: id, name, filters, the pool it runs on and the pool its
// handler declares.

#include <gtest/gtest.h>

#include <span>

#include "FakeCore.h"
#include "hubrix/BusHandler.h"
#include "hubrix/MessageIds.h"

namespace fundara_test {

struct RegistrationRow {
  int id;
  const char* name;  // null: a base class's, named there
  int filter = 0;
  int envelopeType = 0;
  int dataOperType = 0;
  int declaredPool = hubrix::pool::kCore;
};

inline void ExpectRegistrations(FakeCore& core, std::span<const RegistrationRow> expected) {
  const auto registrations = core.Registrations();
  ASSERT_EQ(registrations.size(), expected.size());
  for (std::size_t i = 0; i < registrations.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(registrations[i].msgId, expected[i].id);
    if (expected[i].name) EXPECT_EQ(registrations[i].name, expected[i].name);
    EXPECT_EQ(registrations[i].filter, expected[i].filter);
    EXPECT_EQ(registrations[i].envelopeType, expected[i].envelopeType);
    EXPECT_EQ(registrations[i].dataOperType, expected[i].dataOperType);
    EXPECT_EQ(registrations[i].poolIndex, hubrix::pool::kCore);
    // The pool a handler declares is checked by the core in test builds.
    EXPECT_EQ(registrations[i].handler.pool, expected[i].declaredPool);
  }
}

}  // namespace fundara_test
