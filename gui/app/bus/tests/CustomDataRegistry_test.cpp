// The custom-data id registry: an id finds its object while it lives and
// nothing after, ids are never 0 and never repeat, and a second object at a
// freed address gets an id of its own.

#include "quarv/CustomDataRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>
#include <vector>

namespace quarv {
namespace {

TEST(CustomDataRegistry, AnIdFindsItsObjectWhileItLivesAndNothingAfter) {
  CustomDataRegistry& registry = CustomDataRegistry::Instance();
  EXPECT_EQ(registry.IdOf(nullptr), 0);
  EXPECT_TRUE(registry.Find(0).isNull());
  auto view = std::make_unique<QObject>();
  const int32_t id = registry.IdOf(view.get());
  EXPECT_GT(id, 0);
  EXPECT_EQ(registry.IdOf(view.get()), id) << "the same object keeps its id";
  EXPECT_EQ(registry.Find(id).data(), view.get());
  EXPECT_TRUE(registry.IsOf(id, view.get()));
  EXPECT_FALSE(registry.IsOf(id + 1, view.get()));
  const qsizetype live = registry.Count();
  view.reset();
  EXPECT_TRUE(registry.Find(id).isNull());
  EXPECT_EQ(registry.Count(), live - 1) << "a destroyed object's entry is dropped";
  // A new object, quite possibly at the same address, is not the old one.
  auto next = std::make_unique<QObject>();
  const int32_t nextId = registry.IdOf(next.get());
  EXPECT_NE(nextId, id);
  EXPECT_FALSE(registry.IsOf(id, next.get()));
}

TEST(CustomDataRegistry, HundredThousandIdsNeverCollideNorRepeatAfterRelease) {
  CustomDataRegistry& registry = CustomDataRegistry::Instance();
  std::unordered_set<int32_t> seen;
  for (int round = 0; round < 10; ++round) {
    // Objects come and go, so addresses are reused; ids are not.
    std::vector<std::unique_ptr<QObject>> objects;
    for (int i = 0; i < 10000; ++i) {
      objects.push_back(std::make_unique<QObject>());
      const int32_t id = registry.IdOf(objects.back().get());
      ASSERT_NE(id, 0);
      ASSERT_TRUE(seen.insert(id).second) << "id " << id << " given twice";
    }
  }
  EXPECT_EQ(seen.size(), 100000u);
}

}  // namespace
}  // namespace quarv
